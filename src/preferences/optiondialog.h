// The preferences dialog: navigation buttons on the left, the five setting
// groups (Recording, Mouse, Hotkeys, Output, Others) stacked in one scroll
// area on the right, and Restore, OK and Cancel. init() loads the controls
// from the settings; they are written back only by OK or by Yes to the
// question on closing. The hotkeys group holds the five hotkey rows, which
// store their own changes at once. Built by ShortcutTool and run modally.
// The files: optiondialog_ui.cpp (the form), optiondialog.cpp (construction,
// navigation, links, closing), optiondialog_settings.cpp (load, save,
// restore, compare), optiondialog_output.cpp (the Output and Mouse groups'
// own rules). Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QColor>

class FrameMASShotcut;
class OvAutoMoveScrollArea;
class OvComboboxViewItemDelegate;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

// Page of the preferences dialog asked for by the launcher and the status
// item. Append only: callers pass these numbers.
enum SETTINGPAGE {
    SP_Mouse = 0,
    SP_Output = 1,
    SP_Hotkeys = 2,
    SP_Recording = 3,
};

class Ui_OptionDialog
{
public:
    QVBoxLayout* verticalLayout_11 = nullptr;
    QFrame* frmTopPadding = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* clientLayout = nullptr;
    QFrame* frmContent = nullptr;
    QHBoxLayout* contentLayout = nullptr;
    QFrame* frmButtom = nullptr;
    QVBoxLayout* navigationLayout = nullptr;
    QPushButton* btnRecording = nullptr;
    QPushButton* btnMouse = nullptr;
    QPushButton* btnHotkeys = nullptr;
    QPushButton* btnOutput = nullptr;
    QPushButton* btnSystem = nullptr;
    OvAutoMoveScrollArea* scrollArea = nullptr;
    QFrame* scrollAreaWidgetContents = nullptr;
    QVBoxLayout* groupsLayout = nullptr;

    // Recording
    QGroupBox* gbRecording = nullptr;
    QVBoxLayout* verticalLayout_18 = nullptr;
    QCheckBox* chbCountdown = nullptr;
    QCheckBox* chbBeep = nullptr;
    QCheckBox* chbShowBoundary = nullptr;
    QCheckBox* chbHideFloatBar = nullptr;
    QCheckBox* chbMoveRegion = nullptr;
    QCheckBox* chbHideIcon = nullptr;
    QCheckBox* chbAutoHide = nullptr;
    QCheckBox* chbHidePannel = nullptr;
    QCheckBox* chbAutoPerview = nullptr;
    QCheckBox* chbFollowTheme = nullptr;
    QCheckBox* chbExcludeFloatBar = nullptr;
    QComboBox* cmbRetina = nullptr;
    QFrame* frmRetina = nullptr;
    QCheckBox* chbRetinaMode = nullptr;
    QPushButton* btnRetinaHelp = nullptr;

    // Mouse
    QGroupBox* gbMouse = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCheckBox* chbCursor = nullptr;
    QToolButton* btnCursor = nullptr;
    QFrame* frmMouseContent = nullptr;
    QFrame* frmMouseMode = nullptr;
    QLabel* label_3 = nullptr;
    QToolButton* btnMouseNone = nullptr;
    QToolButton* btnMouseClick = nullptr;
    QToolButton* btnMouseFlash = nullptr;
    QFrame* frmClickColor = nullptr;
    QLabel* label_13 = nullptr;
    QPushButton* btnClick1 = nullptr;
    QPushButton* btnClick2 = nullptr;
    QPushButton* btnClick3 = nullptr;
    QPushButton* btnClickChoose = nullptr;
    QFrame* frmAreaColor = nullptr;
    QCheckBox* chbIndicate = nullptr;
    QPushButton* btnArea1 = nullptr;
    QPushButton* btnArea2 = nullptr;
    QPushButton* btnArea3 = nullptr;
    QPushButton* btnAreaChoose = nullptr;

    // Hotkeys
    QGroupBox* gbHotkeys = nullptr;
    QVBoxLayout* verticalLayout_19 = nullptr;
    QFrame* frmWarringBg = nullptr;
    QHBoxLayout* warningLayout = nullptr;
    QLabel* lblWarringIcon = nullptr;
    QLabel* label_7 = nullptr;
    FrameMASShotcut* frmMASShortcut = nullptr;

