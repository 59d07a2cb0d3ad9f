// The recorder's main window: the home page of mode tiles and the recorder panel,
// whose content the top-level window shows; it owns the control bar while a screen or
// audio recording runs and drives one recording from the start request to the preview
// and back. Its sources are split by concern: mainwindow.cpp (construction, pages,
// destruction), mainwindow_ui.cpp (form and panel states), mainwindow_recording.cpp
// (start and stop road), _hotkeys, _region, _devices, _snapshot, _presets.
// Main thread only; engine and daemon signals reach it through queued connections.
#pragma once

#include <QColor>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class CameraDlg;
class DlgHotKeyMessage;
class DlgLockWindow;
class DlgSnapshot;
class CustomMenu;
class FfMenu;
class MainWindowBase;
class OvComboboxViewItemDelegate;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QImage;
class QMenu;
class QState;
class QStateMachine;
class ShowPicture;
class Ui_MainWindow;
class VideoRecCtlWdg;

// The video area of the recorder panel.
enum BtnWinState {
    BtnWinStateRegion = 0,
    BtnWinStateOneWindow = 1,
    BtnWinStateSeveralWindows = 2,
};

class MainWindow : public QMainWindow
{
    Q_OBJECT
    // The display list's popup rows: the skin sets these on polish.
    Q_PROPERTY(QColor ColorHover MEMBER m_clrTextHover)
    Q_PROPERTY(QColor ColorNormal MEMBER m_clrTextNormal)
    Q_PROPERTY(QColor ColorBacHover MEMBER m_clrBackHover)
    Q_PROPERTY(QColor ColorBacNormal MEMBER m_clrBackNormal)

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setMainWindowBase(MainWindowBase* window);
    MainWindowBase* mainWindowBase() const { return m_pMainWindowBase; }
    QAction* preferenceAction() const;
    void initCore();

    // The recorder mode: 0 home, 1 video, 2 audio, 3 window, 4 webcam recorder.
    int currentMode() const { return chooseWhat; }
    VideoRecCtlWdg* videoRecCtl() const { return m_pVideoRecCtl; }
    bool hotkeysEnabled() const { return m_bHotkeyEable; }
    // The countdown before a recording while it runs, else null.
    ShowPicture* countdown() const { return m_pShowPicture; }
    Ui_MainWindow* form() const { return ui; }
    bool isWindowChooserOpen() const;

    // Region choice (also used by the start road).
    QRect setCustomRegionBox(int w, int h, bool centre);
    void setEditRect(int w, int h);
    // Tests only: the device pixel ratio behind the default region (empty: the
    // application's own).
    static void setDevicePixelRatioSourceForTest(std::function<qreal()> source);

signals:
    void inited();
    void goHome();

public slots:
    // Start and stop road.
    void onBtnRecClicked();
    // Places and shows the control bar, and starts the recording once the bar is on
    // the screen (returns before that).
    void startRec();
    void releaseShowPic();
    void onCreateRecordError();
    void onDealRecordStopUI();
    void onRecordStop();

    // Checks.
    bool onCheckCanRec();
    void reUpdateMainData();
    bool checkAudioDriver();
    void checkAccessibily();

    void onShowRegionBox();
    void onHideRegionBox();
    void starMachine();

    // Mode tiles, hotkeys, scheduled starts, child dialogs.
    void onShowHome();
    void onChangePerset(QAbstractButton* button);
    void onHotKeyPressed(int id);
    void onHotKeyEnable(bool enable);
    void onHotkeyStartOrStop();
    void startOrStop();
    void onHotkeyPauseOrResume();
    void onHotkeySnap();
    void onHotkeyRecbar();
    void onTaskStartRec(int what);
    void onShowOption();
    void onOptionDlgShow(int page);
    void onOptionDlgHide();
    void onChildeDlgShow(bool show);
    void hidePopupDialog();
    void onWindowSelectClose(int result);
    void initWindowState();
    void releaseSnapshot();
    void onPaintToScreen(QImage image);
    void onSaveFramePos();
    void onLoadFramePos();

    // Recorder pages.
    void changeToAVContent();
    void setVideoBtnState(BtnWinState state, QString text);
    void transBtnPresetMenuName();
    void initCustomMenu();
    void showCustomMenu();
    void onHideMainWindow();
    void onShowWindowAndRegion();
    void showWindow();
    void updateComboBox();

