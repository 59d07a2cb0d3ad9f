// The application's only top-level window: the framework's window frame with
// the main window's content inside. Closing it ends the application.
// Main thread only.
#pragma once

#include "framework/ovmainwindowbase.h"

#include <QString>

class Ui_MainWindowBase;

class MainWindowBase : public OvMainWindowBase {
    Q_OBJECT
    Q_PROPERTY(QString normalIcon READ normalIcon WRITE setNormalIcon)
    Q_PROPERTY(QString pauseIcon READ pauseIcon WRITE setPauseIcon)
    Q_PROPERTY(QString recordingIcon READ recordingIcon WRITE setRecordingIcon)

public:
    explicit MainWindowBase(QWidget* parent = nullptr);
    ~MainWindowBase() override;

    void startM1CrashCommit();

    QString normalIcon() const { return m_strNormalIcon; }
    void setNormalIcon(const QString& name);
    QString pauseIcon() const { return m_strPauseIcon; }
    void setPauseIcon(const QString& name);
    QString recordingIcon() const { return m_strRecordingIcon; }
    void setRecordingIcon(const QString& name);

    static void setupDockClickHandler();
    static QString appFontConf(const QString& language);
    static bool fontExist(const QString& family);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    bool derivedProcGenerateWindowTitle(QString& title) override;

private:
    Ui_MainWindowBase* m_pUi = nullptr;
    QString m_strNormalIcon;
    QString m_strPauseIcon;
    QString m_strRecordingIcon;
};
