// The main window's form and the states of its recorder panel: the panel per mode,
// the video area per state, the "Custom" size menu, the texts that follow the mode,
// and the small show and hide slots.
#include "mainwindow/mainwindow.h"

#include "mainwindow/mainwindow_ui.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/recordhistorytool.h"
#include "mainwindow/videorecctlwdg.h"

#include "capture/devicemanager.h"
#include "capture/screenregion.h"
#include "core/recordparameter.h"
#include "preferences/shortcuttool.h"
#include "widgets/custommenu.h"
#include "widgets/customspin.h"
#include "widgets/ffbuttongifbg.h"
#include "widgets/ffswitchbutton.h"
#include "widgets/formparts.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include "framework/ovsettings.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the widget tree once and afterwards changes its look by showing, hiding and relabelling
// parts of it instead of rebuilding. setupUi creates the widgets, lets retranslateUi fill in the
// words and connects slots by object name last. From then on chooseWhat decides the panel:
// changeToAVContent passes the mode to RecordParameter, shows the matching columns and sets the
// switches, partly from saved settings. setVideoBtnState then arranges the video column for a
// region, one window or several, and ends by deciding whether the record area is enabled.
bool settingBool(const char* key, bool def)
{
    return OvSettings::instance()->applicationParam(QString::fromLatin1(key), def).toBool();
}

} // namespace