    // Region choice.
    void onSetFullRegionBox();
    void onCustomMenu(QAction* action);
    void onSizeChange(int value);
    void onBtnLockClicked();
    void onSetVideoEnable(bool on);
    void onEndSelectRegion(QRect rect);
    void onWindowSelect();
    void onDisplayChange();
    void onDisplayIndexChange(int index);
    void onAroundMouseRecord(QAction* action);
    void onSpecialMenu(QAction* action);
    void moveVideoCtlBar(QRect rect);
    void initAroundMouseMenu();
    void showCustomSizeMenu();

    // Sound and camera switches.
    void onSetSysAudioEnable(bool on);
    void onSetMicEnable(bool on);
    void onSetCameraEnable(bool on);
    void onCameraChange();
    void onCameraMenu(QAbstractButton* button);
    void onCamerManager();
    void closeCamera();
    void openCamera();
    void onCameraRedord();
    void showPermissionsTips(int kind, int result);
    void initDeviceList();

    // Screenshots and pins.
    void onBtnSnapshot();
    void onSaveSnapPic(QString tempPath, QString second);
    void releasePaintToScreen();
    void onbtnTakePhotoClicked();

    // Presets.
    void initPersetList();
    void onPersetMgr();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Every abort of the start road: the task flag and the follow/around-mouse choice
    // of this attempt are dropped, the status item's menu comes back; after the request
    // was accepted the recording flag is cleared too.
    void abortStart(bool accepted);
    // Saves and hides the top-level window unless the window chooser is open.
    void hideMainWindowBase();
    // Enters a recorder mode from a hotkey, a task or the home page: checks its preset
    // entry, names it on the presets button and slides to the recorder page.
    void enterMode(int mode, const QString& name);
    void setTileSelected(QObject* tile, bool selected);
    // The webcam window when it is the webcam-only recorder, else null: the hotkeys and
    // the status item drive recordings of that role only.
    CameraDlg* webcamRecorder() const;
    // Shows the chosen window's title on lblWindowRecord, elided to m_nElideWidth.
    void showWindowTitle();

    Ui_MainWindow* ui = nullptr;
    MainWindowBase* m_pMainWindowBase = nullptr;
    VideoRecCtlWdg* m_pVideoRecCtl = nullptr;
    CameraDlg* m_pCameraDlg = nullptr;
    bool m_bHotkeyMsgShowing = false;
    bool m_bHotkeyEable = true;
    QStateMachine* m_pStateMachine = nullptr;
    QState* m_pStateHome = nullptr;
    QState* m_pStateContent = nullptr;
    DlgSnapshot* m_pDlgSnapshot = nullptr;
    ShowPicture* m_pShowPicture = nullptr;
    CustomMenu* m_pPersetMenu = nullptr;
    CustomMenu* m_pCameraMenu = nullptr;
    FfMenu* m_pCameraList = nullptr;
    bool m_bCameraOpened = false;
    int chooseWhat = 0;
    int lastChooseWhat = 0;
    QPoint m_ptChoseContent;
    QPoint m_ptAVContent;
    OvComboboxViewItemDelegate* m_pDisplayDelegate = nullptr;
    QColor m_clrTextHover;
    QColor m_clrTextNormal;
    QColor m_clrBackHover;
    QColor m_clrBackNormal;
    DlgHotKeyMessage* m_pDlgHotKeyMessage = nullptr;
    bool m_bAccessibilityChecked = false;
    // The window chooser may close and be deleted under a nested loop of the road.
    QPointer<DlgLockWindow> m_pDlgLockWindow;
    QString m_strSnapPath;
    CustomMenu* m_pCustomMenu = nullptr;
    CustomMenu* m_pAroundMouseMenu = nullptr;
    QMenu* m_pAroundMouseSubMenu = nullptr;
    QAction* m_pActionFollowMouse = nullptr;
    QAction* m_pActionCurrentArea = nullptr;
    // lblWindowRecord's width, followed on each of its resizes: before the first
    // layout the label has no real width yet.
    int m_nElideWidth = 0;
    QString m_strWindowTitle;
    bool m_bCameraRecording = false;
    bool m_bNoCameraBoxShowing = false;
    // A close of the webcam window waits for its recording, preview, end action or
    // screenshot; an open request, or the status item showing the window, withdraws it.
    bool m_bCameraClosePending = false;
};
