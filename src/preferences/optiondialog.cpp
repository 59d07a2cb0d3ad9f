#include "preferences/optiondialog.h"

#include "core/utils.h"
#include "preferences/framemasshotcut.h"
#include "widgets/ovautomovescrollarea.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QGroupBox* makeGroup(QWidget* parent, QVBoxLayout* layout, const char* name)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(QLatin1String(name));
    group->setFlat(true);
    layout->addWidget(group);
    return group;
}

} // namespace

void Ui_OptionDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("OptionDialog"));
    dialog->resize(1047, 979);
    verticalLayout_11 = new QVBoxLayout(dialog);
    verticalLayout_11->setObjectName(QStringLiteral("verticalLayout_11"));
    verticalLayout_11->setSpacing(0);
    verticalLayout_11->setContentsMargins(0, 0, 0, 0);
    frmTopPadding = new QFrame(dialog);
    frmTopPadding->setObjectName(QStringLiteral("frmTopPadding"));
    verticalLayout_11->addWidget(frmTopPadding);

    ovDialogExClient = new QFrame(dialog);
    ovDialogExClient->setObjectName(QStringLiteral("ovDialogExClient"));
    clientLayout = new QVBoxLayout(ovDialogExClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);

    frmContent = new QFrame(ovDialogExClient);
    frmContent->setObjectName(QStringLiteral("frmContent"));
    contentLayout = new QHBoxLayout(frmContent);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    frmButtom = new QFrame(frmContent);
    frmButtom->setObjectName(QStringLiteral("frmButtom"));
    navigationLayout = new QVBoxLayout(frmButtom);
    const auto navButton = [this](const char* name) {
        auto* b = new QPushButton(frmButtom);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        navigationLayout->addWidget(b);
        return b;
    };
    btnRecording = navButton("btnRecording");
    btnMouse = navButton("btnMouse");
    btnHotkeys = navButton("btnHotkeys");
    btnOutput = navButton("btnOutput");
    btnSystem = navButton("btnSystem");
    navigationLayout->addStretch(1);
    contentLayout->addWidget(frmButtom);

    scrollArea = new OvAutoMoveScrollArea(frmContent);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QFrame();
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    groupsLayout = new QVBoxLayout(scrollAreaWidgetContents);
    gbRecording = makeGroup(scrollAreaWidgetContents, groupsLayout, "gbRecording");
    gbMouse = makeGroup(scrollAreaWidgetContents, groupsLayout, "gbMouse");
    gbHotkeys = makeGroup(scrollAreaWidgetContents, groupsLayout, "gbHotkeys");
    verticalLayout_19 = new QVBoxLayout(gbHotkeys);
    verticalLayout_19->setObjectName(QStringLiteral("verticalLayout_19"));
    frmWarringBg = new QFrame(gbHotkeys);
    frmWarringBg->setObjectName(QStringLiteral("frmWarringBg"));
    warningLayout = new QHBoxLayout(frmWarringBg);
    lblWarringIcon = new QLabel(frmWarringBg);
    lblWarringIcon->setObjectName(QStringLiteral("lblWarringIcon"));
    warningLayout->addWidget(lblWarringIcon);
    label_7 = new QLabel(frmWarringBg);
    label_7->setObjectName(QStringLiteral("label_7"));
    label_7->setWordWrap(true);
    warningLayout->addWidget(label_7, 1);
    verticalLayout_19->addWidget(frmWarringBg);
    frmMASShortcut = new FrameMASShotcut(gbHotkeys);
    frmMASShortcut->setObjectName(QStringLiteral("frmMASShortcut"));
    verticalLayout_19->addWidget(frmMASShortcut);
    gbOutput = makeGroup(scrollAreaWidgetContents, groupsLayout, "gbOutput");
    gbSystem = makeGroup(scrollAreaWidgetContents, groupsLayout, "gbSystem");
    groupsLayout->addStretch(1);
    scrollArea->setWidget(scrollAreaWidgetContents);
    contentLayout->addWidget(scrollArea, 1);
    clientLayout->addWidget(frmContent, 1);

    frmButtonBoxBackGround = new QFrame(ovDialogExClient);
    frmButtonBoxBackGround->setObjectName(QStringLiteral("frmButtonBoxBackGround"));
    buttonLayout = new QHBoxLayout(frmButtonBoxBackGround);
    btnRestor = new QPushButton(frmButtonBoxBackGround);
    btnRestor->setObjectName(QStringLiteral("btnRestor"));
    buttonLayout->addWidget(btnRestor);
    buttonLayout->addStretch(1);
    btnOK = new QPushButton(frmButtonBoxBackGround);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    buttonLayout->addWidget(btnOK);
    btnCancel = new QPushButton(frmButtonBoxBackGround);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttonLayout->addWidget(btnCancel);
    clientLayout->addWidget(frmButtonBoxBackGround);
    verticalLayout_11->addWidget(ovDialogExClient, 1);
    retranslateUi(dialog);
}