// Parents are created before their children, because the parent is an argument of each creation
// call. The order of the addWidget calls is the order on screen. Run it once per form: a second
// run would overwrite the fields with new objects.
void Ui_MainWindow::setupUi(QMainWindow* window)
{
    using FormParts::named;
    // A name the caller has already given is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    // The width equals the minimum width of frameContent below. Of the height, 248 - 200 leaves 48
    // pixels for the rest of the window.
    window->resize(1178, 248);
    // Move events then arrive without a pressed button. Tracking is a property of the single
    // widget and is not inherited, so it is repeated for the nested widgets down to frmGif.
    window->setMouseTracking(true);

    actionsleect = named<QAction>(window, "actionsleect");
    action1920x1080_1080p = named<QAction>(window, "action1920x1080_1080p");
    action1280x720_720p = named<QAction>(window, "action1280x720_720p");
    action854x480_480p = named<QAction>(window, "action854x480_480p");
    action1024x768 = named<QAction>(window, "action1024x768");
    action640x480 = named<QAction>(window, "action640x480");
    actionOptions = named<QAction>(window, "actionOptions");
    actionOptions->setCheckable(false);

    centralWidget = named<QWidget>(window, "centralWidget");
    centralWidget->setMouseTracking(true);
    verticalLayout_12 = FormParts::layout<QVBoxLayout>(centralWidget, "verticalLayout_12", 0);
    ovDialogExClient = named<QFrame>(centralWidget, "ovDialogExClient");
    ovDialogExClient->setMouseTracking(true);
    verticalLayout_12->addWidget(ovDialogExClient);
    verticalLayout_2 = FormParts::layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);

    frameContent = named<QFrame>(ovDialogExClient, "frameContent");
    // Stretch 1 gives spare height to the pages, while the tool bar added later without stretch
    // keeps its own height.
    verticalLayout_2->addWidget(frameContent, 1);
    // No item is added to this layout here, so it cannot work out a minimum size from the pages.
    // That is why frameContent is given an explicit one.
    horizontalLayout_18 = FormParts::layout<QHBoxLayout>(frameContent, "horizontalLayout_18", 0);

    // ---- Home page: the mode tiles.
    // The two pages are placed by the main window's page machine, not by the layout:
    // they slide past each other inside frameContent.
    frameContent->setMinimumSize(1178, 200);
    frameChoseContent = named<QFrame>(frameContent, "frameChoseContent");
    horizontalLayout_15 = FormParts::layout<QHBoxLayout>(frameChoseContent, "horizontalLayout_15");

    // Builds a tile with the picture above its text. The last three parameters are references to
    // pointers, so the call fills the form's fields while the tile itself is returned: the first
    // call sets label, lblVideoText and verticalLayout_7, and its result goes to frmChoseVideo.
    auto bigTile = [this](const char* name, const char* layoutName, const char* picture, const char* text,
                          QLabel*& pictureLabel, QLabel*& textLabel, QVBoxLayout*& layout) {
        auto* tile = named<QFrame>(frameChoseContent, name);
        horizontalLayout_15->addWidget(tile, 1);
        layout = FormParts::layout<QVBoxLayout>(tile, layoutName);
        pictureLabel = named<QLabel>(tile, picture);
        pictureLabel->setAlignment(Qt::AlignCenter);
        // The picture takes the spare height, which keeps the text at the bottom of the tile.
        layout->addWidget(pictureLabel, 1);
        textLabel = named<QLabel>(tile, text);
        textLabel->setAlignment(Qt::AlignCenter);
        layout->addWidget(textLabel);
        return tile;
    };
    frmChoseVideo = bigTile("frmChoseVideo", "verticalLayout_7", "label", "lblVideoText", label, lblVideoText,
                            verticalLayout_7);
    frmChoseWindow = bigTile("frmChoseWindow", "verticalLayout_10", "label_4", "lblWindowtext", label_4,
                             lblWindowtext, verticalLayout_10);
    frmChoseAudio = bigTile("frmChoseAudio", "verticalLayout_8", "label_3", "lblAudioText", label_3, lblAudioText,
                            verticalLayout_8);

    frmChoseMore = named<QFrame>(frameChoseContent, "frmChoseMore");
    // The same stretch as the three big tiles, so this column aims at a quarter of the width and
    // splits it between two small tiles, one above the other.
    horizontalLayout_15->addWidget(frmChoseMore, 1);
    verticalLayout_9 = FormParts::layout<QVBoxLayout>(frmChoseMore, "verticalLayout_9");
    // The counterpart of bigTile for the narrow column: picture on the left, text on the right.
    // The text may wrap, so a long translation grows in height instead of widening the column.
    auto smallTile = [this](const char* name, const char* layoutName, const char* picture, const char* text,
                            QLabel*& pictureLabel, QLabel*& textLabel, QHBoxLayout*& layout) {
        auto* tile = named<QFrame>(frmChoseMore, name);
        verticalLayout_9->addWidget(tile);
        layout = FormParts::layout<QHBoxLayout>(tile, layoutName);
        pictureLabel = named<QLabel>(tile, picture);
        layout->addWidget(pictureLabel);
        textLabel = named<QLabel>(tile, text);
        textLabel->setWordWrap(true);
        layout->addWidget(textLabel, 1);
        return tile;
    };
    frmChoseWebCam = smallTile("frmChoseWebCam", "horizontalLayout_24", "label_2", "lblCamText", label_2, lblCamText,
                               horizontalLayout_24);
    frmChoseSnap = smallTile("frmChoseSnap", "horizontalLayout_23", "label_6", "lblSnapText", label_6, lblSnapText,
                             horizontalLayout_23);

    // ---- Recorder panel.
    frameAVContent = named<QFrame>(frameContent, "frameAVContent");
    horizontalLayout_17 = FormParts::layout<QHBoxLayout>(frameAVContent, "horizontalLayout_17", 0);

    frame_2 = named<QFrame>(frameAVContent, "frame_2");
    // The left part takes the spare width; the separator line and frameRecord are added without
    // stretch.
    horizontalLayout_17->addWidget(frame_2, 1);
    verticalLayout_11 = FormParts::layout<QVBoxLayout>(frame_2, "verticalLayout_11");

    frameTool = named<QFrame>(frame_2, "frameTool");
    verticalLayout_11->addWidget(frameTool);
    horizontalLayout_13 = FormParts::layout<QHBoxLayout>(frameTool, "horizontalLayout_13");
    frmTopBg = named<QFrame>(frameTool, "frmTopBg");
    horizontalLayout_13->addWidget(frmTopBg);
    horizontalLayout_12 = FormParts::layout<QHBoxLayout>(frmTopBg, "horizontalLayout_12");
    btnHome = named<QToolButton>(frmTopBg, "btnHome");
    horizontalLayout_12->addWidget(btnHome);
    Vline = named<QFrame>(frmTopBg, "Vline");
    Vline->setFrameShape(QFrame::VLine);
    horizontalLayout_12->addWidget(Vline);
    btnPresetMenu = named<QToolButton>(frmTopBg, "btnPresetMenu");
    // Splits the button in two: the arrow part opens the menu, while the rest acts as an ordinary
    // button.
    btnPresetMenu->setPopupMode(QToolButton::MenuButtonPopup);
    btnPresetMenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    horizontalLayout_12->addWidget(btnPresetMenu);
    // Pushes shortcutTool to the right-hand edge.
    horizontalLayout_13->addStretch(1);
    shortcutTool = named<ShortcutTool>(frameTool, "shortcutTool");
    horizontalLayout_13->addWidget(shortcutTool);

    frameAVInfo = named<QFrame>(frame_2, "frameAVInfo");
    verticalLayout_11->addWidget(frameAVInfo, 1);
    // One row holds the columns of both panel kinds, and hidden ones take no space. For audio the
    // picture, system sound and microphone share it in thirds; otherwise video, camera, system
    // sound and microphone share it in quarters.
    horizontalLayout = FormParts::layout<QHBoxLayout>(frameAVInfo, "horizontalLayout");
    frameAudioImage = named<QFrame>(frameAVInfo, "frameAudioImage");
    horizontalLayout->addWidget(frameAudioImage, 1);

    frameVideo = named<QFrame>(frameAVInfo, "frameVideo");
    horizontalLayout->addWidget(frameVideo, 1);
    // The frames of the video states are stacked here together. setVideoBtnState shows the ones
    // that belong to the current state, and the layout closes the gaps left by the others.
    verticalLayout_3 = FormParts::layout<QVBoxLayout>(frameVideo, "verticalLayout_3");
    frmlblWinRec_2 = named<QFrame>(frameVideo, "frmlblWinRec_2");
    verticalLayout_3->addWidget(frmlblWinRec_2);
    horizontalLayout_22 = FormParts::layout<QHBoxLayout>(frmlblWinRec_2, "horizontalLayout_22");
    lblIconWinRec = named<QLabel>(frmlblWinRec_2, "lblIconWinRec");
    lblIconWinRec->setAlignment(Qt::AlignCenter);
    horizontalLayout_22->addWidget(lblIconWinRec);
    frmBtnVideoBg = named<QFrame>(frameVideo, "frmBtnVideoBg");
    verticalLayout_3->addWidget(frmBtnVideoBg);
    horizontalLayout_2 = FormParts::layout<QHBoxLayout>(frmBtnVideoBg, "horizontalLayout_2", 0);
    btnFull = named<QToolButton>(frmBtnVideoBg, "btnFull");
    btnCustom = named<QToolButton>(frmBtnVideoBg, "btnCustom");
    // Both can stay pressed, but nothing here makes them exclude each other. Without focus, a
    // click on one does not take the keyboard away from the size fields.
    for (QToolButton* button : {btnFull, btnCustom}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        horizontalLayout_2->addWidget(button);
    }
    // A plain click emits clicked and does not open the menu; the menu appears on a long press or
    // when showCustomMenu asks for it.
    btnCustom->setPopupMode(QToolButton::DelayedPopup);
    frmBtnSelectWind = named<QFrame>(frameVideo, "frmBtnSelectWind");
    verticalLayout_3->addWidget(frmBtnSelectWind);
    horizontalLayout_20 = FormParts::layout<QHBoxLayout>(frmBtnSelectWind, "horizontalLayout_20");
    btnSelectWind = named<QPushButton>(frmBtnSelectWind, "btnSelectWind");
    horizontalLayout_20->addWidget(btnSelectWind);
    frmlblWinRec = named<QFrame>(frameVideo, "frmlblWinRec");
    verticalLayout_3->addWidget(frmlblWinRec);
    horizontalLayout_21 = FormParts::layout<QHBoxLayout>(frmlblWinRec, "horizontalLayout_21");
    lblWindowRecord = named<QLabel>(frmlblWinRec, "lblWindowRecord");
    lblWindowRecord->setWordWrap(true);
    lblWindowRecord->setAlignment(Qt::AlignCenter);
    horizontalLayout_21->addWidget(lblWindowRecord);
    frmBtnLock = named<QFrame>(frameVideo, "frmBtnLock");
    verticalLayout_3->addWidget(frmBtnLock);
    horizontalLayout_3 = FormParts::layout<QHBoxLayout>(frmBtnLock, "horizontalLayout_3");
    editWidth = named<CustomSpin>(frmBtnLock, "editWidth");
    btnLockOff = named<QToolButton>(frmBtnLock, "btnLockOff");
    btnLockOn = named<QToolButton>(frmBtnLock, "btnLockOn");
    editHeight = named<CustomSpin>(frmBtnLock, "editHeight");
    // Both fields start at 64, the lower end of the range they are given.
    for (CustomSpin* edit : {editWidth, editHeight}) {
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        edit->setCustomRange(64, 99999);
        edit->setValue(64);
    }
    horizontalLayout_3->addWidget(editWidth, 1);
    horizontalLayout_3->addWidget(btnLockOff);
    horizontalLayout_3->addWidget(btnLockOn);
    horizontalLayout_3->addWidget(editHeight, 1);
    frmBtnUseDisplay = named<QFrame>(frameVideo, "frmBtnUseDisplay");
    verticalLayout_3->addWidget(frmBtnUseDisplay);
    horizontalLayout_4 = FormParts::layout<QHBoxLayout>(frmBtnUseDisplay, "horizontalLayout_4");
    btnUseDisplay = named<FfSwitchButton>(frmBtnUseDisplay, "btnUseDisplay");
    horizontalLayout_4->addWidget(btnUseDisplay);
    horizontalLayout_4->addStretch(1);
    cmbDisplay = named<QComboBox>(frmBtnUseDisplay, "cmbDisplay");
    cmbDisplay->setFocusPolicy(Qt::WheelFocus);
    horizontalLayout_4->addWidget(cmbDisplay);
    horizontalLayout_4->addStretch(1);

    frameCamera = named<QFrame>(frameAVInfo, "frameCamera");
    horizontalLayout->addWidget(frameCamera, 1);
    verticalLayout_6 = FormParts::layout<QVBoxLayout>(frameCamera, "verticalLayout_6");
    frmBtnCamBg = named<QFrame>(frameCamera, "frmBtnCamBg");
    verticalLayout_6->addWidget(frmBtnCamBg, 1);
    horizontalLayout_9 = FormParts::layout<QHBoxLayout>(frmBtnCamBg, "horizontalLayout_9");
    btnCamera = named<QToolButton>(frmBtnCamBg, "btnCamera");
    btnCameraNotUse = named<QToolButton>(frmBtnCamBg, "btnCameraNotUse");
    for (QToolButton* button : {btnCamera, btnCameraNotUse}) {
        button->setPopupMode(QToolButton::MenuButtonPopup);
        horizontalLayout_9->addWidget(button);
    }
    frmBtnTakePhoto = named<QFrame>(frameCamera, "frmBtnTakePhoto");
    verticalLayout_6->addWidget(frmBtnTakePhoto);
    horizontalLayout_11 = FormParts::layout<QHBoxLayout>(frmBtnTakePhoto, "horizontalLayout_11");
    btnTakePhoto = named<QPushButton>(frmBtnTakePhoto, "btnTakePhoto");
    horizontalLayout_11->addWidget(btnTakePhoto);
    frmUseCamera = named<QFrame>(frameCamera, "frmUseCamera");
    verticalLayout_6->addWidget(frmUseCamera);
    horizontalLayout_10 = FormParts::layout<QHBoxLayout>(frmUseCamera, "horizontalLayout_10");
    btnUseCamera = named<FfSwitchButton>(frmUseCamera, "btnUseCamera");
    horizontalLayout_10->addWidget(btnUseCamera);
    LblCamera = named<QLabel>(frmUseCamera, "LblCamera");
    horizontalLayout_10->addWidget(LblCamera, 1);

    // Builds a sound column: two picture labels on top, a switch with its caption below. It takes
    // ten object names and then ten fields in the same order. Several neighbours have the same
    // type, so two swapped arguments would still compile and leave a field pointing at the wrong
    // widget.
    auto soundColumn = [this](const char* frameName, const char* layoutName, const char* pictureFrameName,
                              const char* pictureLayoutName, const char* onName, const char* offName,
                              const char* switchFrameName, const char* switchLayoutName, const char* switchName,
                              const char* labelName, QFrame*& column, QVBoxLayout*& layout, QFrame*& pictureFrame,
                              QHBoxLayout*& pictureLayout, QLabel*& on, QLabel*& off, QFrame*& switchFrame,
                              QHBoxLayout*& switchLayout, FfSwitchButton*& sw, QLabel*& label) {
        column = named<QFrame>(frameAVInfo, frameName);
        horizontalLayout->addWidget(column, 1);
        layout = FormParts::layout<QVBoxLayout>(column, layoutName);
        pictureFrame = named<QFrame>(column, pictureFrameName);
        layout->addWidget(pictureFrame, 1);
        pictureLayout = FormParts::layout<QHBoxLayout>(pictureFrame, pictureLayoutName);
        on = named<QLabel>(pictureFrame, onName);
        off = named<QLabel>(pictureFrame, offName);
        on->setAlignment(Qt::AlignCenter);
        off->setAlignment(Qt::AlignCenter);
        pictureLayout->addWidget(on);
        pictureLayout->addWidget(off);
        switchFrame = named<QFrame>(column, switchFrameName);
        layout->addWidget(switchFrame);
        switchLayout = FormParts::layout<QHBoxLayout>(switchFrame, switchLayoutName);
        sw = named<FfSwitchButton>(switchFrame, switchName);
        switchLayout->addWidget(sw);
        label = named<QLabel>(switchFrame, labelName);
        switchLayout->addWidget(label, 1);
    };
    // The system sound column; the microphone column after it has the same structure, so a change
    // inside soundColumn alters both.
    soundColumn("frameAudio", "verticalLayout_5", "frmBtnAuido", "horizontalLayout_8", "lblAudio", "lblAudioNotUse",
                "frmUseAudio", "horizontalLayout_6", "btnUseAudio", "lblAudioName", frameAudio, verticalLayout_5,
                frmBtnAuido, horizontalLayout_8, lblAudio, lblAudioNotUse, frmUseAudio, horizontalLayout_6,
                btnUseAudio, lblAudioName);
    soundColumn("frameMicrophone", "verticalLayout_4", "frmBtnMic", "horizontalLayout_7", "lblMicorphone",
                "lblMicorphoneNotUsed", "frmUseMic", "horizontalLayout_5", "btnUseMic", "lblMicName",
                frameMicrophone, verticalLayout_4, frmBtnMic, horizontalLayout_7, lblMicorphone,
                lblMicorphoneNotUsed, frmUseMic, horizontalLayout_5, btnUseMic, lblMicName);

    line = named<QFrame>(frameAVContent, "line");
    line->setFrameShape(QFrame::VLine);
    horizontalLayout_17->addWidget(line);

    frameRecord = named<QFrame>(frameAVContent, "frameRecord");
    frameRecord->setMouseTracking(true);
    horizontalLayout_17->addWidget(frameRecord);
    verticalLayout = FormParts::layout<QVBoxLayout>(frameRecord, "verticalLayout");
    frame_4 = named<QFrame>(frameRecord, "frame_4");
    verticalLayout->addWidget(frame_4);
    horizontalLayout_19 = FormParts::layout<QHBoxLayout>(frame_4, "horizontalLayout_19");
    horizontalLayout_19->addStretch(1);
    btnSnapshot = named<QToolButton>(frame_4, "btnSnapshot");
    horizontalLayout_19->addWidget(btnSnapshot);
    // Takes the spare height between the snapshot button above and the advanced button below.
    frmGif = named<FfButtonGifBg>(frameRecord, "frmGif");
    frmGif->setMouseTracking(true);
    verticalLayout->addWidget(frmGif, 1);
    frame = named<QFrame>(frameRecord, "frame");
    verticalLayout->addWidget(frame);
    horizontalLayout_14 = FormParts::layout<QHBoxLayout>(frame, "horizontalLayout_14");
    btnAroundMouse = named<QToolButton>(frame, "btnAroundMouse");
    horizontalLayout_14->addWidget(btnAroundMouse);

    // ---- Bottom tool bar.
    frameHistory = named<QFrame>(ovDialogExClient, "frameHistory");
    // Added beside frameContent, not inside it, so the tool bar stays in place while the pages
    // slide.
    verticalLayout_2->addWidget(frameHistory);
    horizontalLayout_16 = FormParts::layout<QHBoxLayout>(frameHistory, "horizontalLayout_16");
    recordHistory = named<RecordHistoryTool>(frameHistory, "recordHistory");
    horizontalLayout_16->addWidget(recordHistory);

    window->setCentralWidget(centralWidget);
    menuBar = named<QMenuBar>(window, "menuBar");
    window->setMenuBar(menuBar);

    // Has to follow the creation of the widgets and actions, because it uses their pointers
    // without testing them.
    retranslateUi(window);
    // Searches the window's children by object name for slots of the form on_name_signal, so it
    // comes after the tree is complete and named. Renaming an object can silently drop such a
    // connection.
    QMetaObject::connectSlotsByName(window);
}