    // Output
    QGroupBox* gbOutput = nullptr;
    QVBoxLayout* verticalLayout_20 = nullptr;
    QFrame* frmVideoSetting = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_6 = nullptr;
    QLineEdit* edtSaveFile = nullptr;
    QToolButton* btnOutputFolderBrowse = nullptr;
    QToolButton* btnSaveFileOpen = nullptr;
    QLabel* label_23 = nullptr;
    QLineEdit* edtSnapshotFile = nullptr;
    QToolButton* btnSnapshotBrowse = nullptr;
    QToolButton* btnSnapshotFileOpen = nullptr;
    QLabel* label_22 = nullptr;
    QComboBox* cmbImgFormat = nullptr;
    QLabel* label_5 = nullptr;
    QComboBox* cbType = nullptr;
    QLabel* label_14 = nullptr;
    QComboBox* cbVideoCodec = nullptr;
    QLabel* label_15 = nullptr;
    QComboBox* cbVideoQuality = nullptr;
    QLabel* label_16 = nullptr;
    QComboBox* cbVideoFrameRate = nullptr;
    QLabel* lblSysDisplay = nullptr;
    QFrame* frmAudioSettings = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label = nullptr;
    QComboBox* cbAudioFormat = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* cbAudioQuality = nullptr;
    QFrame* frmDeviceBg = nullptr;
    QFrame* frmSpeakerBg = nullptr;
    QLabel* label_12 = nullptr;
    QLabel* label_17 = nullptr;
    QFrame* frmMirophoneBg = nullptr;
    QLabel* label_20 = nullptr;
    QLabel* label_21 = nullptr;
    QLabel* lblAboutAudioDriver = nullptr;
    QLabel* lblSysSound = nullptr;

    // Others
    QGroupBox* gbSystem = nullptr;
    QFrame* frmSystemBg = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QCheckBox* chbAutoUpdates = nullptr;
    QCheckBox* chbUpdateOnExit = nullptr;
    QCheckBox* chbOnlyMini = nullptr;
    QLabel* label_8 = nullptr;
    QRadioButton* rdbMinimize = nullptr;
    QRadioButton* rdbExit = nullptr;

    QFrame* frmButtonBoxBackGround = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* btnRestor = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

private:
    void setupRecording(QWidget* contents);
    void setupMouse(QWidget* contents);
    void setupHotkeys(QWidget* contents);
    void setupOutput(QWidget* contents);
    void setupOthers(QWidget* contents);
};

class OptionDialog : public OvDialogBase
{
    Q_OBJECT
    // Colours from the skin: the link labels' text, and the combo popups'
    // rows (text and background, hovered and normal).
    Q_PROPERTY(QColor linkFontColor MEMBER m_linkFontColor)
    Q_PROPERTY(QColor ColorHover MEMBER m_colorHover)
    Q_PROPERTY(QColor ColorNormal MEMBER m_colorNormal)
    Q_PROPERTY(QColor ColorBacHover MEMBER m_colorBacHover)
    Q_PROPERTY(QColor ColorBacNormal MEMBER m_colorBacNormal)

public:
    explicit OptionDialog(QWidget* parent = nullptr);
    ~OptionDialog() override;

    // The page shown when the dialog is shown (other values: the top).
    void showSettingPage(int page);
    // Loads the controls from the settings; true.
    bool init();

    Ui_OptionDialog* form() const { return ui; }

    // The question asked on closing with changed settings: Yes, No or Cancel
    // (QMessageBox codes); No without asking when nothing compared changed.
    int querySavingModification();
    // Writes every control to the settings.
    void onSave();
    void accept() override;

public slots:
    void onOutputFolderBrowseClicked();
    void onRestor();
    void onCheckIsSupport(int nIndxe = -1);
    void onMouseClickHandle();
    void onCheckFrameRate(int nIndex);
    void onCheckVideoCodes(int nIndex);
    void onSelectColor(QAbstractButton* btn);
    void onRetinaHelp();
    void onCheckAudioFormat(int index);
    void showSystemCursorDlg();
    void onOpenSnapshotPath();
    void onOpenVideoPath();
    void onSnapBrowseClicked();
    void onAutoUpdateChanged(int nState);
    void showWidget();
    void checkWhichGroup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Brings the group of showSettingPage's page to the top of the view (other values:
    // nothing moves).
    void showRequestedPage();
    void initCmbDelegate();
    void releaseCmbDelegate();
    void setMouseChecked(int mode);
    void initSelectColorBtn();
    // The click effect the three buttons show: 0 none, 1 click mark, 2 blink.
    int mouseClickOfButtons() const;
    // Fills the frame rates and codecs for the container at index (steps 3
    // to 7 of the container check).
    void fillForContainer(int index);
    // Asks for a folder for a folder row; the row keeps its text on cancel or
    // when the folder cannot be written.
    void browseFolder(QLineEdit* row);
    void openLink(QObject* label);

    Ui_OptionDialog* ui;
    QButtonGroup* m_areaGroup;
    QButtonGroup* m_clickGroup;
    QButtonGroup* m_navigation;
    QList<OvComboboxViewItemDelegate*> m_delegates;
    int m_nSettingPage = -1;
    bool m_bLoading = true;
    int m_nLastCodec = 0;
    QColor m_clrClick;
    QColor m_clrNormal;
    int m_nOrigAudioFormatIndex = -1;
    int m_nOrigIndexes[4] = {-1, -1, -1, -1}; // video quality, video format, frame rate, image format
    QColor m_linkFontColor;
    QColor m_colorHover;
    QColor m_colorNormal;
    QColor m_colorBacHover;
    QColor m_colorBacNormal;
};