void Ui_OptionDialog::retranslateUi(QDialog* dialog)
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("OptionDialog", text); };
    dialog->setWindowTitle(tr("Preferences"));
    btnRecording->setText(tr("Recording"));
    btnMouse->setText(tr("Mouse"));
    btnHotkeys->setText(tr("Hotkeys"));
    btnOutput->setText(tr("Output"));
    btnSystem->setText(tr("Others"));
    gbRecording->setTitle(tr("Recording"));
    gbMouse->setTitle(tr("Mouse"));
    gbHotkeys->setTitle(tr("Hotkeys"));
    label_7->setText(tr("You can select hotkeys, then enter the hotkeys on keyboard, and we'll save them automatically."));
    gbOutput->setTitle(tr("Output"));
    gbSystem->setTitle(tr("Others"));
    btnRestor->setText(tr("Restore to Default"));
    btnOK->setText(tr("OK"));
    btnOK->setToolTip(tr("OK"));
    btnCancel->setText(tr("Cancel"));
    btnCancel->setToolTip(tr("Cancel"));
}

OptionDialog::OptionDialog(QWidget* parent)
    : OvDialogBase(parent, {}, false)
    , ui(new Ui_OptionDialog)
    , m_navigation(new QButtonGroup(this))
{
    ui->setupUi(this);
    ensurePolished();
    setWindowFlags(windowFlags() & Qt::WindowStaysOnTopHint);
    m_navigation->setExclusive(true);
    for (QPushButton* b : {ui->btnRecording, ui->btnMouse, ui->btnHotkeys, ui->btnOutput, ui->btnSystem}) {
        m_navigation->addButton(b);
        connect(b, &QPushButton::clicked, this, &OptionDialog::showWidget);
    }
    ui->scrollAreaWidgetContents->installEventFilter(this);
    connect(ui->btnRestor, &QPushButton::clicked, this, &OptionDialog::onRestor);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &OptionDialog::checkWhichGroup);
    ui->btnRecording->setChecked(true);
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

OptionDialog::~OptionDialog()
{
    delete ui;
}

void OptionDialog::showSettingPage(int page)
{
    m_nSettingPage = page;
}

bool OptionDialog::init()
{
    // The hotkey rows load and store themselves; so far no other group has
    // controls to load.
    return true;
}

void OptionDialog::onRestor()
{
    ui->frmMASShortcut->setDefaulKeyCode(true);
    ui->frmMASShortcut->setCellDisenabled();
}

void OptionDialog::showWidget()
{
    auto* sender = qobject_cast<QPushButton*>(QObject::sender());
    QWidget* group = nullptr;
    if (sender == ui->btnRecording)
        group = ui->gbRecording;
    else if (sender == ui->btnMouse)
        group = ui->gbMouse;
    else if (sender == ui->btnHotkeys)
        group = ui->gbHotkeys;
    else if (sender == ui->btnOutput)
        group = ui->gbOutput;
    else if (sender == ui->btnSystem)
        group = ui->gbSystem;
    if (!group)
        return;
    ui->scrollArea->ensureWidgetVisible(group, 0, 0);
    sender->setChecked(true);
}

void OptionDialog::checkWhichGroup()
{
    const QPoint probe(ui->scrollArea->width() / 2, ui->scrollArea->verticalScrollBar()->value());
    QWidget* child = ui->scrollAreaWidgetContents->childAt(probe);
    const QList<QPair<QWidget*, QPushButton*>> groups = {
        {ui->gbRecording, ui->btnRecording}, {ui->gbMouse, ui->btnMouse}, {ui->gbHotkeys, ui->btnHotkeys},
        {ui->gbOutput, ui->btnOutput}, {ui->gbSystem, ui->btnSystem}};
    for (const auto& [group, button] : groups) {
        if (child && (child == group || group->isAncestorOf(child))) {
            button->setChecked(true);
            return;
        }
    }
}

void OptionDialog::showEvent(QShowEvent* event)
{
    switch (m_nSettingPage) {
    case SP_Mouse: ui->btnMouse->click(); break;
    case SP_Output: ui->btnOutput->click(); break;
    case SP_Hotkeys: ui->btnHotkeys->click(); break;
    case SP_Recording: ui->btnRecording->click(); break;
    default: break;
    }
    OvDialogBase::showEvent(event);
}

void OptionDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

bool OptionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->scrollAreaWidgetContents) {
        if (event->type() == QEvent::MouseButtonRelease)
            ui->frmMASShortcut->setCellDisenabled();
        else if (event->type() == QEvent::Wheel)
            checkWhichGroup();
        else if (event->type() == QEvent::Resize && m_nSettingPage == SP_Output)
            ui->btnOutput->click();
    }
    return OvDialogBase::eventFilter(watched, event);
}