// Can be run again after a change of language. It then also resets texts that depend on the state:
// btnSelectWind goes back to "Select Window" and lblWindowRecord to the general caption.
// transBtnPresetMenuName and showWindowTitle put the current ones back.
void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(tr("Video Recorder"));
    actionsleect->setText(tr("Select region/window"));
    action1920x1080_1080p->setText(tr("1920x1080 (1080p)"));
    action1280x720_720p->setText(tr("1280x720 (720p)"));
    action854x480_480p->setText(tr("854x480 (480p)"));
    action1024x768->setText(tr("1024x768"));
    action640x480->setText(tr("640x480"));
    // The size actions carry their bare size as icon text: the region code reads it.
    action1920x1080_1080p->setIconText(QStringLiteral("1920x1080"));
    // If it is not set, Qt derives the icon text from the visible text, which here would give
    // "1280x720 (720p)" or its translation. The literal stays "1280x720" in any language.
    action1280x720_720p->setIconText(QStringLiteral("1280x720"));
    action854x480_480p->setIconText(QStringLiteral("854x480"));
    action1024x768->setIconText(QStringLiteral("1024x768"));
    action640x480->setIconText(QStringLiteral("640x480"));
    actionOptions->setText(tr("Preference"));

    lblVideoText->setText(tr("Video Recorder"));
    lblWindowtext->setText(tr("Window Recorder"));
    lblAudioText->setText(tr("Audio Recorder"));
    lblCamText->setText(tr("Webcam Recorder"));
    lblSnapText->setText(tr("Screen Capture"));
    // Setting a text, even an empty one, also discards a pixmap the label holds, so a picture set
    // directly on one of these has to be set again afterwards.
    for (QLabel* picture : {label, label_4, label_3, label_2, label_6, lblIconWinRec, lblAudio, lblAudioNotUse,
                            lblMicorphone, lblMicorphoneNotUsed})
        picture->setText(QString());
    btnHome->setToolTip(tr("Home"));
    btnHome->setText(QString());
    btnFull->setText(tr("Full"));
    btnCustom->setText(tr("Custom"));
    btnSelectWind->setText(tr("Select Window"));
    lblWindowRecord->setText(tr("Window Recorder"));
    btnLockOff->setToolTip(tr("Lock width-height ratio (OFF)"));
    btnLockOn->setToolTip(tr("Lock width-height ratio (ON)"));
    btnLockOff->setText(QString());
    btnLockOn->setText(QString());
    btnCamera->setText(QString());
    btnCameraNotUse->setText(QString());
    btnTakePhoto->setText(tr("Take photo"));
    LblCamera->setText(tr("Camera"));
    lblAudioName->setText(tr("System sound"));
    lblMicName->setText(tr("Microphone"));
    btnSnapshot->setToolTip(tr("Screen Capture"));
    btnSnapshot->setText(QString());
    btnAroundMouse->setText(tr("Advanced Recorder"));
    // Controls that show neither words nor a tool tip are named for accessibility tools
    // by the words beside them (picture buttons with a tool tip take its words).
    btnUseDisplay->setSwitchName(tr("Screen"));
    // Copied from the labels, so these lines must stay below the setText calls; earlier they would
    // pick up an empty text or the previous language.
    btnUseCamera->setSwitchName(LblCamera->text());
    btnUseAudio->setSwitchName(lblAudioName->text());
    btnUseMic->setSwitchName(lblMicName->text());
    btnCamera->setAccessibleName(LblCamera->text());
    btnCameraNotUse->setAccessibleName(LblCamera->text());
    btnPresetMenu->setAccessibleName(tr("Recorder mode"));
    frmGif->setAccessibleName(tr("Record"));
}

