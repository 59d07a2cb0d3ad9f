// The application's only top-level window: the framework's window frame with
// the main window's content inside. Closing it hides it to the tray or ends the
// application, as the stored close choice says.
// Main thread only.
#pragma once

#include "framework/ovmainwindowbase.h"

#include <QString>

class MainWindow;
class TitleTool;
class Ui_MainWindowBase;
class Ui_TitleTool;

class MainWindowBase : public OvMainWindowBase {
    Q_OBJECT
    Q_PROPERTY(QString normalIcon READ normalIcon WRITE setNormalIcon)
    Q_PROPERTY(QString pauseIcon READ pauseIcon WRITE setPauseIcon)
    Q_PROPERTY(QString recordingIcon READ recordingIcon WRITE setRecordingIcon)

public:
    explicit MainWindowBase(QWidget* parent = nullptr);
    ~MainWindowBase() override;

    void startM1CrashCommit();
    // Offers the recording a crash or a kill left unsaved (see UnsavedRecording), once
    // the window is shown at start-up; deletes and moves nothing itself.
    void checkUnSaveFile();
    MainWindow* mainWindow() const { return m_pMainWindow; }
    TitleTool* titleTool() const { return m_pTitleTool; }

    QString normalIcon() const { return m_strNormalIcon; }
    void setNormalIcon(const QString& name);
    QString pauseIcon() const { return m_strPauseIcon; }
    void setPauseIcon(const QString& name);
    QString recordingIcon() const { return m_strRecordingIcon; }
    void setRecordingIcon(const QString& name);

    static void setupDockClickHandler();
    // Emits the dock signal; Linux has no dock, so only callers that want the
    // dock's reaction (show the window again) use it.
    static void dockIconClicked();
    // A start of the program while this one runs (there is no dock icon to
    // click): the dock click's reaction (a hidden control bar comes back, a
    // minimised window is restored), and unless a recording runs, the window
    // the status item's "show main window" would show (this one, or the one
    // dialog running over it) is shown, raised and activated.
    void bringToFront();
    static QString appFontConf(const QString& language);
    static bool fontExist(const QString& family);

public slots:
    void on_changeSkin() override;
    void onFeedback();
    void onFullScreenChanged(bool fullScreen);
    void onDropdownShow();
    void onDropdownHide();
    void onMenuBtnClicked();
    void onShowMini();
    void onTopHint();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    bool derivedProcGenerateWindowTitle(QString& title) override;
    bool derivedProcShowAboutDialog() override;
    bool derivedProcShowUpdateDialog(OvApplicationUpdate* update) override;
    bool doSomethingBeforeLanguageChanged(const QString& language) override;

private:
    void fillTitle();
    // Shows this window again, or the one modal dialog running over it; the
    // window shown, or none (the window chooser is open, several dialogs run).
    QWidget* showMainOrItsDialog();
    // True while a recording, a webcam recording, a due task or the window chooser
    // must not be covered by the framework's About or update dialog.
    bool isBusy() const;
    void retranslateTitleTips();
    // True when closing the window hides it to the tray ("Minimize to system tray"
    // chosen and a tray shows the item) rather than ending the program.
    bool closesToTray() const;
    // Ends the event loop (the application menu's Quit, or a close that quits).
    void quitProgram();
    // The offer of an unsaved recording: Yes, No, or Cancel for Escape and a close.
    int askToRestore();

    Ui_MainWindowBase* m_pUi = nullptr;
    Ui_TitleTool* m_pTitleUi = nullptr;
    TitleTool* m_pTitleTool = nullptr;
    MainWindow* m_pMainWindow = nullptr;
    QString m_strNormalIcon;
    QString m_strPauseIcon;
    QString m_strRecordingIcon;
};
