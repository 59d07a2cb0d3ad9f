/*
 * Builds a row of four textless buttons and runs the modal preferences dialog. A click only emits
 * sigShowOptionDlg with a page; showOptionDlg has to be called for a dialog to appear, and it
 * emits sigHideOptionDlg once that dialog is gone. m_pOptionDlg is the state shared by the run, by
 * hideOptionDlg, which can end it from outside, and by the destructor.
 */
#include "preferences/shortcuttool.h"

#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

void Ui_ShortcutTool::setupUi(QFrame* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("ShortcutTool"));
    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    const auto button = [frame, this](const char* name) {
        auto* b = FormParts::button<QPushButton>(frame, name, horizontalLayout);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    btnRecordSetting = button("btnRecordSetting");
    btnMouseSetting = button("btnMouseSetting");
    btnHotkeySetting = button("btnHotkeySetting");
    btnOutputSetting = button("btnOutputSetting");
    retranslateUi(frame);
}

void Ui_ShortcutTool::retranslateUi(QFrame* frame)
{
    frame->setWindowTitle(QCoreApplication::translate("ShortcutTool", "Frame"));
    btnRecordSetting->setToolTip(QCoreApplication::translate("ShortcutTool", "Record settings"));
    btnMouseSetting->setToolTip(QCoreApplication::translate("ShortcutTool", "Mouse settings"));
    btnHotkeySetting->setToolTip(QCoreApplication::translate("ShortcutTool", "Hotkey settings"));
    btnOutputSetting->setToolTip(QCoreApplication::translate("ShortcutTool", "Output settings"));
    // The buttons show no text, so the tooltips above are their only wording.
    for (QPushButton* b : {btnRecordSetting, btnMouseSetting, btnHotkeySetting, btnOutputSetting})
        b->setText(QString());
}

ShortcutTool::ShortcutTool(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui_ShortcutTool)
{
    ui->setupUi(this);
    connect(ui->btnRecordSetting, &QPushButton::clicked, this, [this] { emit sigShowOptionDlg(SP_Recording); });
    connect(ui->btnMouseSetting, &QPushButton::clicked, this, [this] { emit sigShowOptionDlg(SP_Mouse); });
    connect(ui->btnHotkeySetting, &QPushButton::clicked, this, [this] { emit sigShowOptionDlg(SP_Hotkeys); });
    connect(ui->btnOutputSetting, &QPushButton::clicked, this, [this] { emit sigShowOptionDlg(SP_Output); });
}

ShortcutTool::~ShortcutTool()
{
    delete m_pOptionDlg;
    delete ui;
}

void ShortcutTool::showOptionDlg(SETTINGPAGE page)
{
    // exec() spins its own event loop, so another request can arrive before this call returns; the
    // dialog already open then keeps its page.
    if (m_pOptionDlg)
        return;
    m_pOptionDlg = new OptionDialog(this);
    m_pOptionDlg->showSettingPage(page);
    m_pOptionDlg->init();
    m_pOptionDlg->adjustSize();
    m_pOptionDlg->ensurePolished();
    m_pOptionDlg->show();
    m_pOptionDlg->exec();
    delete m_pOptionDlg; // null when hideOptionDlg already deleted it
    m_pOptionDlg = nullptr;
    // Sent after the pointer is cleared, so a receiver that asks optionDialog() gets null.
    emit sigHideOptionDlg();
}

void ShortcutTool::hideOptionDlg()
{
    // Between its creation and show() the dialog is still hidden, and a request to end it then is
    // dropped.
    if (!m_pOptionDlg || m_pOptionDlg->isHidden())
        return;
    m_pOptionDlg->reject();
    delete m_pOptionDlg;
}

void ShortcutTool::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