// ---- MainWindow: recorder panel states

void MainWindow::initCustomMenu()
{
    // Needs the form to be set up first, since the entries are the form's own actions. The menu
    // shows them without owning them.
    m_pCustomMenu = new CustomMenu(this);
    m_pCustomMenu->addAction(ui->action1920x1080_1080p);
    m_pCustomMenu->addAction(ui->action1280x720_720p);
    m_pCustomMenu->addAction(ui->action854x480_480p);
    m_pCustomMenu->addSeparator();
    m_pCustomMenu->addAction(ui->action1024x768);
    m_pCustomMenu->addAction(ui->action640x480);
    m_pCustomMenu->addSeparator();
    m_pCustomMenu->addAction(ui->actionsleect);
    ui->btnCustom->setMenu(m_pCustomMenu);
    // One connection serves the whole menu: the slot receives the chosen action and can tell the
    // entries apart by it.
    connect(m_pCustomMenu, &QMenu::triggered, this, &MainWindow::onCustomMenu);
    // This action is not an entry of the custom menu, so it needs a connection of its own.
    connect(ui->actionOptions, &QAction::triggered, this, &MainWindow::onShowOption);
}

void MainWindow::showCustomMenu()
{
    // A click has already toggled this checkable button. It is unchecked before the menu opens,
    // because showMenu returns only when the menu is closed; if the user picks nothing, "Custom"
    // is left unmarked.
    ui->btnCustom->setChecked(false);
    ui->btnCustom->showMenu();
}

