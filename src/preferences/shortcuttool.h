// The strip of four buttons in the main window that ask for the preferences
// dialog at a page, and the owner of that dialog's modal run.
// Main thread only.
#pragma once

#include "preferences/optiondialog.h"

#include <QFrame>
#include <QPointer>

class QHBoxLayout;
class QPushButton;

class Ui_ShortcutTool
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnRecordSetting = nullptr;
    QPushButton* btnMouseSetting = nullptr;
    QPushButton* btnHotkeySetting = nullptr;
    QPushButton* btnOutputSetting = nullptr;

    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

class ShortcutTool : public QFrame
{
    Q_OBJECT

public:
    explicit ShortcutTool(QWidget* parent = nullptr);
    ~ShortcutTool() override;

    // Runs the preferences dialog at the page modally and returns when it has
    // closed; does nothing while one is open.
    void showOptionDlg(SETTINGPAGE page);
    // Ends a running, visible preferences dialog from outside (nothing saved).
    void hideOptionDlg();

    OptionDialog* optionDialog() const { return m_pOptionDlg; }
    Ui_ShortcutTool* form() const { return ui; }

signals:
    void sigShowOptionDlg(int page);
    void sigHideOptionDlg();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_ShortcutTool* ui;
    // Guarded: hideOptionDlg may delete the dialog inside its modal run.
    QPointer<OptionDialog> m_pOptionDlg;
};
