/*
 * Counts down in a small dialog and accepts itself when the count has run out. The constructor
 * fills the labels, starts the timer and switches the global hotkeys off through SignalsTransfer;
 * each timeout runs updateTips, which rewrites the count label or finishes. accept() and reject()
 * both end in done(), which stops the timer. giveHotkeysBack is called on each of these ways out
 * and uses a flag to emit just once.
 */
#include "scheduler/dlgautoshutdowntips.h"

#include "core/signalstransfer.h"
#include "widgets/formparts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared by all dialogs of this class but read only when a constructor starts its timer, so a
// change does not reach a countdown already running.
int g_tickMs = 1000;

// Adds one strip without margins to the column; callers place their widget through
// frame->layout(), which is the row made here.
QFrame* rowFrame(QFrame* parent, QVBoxLayout* into, const char* name)
{
    auto* frame = FormParts::named<QFrame>(parent, name);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    into->addWidget(frame);
    return frame;
}
} // namespace

void Ui_DlgAutoShutdownTips::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgAutoShutdownTips"));
    dialog->resize(400, 300);
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    frmContent = new QFrame(dialog);
    frmContent->setObjectName(QStringLiteral("frmContent"));
    verticalLayout->addWidget(frmContent);
    verticalLayout_2 = new QVBoxLayout(frmContent);
    verticalLayout_2->setContentsMargins(24, 24, 24, 24);

    frmTopCount = rowFrame(frmContent, verticalLayout_2, "frmTopCount");
    lblCountTips = new QLabel(frmTopCount);
    lblCountTips->setObjectName(QStringLiteral("lblCountTips"));
    lblCountTips->setAlignment(Qt::AlignCenter);
    frmTopCount->layout()->addWidget(lblCountTips);

    frmTopShutdownTips = rowFrame(frmContent, verticalLayout_2, "frmTopShutdownTips");
    lblShutdownTip = new QLabel(frmTopShutdownTips);
    lblShutdownTip->setObjectName(QStringLiteral("lblShutdownTip"));
    lblShutdownTip->setAlignment(Qt::AlignCenter);
    lblShutdownTip->setWordWrap(true);
    frmTopShutdownTips->layout()->addWidget(lblShutdownTip);

    frmTopCancel = rowFrame(frmContent, verticalLayout_2, "frmTopCancel");
    btnCancel = new QPushButton(frmTopCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    frmTopCancel->layout()->addWidget(btnCancel);
    frmTopCancel->layout()->setAlignment(btnCancel, Qt::AlignCenter);

    retranslateUi(dialog);
}

void Ui_DlgAutoShutdownTips::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QString());
    // Blanks the count and the message, so the constructor sets both only after setupUi; calling
    // this later would clear them.
    lblCountTips->setText(QString());
    lblShutdownTip->setText(QString());
    btnCancel->setText(DlgAutoShutdownTips::tr("Cancel"));
}

DlgAutoShutdownTips::DlgAutoShutdownTips(const QString& text, QWidget* parent)
    : QDialog(parent), ui(new Ui_DlgAutoShutdownTips), m_pTimer(new QTimer(this))
{
    ui->setupUi(this);
    connect(m_pTimer, &QTimer::timeout, this, &DlgAutoShutdownTips::updateTips);
    connect(ui->btnCancel, &QPushButton::clicked, this, &DlgAutoShutdownTips::onReject);
    ui->lblCountTips->setText(QStringLiteral("30s"));
    ui->lblShutdownTip->setText(text);
    m_pTimer->start(g_tickMs);
    m_nCount = 30;
    emit SignalsTransfer::instance()->hotKeyEnable(false);
}

DlgAutoShutdownTips::~DlgAutoShutdownTips()
{
    m_pTimer->stop();
    // Destroyed while still open (its parent went first): the hotkeys come back too.
    giveHotkeysBack();
    delete ui;
}

void DlgAutoShutdownTips::setTickIntervalForTest(int ms)
{
    g_tickMs = ms > 0 ? ms : 1000;
}

void DlgAutoShutdownTips::updateTips()
{
    // Tested before the label is written, so 0s is never shown: from 30, the first tick writes 30s
    // and leaves 29, the thirtieth writes 1s and leaves 0, and the next one accepts.
    if (m_nCount < 1) {
        m_pTimer->stop();
        giveHotkeysBack();
        accept();
        return;
    }
    ui->lblCountTips->setText(QStringLiteral("%1s").arg(m_nCount));
    --m_nCount;
}

void DlgAutoShutdownTips::onReject()
{
    giveHotkeysBack();
    reject();
}

void DlgAutoShutdownTips::done(int result)
{
    // Escape and the window's close end it without Cancel: the hotkeys must not
    // stay off for the rest of the run.
    m_pTimer->stop();
    giveHotkeysBack();
    QDialog::done(result);
}

void DlgAutoShutdownTips::giveHotkeysBack()
{
    // When the count runs out this is reached from updateTips, from done() through accept() and
    // from the destructor; only the first call emits.
    if (m_bHotkeysGivenBack)
        return;
    m_bHotkeysGivenBack = true;
    emit SignalsTransfer::instance()->hotKeyEnable(true);
}