// Brings the panel in line with chooseWhat: 4 hands over to the camera, 2 records sound alone, 3
// records windows, and other values, such as 1, end in the region state. Microphone and system
// sound are saved separately for audio and for the other modes, so "Audio/MicEnable" can be on
// while "Video/MicEnable" is off.
void MainWindow::changeToAVContent()
{
    RecordParameter* rp = RecordParameter::instance();
    // Cleared before the branches, so no mode starts with the value left by an earlier one.
    rp->setWindowRecord(false);

    // The camera mode is left entirely to its own method; none of the settings below are applied.
    if (chooseWhat == 4) {
        onCameraRedord();
        return;
    }

    if (chooseWhat == 2) {
        if (rp->getVideoEnable() || chooseWhat == 3)
            ScreenRegion::instance()->hideRegionBox();
        closeCamera();
        rp->chooseVideoContent(false);
        rp->setAudioOnly(true);
        ui->frameAudioImage->show();
        ui->frameVideo->hide();
        ui->frameCamera->hide();
        ui->btnAroundMouse->hide();
        // Camera and screen go off here without a look at "CameraEnable" or "VideoEnable". Those
        // keys are read again when a mode with video is chosen.
        ui->btnUseCamera->setBtnOnlyOff();
        ui->btnUseDisplay->setBtnOnlyOff();
        ui->btnUseMic->setBtnChecked(settingBool("Audio/MicEnable", false));
        // Without the driver the system sound switch is turned off and the saved choice is not
        // consulted. The microphone does not depend on this check, so it is set before it.
        if (!checkAudioDriver()) {
            ui->btnUseAudio->setBtnChecked(false);
            return;
        }
        ui->btnUseAudio->setBtnChecked(settingBool("Audio/AudioEnable", true));
        return;
    }

    // Undoes what the audio branch sets: content with video, and no longer audio only.
    rp->chooseVideoContent(true);
    rp->setAudioOnly(false);
    rp->setOnlyRecordCamera(false);
    ui->frameAudioImage->hide();
    ui->frameVideo->show();
    ui->frameCamera->show();
    ui->btnAroundMouse->show();
    ui->btnUseCamera->setBtnChecked(settingBool("CameraEnable", false));
    ui->btnUseMic->setBtnChecked(settingBool("Video/MicEnable", false));
    // The driver is asked first: if it is missing the switch is off even when the saved value is
    // true. With the driver present and no other choice saved, the default passed is on.
    ui->btnUseAudio->setBtnChecked(DeviceManager::instance()->checkVirtualAudioDriver()
                                   && settingBool("Video/AudioEnable", true));
    // Window recording needs the picture, so the screen switch is forced on instead of following
    // "VideoEnable". The return keeps the region state below from replacing the window state.
    if (chooseWhat == 3) {
        initWindowState();
        ui->btnUseDisplay->setBtnChecked(true);
        onWindowSelect();
        return;
    }
    // The region state makes the screen switch visible again in case the several-windows state had
    // hidden it. The text is not used for a region, hence the empty string.
    setVideoBtnState(BtnWinStateRegion, QString());
    ui->btnUseDisplay->setBtnChecked(settingBool("VideoEnable", true));
}

