// Form of the main window: the home page with the mode tiles and the recorder panel
// side by side, the bottom tool bar, the menu bar and the window's actions. Built in
// code by setupUi; every text is set in retranslateUi. Main thread only.
#pragma once

#include <QCoreApplication>

// Gives the window class one object through which it reaches its widgets, layouts and actions. The
// fields are null until setupUi has run, and retranslateUi relies on them being filled. The form
// has no destructor and deletes nothing: the widgets belong to their Qt parents, so the pointers
// must not be used once the window is gone. Forward declarations are enough for pointers; code
// that calls a widget must include its header.
class CustomSpin;
class FfButtonGifBg;
class FfSwitchButton;
class QAction;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenuBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class RecordHistoryTool;
class ShortcutTool;

// Not a QObject itself, just a holder of pointers. The field names largely match the object names
// given in setupUi, so a rename has to be made in both places.
class Ui_MainWindow {
    // Provides tr() without QObject and puts the form's texts into the "MainWindow" translation
    // context. Changing that name would leave existing translations unfound.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // The actions are children of the window, not of a menu, so they remain valid whichever menu
    // shows them.
    QAction* actionsleect = nullptr;
    QAction* action1920x1080_1080p = nullptr;
    QAction* action1280x720_720p = nullptr;
    QAction* action854x480_480p = nullptr;
    QAction* action1024x768 = nullptr;
    QAction* action640x480 = nullptr;
    QAction* actionOptions = nullptr;

    QWidget* centralWidget = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frameContent = nullptr;
    // Stays empty in setupUi, as the two pages are positioned by hand.
    QHBoxLayout* horizontalLayout_18 = nullptr;

    // Home page.
    QFrame* frameChoseContent = nullptr;
    // Divides the page between three big tiles and the column with two small ones.
    QHBoxLayout* horizontalLayout_15 = nullptr;
    QFrame* frmChoseVideo = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QLabel* label = nullptr;
    QLabel* lblVideoText = nullptr;
    QFrame* frmChoseWindow = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* lblWindowtext = nullptr;
    QFrame* frmChoseAudio = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* lblAudioText = nullptr;
    QFrame* frmChoseMore = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QFrame* frmChoseWebCam = nullptr;
    QHBoxLayout* horizontalLayout_24 = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* lblCamText = nullptr;
    QFrame* frmChoseSnap = nullptr;
    QHBoxLayout* horizontalLayout_23 = nullptr;
    QLabel* label_6 = nullptr;
    QLabel* lblSnapText = nullptr;

    // Recorder panel.
    QFrame* frameAVContent = nullptr;
    QHBoxLayout* horizontalLayout_17 = nullptr;
    QFrame* frame_2 = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QFrame* frameTool = nullptr;
    QHBoxLayout* horizontalLayout_13 = nullptr;
    QFrame* frmTopBg = nullptr;
    QHBoxLayout* horizontalLayout_12 = nullptr;
    QToolButton* btnHome = nullptr;
    QFrame* Vline = nullptr;
    QToolButton* btnPresetMenu = nullptr;
    ShortcutTool* shortcutTool = nullptr;
    QFrame* frameAVInfo = nullptr;
    // Holds the columns for picture, video, camera, system sound and microphone; hiding a column
    // hands its width to the others.
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frameAudioImage = nullptr;
    QFrame* frameVideo = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    // Shown together with frmlblWinRec in the single-window state and hidden in the others.
    QFrame* frmlblWinRec_2 = nullptr;
    QHBoxLayout* horizontalLayout_22 = nullptr;
    QLabel* lblIconWinRec = nullptr;
    QFrame* frmBtnVideoBg = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    // This pair is hidden in the single-window state.
    QToolButton* btnFull = nullptr;
    QToolButton* btnCustom = nullptr;
    QFrame* frmBtnSelectWind = nullptr;
    QHBoxLayout* horizontalLayout_20 = nullptr;
    // Its caption follows the window mode and is changed outside retranslateUi too.
    QPushButton* btnSelectWind = nullptr;
    QFrame* frmlblWinRec = nullptr;
    QHBoxLayout* horizontalLayout_21 = nullptr;
    QLabel* lblWindowRecord = nullptr;
    QFrame* frmBtnLock = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    // Width and height share the range 64 to 99999.
    CustomSpin* editWidth = nullptr;
    QToolButton* btnLockOff = nullptr;
    QToolButton* btnLockOn = nullptr;
    CustomSpin* editHeight = nullptr;
    QFrame* frmBtnUseDisplay = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    // Can be hidden on its own while cmbDisplay beside it stays visible.
    FfSwitchButton* btnUseDisplay = nullptr;
    QComboBox* cmbDisplay = nullptr;
    QFrame* frameCamera = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QFrame* frmBtnCamBg = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QToolButton* btnCamera = nullptr;
    QToolButton* btnCameraNotUse = nullptr;
    QFrame* frmBtnTakePhoto = nullptr;
    QHBoxLayout* horizontalLayout_11 = nullptr;
    QPushButton* btnTakePhoto = nullptr;
    QFrame* frmUseCamera = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    FfSwitchButton* btnUseCamera = nullptr;
    QLabel* LblCamera = nullptr;
    QFrame* frameAudio = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QFrame* frmBtnAuido = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QLabel* lblAudio = nullptr;
    QLabel* lblAudioNotUse = nullptr;
    QFrame* frmUseAudio = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    FfSwitchButton* btnUseAudio = nullptr;
    QLabel* lblAudioName = nullptr;
    QFrame* frameMicrophone = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frmBtnMic = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QLabel* lblMicorphone = nullptr;
    QLabel* lblMicorphoneNotUsed = nullptr;
    QFrame* frmUseMic = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    FfSwitchButton* btnUseMic = nullptr;
    QLabel* lblMicName = nullptr;
    QFrame* line = nullptr;
    // Enabled or disabled as a whole by setVideoBtnState, which covers the snapshot, record and
    // advanced buttons inside.
    QFrame* frameRecord = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frame_4 = nullptr;
    QHBoxLayout* horizontalLayout_19 = nullptr;
    QToolButton* btnSnapshot = nullptr;
    FfButtonGifBg* frmGif = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout_14 = nullptr;
    QToolButton* btnAroundMouse = nullptr;

    // Bottom tool bar.
    QFrame* frameHistory = nullptr;
    // Belongs to the tool bar below the pages, so it is unaffected by the mode.
    QHBoxLayout* horizontalLayout_16 = nullptr;
    RecordHistoryTool* recordHistory = nullptr;

    QMenuBar* menuBar = nullptr;

    // Call once, before any other use of the form; it fills the fields and calls retranslateUi
    // itself.
    void setupUi(QMainWindow* window);
    // May be repeated after setupUi; texts that depend on the mode must then be set again.
    void retranslateUi(QMainWindow* window);
};
