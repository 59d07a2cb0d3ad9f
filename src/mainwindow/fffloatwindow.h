// A small floating panel with the recorder's main controls outside the main window:
// back to the main window, the preset menu, preferences, display and webcam choices with
// their drop-down menus, system sound and microphone, a screenshot and a start button,
// and a right-click menu. Dragged partly off the screen it docks there: when the mouse
// leaves, it slides out of sight and a small picture stays at the edge; the mouse over
// the picture slides it back. Nothing opens it or listens to it yet. Main thread only.
#pragma once

#include "framework/ovwidgetbase.h"

#include <QCursor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSequentialAnimationGroup>

class DlgPaintToScreen;
class MainWindow;
class QAction;
class QFrame;
class QHBoxLayout;
class QMenu;
class QRadioButton;
class QSpacerItem;
class QToolButton;

class Ui_FfFloatWindow {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* ovWidgetExClient = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frmContent = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* frmSettings = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QToolButton* btnbackToMainWin = nullptr;
    QFrame* frmPersetMenu = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QFrame* frmLine = nullptr;
    QToolButton* btnPersetMenu = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QToolButton* btnOptions = nullptr;
    QFrame* frmRecordDevice = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QToolButton* btnMoniter = nullptr;
    QToolButton* btnMoniterOff = nullptr;
    QFrame* frmLineM = nullptr;
    QToolButton* btnCamera = nullptr;
    QToolButton* btnCameraOff = nullptr;
    QFrame* frmLineC = nullptr;
    QToolButton* btnSpeaker = nullptr;
    QToolButton* btnSpeakerOff = nullptr;
    QFrame* frmLineS = nullptr;
    QToolButton* btnMicrophone = nullptr;
    QToolButton* btnMicrophoneOff = nullptr;
    QFrame* frmRecordActions = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QToolButton* btnSnapshot = nullptr;
    QFrame* frmStart = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QToolButton* btnStart = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

// A radio button with the dynamic property "Index" = index, added to menu as a widget
// action; returns the button.
QRadioButton* addWidgetAction(QMenu* menu, const QString& text, int index, bool checked);

class FfFloatWindow : public OvWidgetBase
{
    Q_OBJECT
    Q_PROPERTY(QImage halfPic MEMBER m_halfPic)
    Q_PROPERTY(QImage halfPicShadow MEMBER m_halfPicShadow)
    Q_PROPERTY(int hoverImgOffsetX MEMBER m_nHoverImgOffsetX)
    Q_PROPERTY(int hoverImgOffsetY MEMBER m_nHoverImgOffsetY)
    Q_PROPERTY(int maxPresetButtonLen MEMBER m_nMaxPresetButtonLen)

public:
    explicit FfFloatWindow(QWidget* parent = nullptr);
    ~FfFloatWindow() override;

    void setCanStart(bool can);
    void setMainwindow(MainWindow* window) { m_pMainWindow = window; }
    void changeLanguage();

    Ui_FfFloatWindow* form() const { return ui; }
    QMenu* contextMenu() const { return m_pContextMenu; }
    QMenu* moniterMenu() const { return m_pMoniterMenu; }
    QMenu* cameraMenu() const { return m_pCameraMenu; }
    QList<QRadioButton*> moniterEntries() const { return m_lstMoniterEntries; }
    QList<QRadioButton*> cameraEntries() const { return m_lstCameraEntries; }
    QPoint restingPosition() const { return m_restPos; }
    bool isDocked() const { return m_bDocked; }
    bool isSlidOut() const { return m_bSlidOut; }
    // The edge picture's window while the panel is shown, else null.
    DlgPaintToScreen* edgePicture() const { return m_pPaintToScreen; }
    // True while a slide is queued or running.
    bool isSliding() const { return m_animations.animationCount() > 0; }

signals:
    void start();
    void showMain();
    void mouseMove();
    void taskTriggered();
    void showOptions();
    void snapshot();
    void switchOffMoniter(bool on);
    void changeMoniter(int index);
    void switchOffCamera(bool on);
    void changeCamera(int index);
    void speakerChanged(bool on);
    void microphonerChanged(bool on);
    void actionTriggeredFromFloatWindow(QAction* action);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void buildMenus();
    void fillDeviceMenu(QMenu* menu, QList<QRadioButton*>& entries, const QStringList& names, int current,
                        bool on);
    void onDeviceEntry(QRadioButton* entry, bool camera);
    void leaveGeometry();
    void enterGeometry();
    void queueSlide(const QPoint& from, const QPoint& to, bool mouseIn);
    void startNextSlide();
    void onSlideFinished();
    void showHalf();
    bool anyMenuVisible() const;

    Ui_FfFloatWindow* ui;
    QImage m_halfPic;
    QImage m_halfPicShadow;
    int m_nHoverImgOffsetX = 0;
    int m_nHoverImgOffsetY = 0;
    int m_nMaxPresetButtonLen = 100;   // kept for the preset button; not used yet

    DlgPaintToScreen* m_pPaintToScreen = nullptr;
    QMenu* m_pContextMenu = nullptr;
    QAction* m_pActStart = nullptr;
    QAction* m_pActShowMain = nullptr;
    QAction* m_pActTask = nullptr;
    QMenu* m_pMoniterMenu = nullptr;
    QMenu* m_pCameraMenu = nullptr;
    bool m_bPressed = false;
    bool m_bDocked = false;
    bool m_bMouseIn = false;
    bool m_bSlidOut = false;
    QPoint m_restPos;
    QPoint m_hidePos;
    QPoint m_picPos;
    QPoint m_dragOffset;
    QSequentialAnimationGroup m_animations;
    MainWindow* m_pMainWindow = nullptr;
    QCursor m_cursor;
    QList<QRadioButton*> m_lstMoniterEntries;
    QList<QRadioButton*> m_lstCameraEntries;
};