// Shows the frames of one state. A region gets the Full and Custom buttons, the size fields and
// the display row; one window gets its icon, the select button and the title; several windows get
// the select button, Full and Custom, and the display row without its switch. The text is the
// button caption for several windows, the window title for one, and unused for a region.
void MainWindow::setVideoBtnState(BtnWinState state, QString text)
{
    const bool region = state == BtnWinStateRegion;
    const bool one = state == BtnWinStateOneWindow;
    ui->frmBtnSelectWind->setVisible(!region);
    ui->frmlblWinRec->setVisible(one);
    ui->frmlblWinRec_2->setVisible(one);
    ui->frmBtnVideoBg->setVisible(!one);
    ui->frmBtnLock->setVisible(region);
    ui->frmBtnUseDisplay->setVisible(!one);
    // Only the switch is hidden for several windows, so cmbDisplay in the same frame stays usable.
    // For one window the whole frame is hidden, and the switch keeps its own setting for the next
    // state.
    if (region)
        ui->btnUseDisplay->setVisible(true);
    else if (state == BtnWinStateSeveralWindows)
        ui->btnUseDisplay->setVisible(false);
    ui->btnAroundMouse->setEnabled(!one);

    if (state == BtnWinStateSeveralWindows) {
        ui->btnSelectWind->setText(text);
        onShowRegionBox();
    } else if (one) {
        ui->btnSelectWind->setText(tr("Single Window"));
        // The full title is kept in the member, because the label may receive a shortened one.
        m_strWindowTitle = text;
        showWindowTitle();
        if (RecordParameter::instance()->getVideoEnable() || chooseWhat == 3)
            ScreenRegion::instance()->hideRegionBox();
    }
    // Done for each state. Disabling frameRecord also disables the buttons inside it, so
    // btnAroundMouse is usable only if this check passes and the state is not a single window.
    ui->frameRecord->setEnabled(onCheckCanRec());
}

