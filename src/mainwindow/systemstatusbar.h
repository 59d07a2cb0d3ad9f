// The application's tray item: its icon tells the recording state (still when idle,
// animated while recording, paused), a click opens the menu with the status panel, the
// float-panel entry and "Exit", and a double click asks for the window that matters now.
// It relays clicks as its own signals and never acts on the recording itself. Main thread
// only; the one instance lives until the process ends. Without a tray host there is no
// item on screen, and every call stays safe.
#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>

class CustomMenu;
class FrmTrayMenu;
class QAction;
class QTimer;
class QWidgetAction;

// What the item shows. Plain values the callers pass; 2 and 3 look the same.
enum SysBarState {
    SysBarState_Normal = 0,
    SysBarState_Recording = 1,
    SysBarState_Preview = 2,
    SysBarState_Pause = 3,
};

// The icon file name for the product's brand: unchanged unless the product's brand is
// the one brand whose pictures carry a brand suffix.
QString adjustFileName(const QString& name);
// The rule itself, for a given product brand and suffix brand (empty: no suffix brand).
QString adjustFileNameForBrand(const QString& name, const QString& productBrand, const QString& suffixBrand);

class SystemStatusBar : public QSystemTrayIcon
{
    Q_OBJECT

public:
    static SystemStatusBar* instance();
    static void release();

    void setNormalIcon(const QString& name);
    void setPauseIcon(const QString& name);
    // Names separated by ";", one animation frame each (empty parts count).
    void setRecordingIcon(const QString& names);
    void setSysBarState(SysBarState state);
    void setRecordInfo(const QString& duration, const QString& size);
    // false while a modal warning or countdown is up: a click then opens nothing.
    void setActionEnable(bool enable);
    bool isActionEnabled() const { return m_bActionEnable; }
    void setCanRec(bool can);
    bool canRec() const { return m_bCanRec; }
    void setHomeEnable(bool enable);
    bool isHomeEnabled() const { return m_bHomeEnable; }
    void setStopEnable(bool enable);
    void changeLanguage();
    // Lays the menu out for the current flags.
    void updateTrayStatus();

    SysBarState state() const { return m_state; }
    CustomMenu* menu() const { return m_pMenu; }
    FrmTrayMenu* panel() const { return m_pPanel; }
    QAction* floatAction() const { return m_pFloatAction; }
    QAction* exitAction() const { return m_pExitAction; }
    int frameCount() const { return m_lstRecordingFrames.size(); }
    // The animation frame the icon shows, -1 when it shows no frame.
    int shownFrame() const { return m_nShownFrame; }
    bool isAnimating() const;

    // Tests only: the second of the wall clock the animation follows.
    void setSecondSource(std::function<int()> source);

public slots:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void onRecTimerOut();

signals:
    void sigSnap();
    void sigStartOrStop();
    void sigPauseOrResume();
    void sigSetting();
    void sigHome();
    void sigShowMain();
    void sigHide();
    void sigShowPreview();
    void sigShowRecBar();
    void sigShowCamera();

private:
    SystemStatusBar();
    ~SystemStatusBar() override;
    void setIconFile(const QString& name);

    static SystemStatusBar* s_pInstance;

    CustomMenu* m_pMenu;
    bool m_bActionEnable = true;
    QString m_strNormalIcon;
    QString m_strRecordingIcons;
    QString m_strPauseIcon;
    QList<QPixmap> m_lstRecordingFrames;
    QTimer* m_pIconTimer = nullptr;
    QAction* m_pFloatAction;
    QAction* m_pExitAction;
    QAction* m_pSeparator = nullptr;
    QWidgetAction* m_pPanelAction = nullptr;
    FrmTrayMenu* m_pPanel = nullptr;
    SysBarState m_state = SysBarState_Normal;
    bool m_bCanRec = false;
    bool m_bHomeEnable = false;
    int m_nShownFrame = -1;
    std::function<int()> m_secondSource;
};