// An empty title leaves the label as it was. The cut is made from the stored full title, so a
// repeated call does not shorten a text that is already shortened.
void MainWindow::showWindowTitle()
{
    if (m_strWindowTitle.isEmpty())
        return;
    // Measured in the label's own font: that is the font the title is drawn in.
    const QFontMetrics metrics(ui->lblWindowRecord->font());
    QString shown = m_strWindowTitle;
    // With a limit of 200 pixels, a title 180 wide is shown whole, while one 260 wide loses its
    // end to an ellipsis so that it fits into 200.
    if (metrics.horizontalAdvance(shown) > m_nElideWidth)
        shown = metrics.elidedText(shown, Qt::ElideRight, m_nElideWidth);
    ui->lblWindowRecord->setText(shown);
}

// Sets two captions from the current state, so it can be called whenever the mode or the language
// changes. Mode 3 with WINDOW_MODLE_ONE gives "Window Recorder" and "Single Window". For a mode
// without a case, such as 4, the first button keeps its text.
void MainWindow::transBtnPresetMenuName()
{
    switch (chooseWhat) {
    case 1:
        ui->btnPresetMenu->setText(tr("Video Recorder"));
        break;
    case 3:
        ui->btnPresetMenu->setText(tr("Window Recorder"));
        break;
    case 2:
        ui->btnPresetMenu->setText(tr("Audio Recorder"));
        break;
    default:
        break;
    }
    // Independent of chooseWhat, and it replaces a caption that setVideoBtnState may have put on
    // the button.
    switch (RecordParameter::instance()->getWindowModle()) {
    case WINDOW_MODLE_ONLY_CHOSEN:
        ui->btnSelectWind->setText(tr("Multiple Windows"));
        break;
    case WINDOW_MODLE_EXCLUDE_CHOSEN:
        ui->btnSelectWind->setText(tr("Exclude Windows"));
        break;
    case WINDOW_MODLE_ONE:
        ui->btnSelectWind->setText(tr("Single Window"));
        break;
    }
}

// Ignored while the window chooser is open, so the main window does not vanish during a selection.
void MainWindow::onHideMainWindow()
{
    if (isWindowChooserOpen())
        return;
    hideMainWindowBase();
}

void MainWindow::onShowWindowAndRegion()
{
    // While the chooser is open or the recording control exists, neither the main window nor the
    // region box is brought back.
    if (isWindowChooserOpen() || m_pVideoRecCtl)
        return;
    ui->actionOptions->setEnabled(true);
    if (m_pMainWindowBase)
        m_pMainWindowBase->showNormal();
    onShowRegionBox();
}

// Brings back whichever window is in use. An existing recording control takes precedence and the
// main window is then left alone; otherwise the main window is restored, but only from the
// minimized state. While the hotkey message is showing, nothing happens.
void MainWindow::showWindow()
{
    if (m_bHotkeyMsgShowing)
        return;
    if (m_pVideoRecCtl) {
        if (m_pVideoRecCtl->isHidden())
            m_pVideoRecCtl->show();
        return;
    }
    if (m_pMainWindowBase && m_pMainWindowBase->isMinimized() && !isWindowChooserOpen())
        onShowWindowAndRegion();
}

// Passes the colours to the delegate that draws the display list; before the delegate exists there
// is nothing to do. The four are tested one by one, so a skin may set just some: with only the
// hover text valid, the other three stay unchanged.
void MainWindow::updateComboBox()
{
    if (!m_pDisplayDelegate)
        return;
    // A colour the skin leaves unset keeps the delegate's own: an invalid one would
    // paint the rows black.
    if (m_clrTextHover.isValid())
        m_pDisplayDelegate->setTextColorH(m_clrTextHover);
    if (m_clrTextNormal.isValid())
        m_pDisplayDelegate->setTextColorN(m_clrTextNormal);
    if (m_clrBackHover.isValid())
        m_pDisplayDelegate->setBacColorH(m_clrBackHover);
    if (m_clrBackNormal.isValid())
        m_pDisplayDelegate->setBacColorN(m_clrBackNormal);
}
