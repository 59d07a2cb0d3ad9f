// The preferences dialog's form: the frame, the navigation column, the five
// groups in their scroll area and the button row.
#include "preferences/optiondialog.h"

#include "preferences/framemasshotcut.h"
#include "widgets/formparts.h"
#include "widgets/ovautomovescrollarea.h"
#include "widgets/pathlineedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using FormParts::named;

namespace {

// The contents widget must already have a layout, because the pointer from layout() is used
// without a test. setupUi therefore creates groupsLayout before the first setup call. Groups stack
// in the order in which they are made.
QGroupBox* group(QWidget* contents, const char* name)
{
    auto* g = named<QGroupBox>(contents, name);
    g->setFlat(true);
    contents->layout()->addWidget(g);
    return g;
}

// The parent is passed apart from the layout because a nested layout, such as horizontalLayout_6
// in setupMouse, belongs to no widget yet while its row is being built. Widgets appear in the
// order of the calls.
template <class Box>
Box* addTo(QBoxLayout* layout, QWidget* parent, const char* name)
{
    auto* w = named<Box>(parent, name);
    layout->addWidget(w);
    return w;
}

// A text-less button of the form that never takes the keyboard.
template <class Button>
Button* iconButton(QWidget* parent, const char* name, QBoxLayout* into, bool checkable = false)
{
    // The layout is handed on to FormParts::button, so the button must not be added to it a second
    // time here.
    auto* b = FormParts::button<Button>(parent, name, into);
    b->setCheckable(checkable);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A link label: rich text the dialog reacts to on release.
QLabel* link(QWidget* parent, const char* name, QBoxLayout* into)
{
    auto* l = FormParts::label(parent, name);
    // Fixing the format stops QLabel from guessing whether the text is markup. The texts set in
    // retranslateUi underline a span but hold no anchor, so linkActivated is not emitted and a
    // click has to be noticed by other means.
    l->setTextFormat(Qt::RichText);
    l->setCursor(Qt::PointingHandCursor);
    into->addWidget(l);
    return l;
}

} // namespace

// Builds the tree from the outside in: top padding, then a client frame with the content row above
// the button row. The content row holds the navigation column on the left and the scrolling groups
// on the right. Each frame and its layout must exist before the parts that go into them, and the
// texts come last.
void Ui_OptionDialog::setupUi(QDialog* dialog)
{
    // A name given by the caller beforehand is kept, so style rules or lookups that use it go on
    // working.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("OptionDialog"));
    dialog->resize(1047, 979);
    verticalLayout_11 = FormParts::layout<QVBoxLayout>(dialog, "verticalLayout_11", 0);
    frmTopPadding = FormParts::frame(dialog, "frmTopPadding");
    verticalLayout_11->addWidget(frmTopPadding);

    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    clientLayout = FormParts::layout<QVBoxLayout>(ovDialogExClient, "clientLayout", 0);

    frmContent = FormParts::frame(ovDialogExClient, "frmContent");
    contentLayout = FormParts::layout<QHBoxLayout>(frmContent, "contentLayout", 0);
    frmButtom = FormParts::frame(frmContent, "frmButtom");
    navigationLayout = FormParts::layout<QVBoxLayout>(frmButtom, "navigationLayout");
    navigationLayout->setContentsMargins(12, 12, 12, 12);
    // The lambda reads frmButtom and navigationLayout through this when it is called, so both must
    // be created first. The buttons can stay pressed to mark a section, but nothing in this
    // function makes them exclude each other.
    const auto navButton = [this](const char* name) {
        auto* b = FormParts::button<QPushButton>(frmButtom, name, navigationLayout);
        b->setCheckable(true);
        return b;
    };
    btnRecording = navButton("btnRecording");
    btnMouse = navButton("btnMouse");
    btnHotkeys = navButton("btnHotkeys");
    btnOutput = navButton("btnOutput");
    btnSystem = navButton("btnSystem");
    // The stretch takes the spare height, which keeps the five buttons together at the top.
    navigationLayout->addStretch(1);
    contentLayout->addWidget(frmButtom);

    scrollArea = named<OvAutoMoveScrollArea>(frmContent, "scrollArea");
    // The contents follow the width of the viewport. With the horizontal bar switched off below, a
    // fixed width could leave the right edge out of reach.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns and
    // deletes it.
    scrollAreaWidgetContents = FormParts::frame(nullptr, "scrollAreaWidgetContents");
    groupsLayout = FormParts::layout<QVBoxLayout>(scrollAreaWidgetContents, "groupsLayout");
    groupsLayout->setContentsMargins(16, 8, 16, 8);
    // The order of these five calls is the order of the groups on screen, and it matches the
    // navigation buttons above.
    setupRecording(scrollAreaWidgetContents);
    setupMouse(scrollAreaWidgetContents);
    setupHotkeys(scrollAreaWidgetContents);
    setupOutput(scrollAreaWidgetContents);
    setupOthers(scrollAreaWidgetContents);
    // When the viewport is taller than the groups, the stretch absorbs the rest instead of letting
    // the groups spread out.
    groupsLayout->addStretch(1);
    // Called once the contents have their layout and children, since QScrollArea expects the
    // layout to be set before the widget is handed over.
    scrollArea->setWidget(scrollAreaWidgetContents);
    // Stretch 1 gives additional width to the groups, while the navigation column stays at the
    // width it asks for.
    contentLayout->addWidget(scrollArea, 1);
    clientLayout->addWidget(frmContent, 1);

    frmButtonBoxBackGround = FormParts::frame(ovDialogExClient, "frmButtonBoxBackGround");
    buttonLayout = FormParts::layout<QHBoxLayout>(frmButtonBoxBackGround, "buttonLayout");
    buttonLayout->setContentsMargins(16, 10, 16, 10);
    btnRestor = addTo<QPushButton>(buttonLayout, frmButtonBoxBackGround, "btnRestor");
    // The stretch separates the two ends of the row: restoring on the left, OK and Cancel on the
    // right.
    buttonLayout->addStretch(1);
    btnOK = addTo<QPushButton>(buttonLayout, frmButtonBoxBackGround, "btnOK");
    btnCancel = addTo<QPushButton>(buttonLayout, frmButtonBoxBackGround, "btnCancel");
    clientLayout->addWidget(frmButtonBoxBackGround);
    verticalLayout_11->addWidget(ovDialogExClient, 1);
    // Has to come last: it uses the pointers set above without testing them, and it writes combo
    // texts by row, which needs the rows to exist.
    retranslateUi(dialog);
}

// Fills one column from top to bottom, first the check boxes, then the retina combo and the row
// with its help button.
void Ui_OptionDialog::setupRecording(QWidget* contents)
{
    gbRecording = group(contents, "gbRecording");
    verticalLayout_18 = named<QVBoxLayout>(gbRecording, "verticalLayout_18");
    // The shared layout and the group box are read at each call, so both must be set before the
    // first box is made. Moving a line below moves the row on screen.
    const auto box = [this](const char* name) { return addTo<QCheckBox>(verticalLayout_18, gbRecording, name); };
    chbCountdown = box("chbCountdown");
    chbBeep = box("chbBeep");
    chbShowBoundary = box("chbShowBoundary");
    chbHideFloatBar = box("chbHideFloatBar");
    chbMoveRegion = box("chbMoveRegion");
    chbHideIcon = box("chbHideIcon");
    chbAutoHide = box("chbAutoHide");
    chbHidePannel = box("chbHidePannel");
    chbAutoPerview = box("chbAutoPerview");
    // init hides this box, yet its state is still loaded, saved and compared like the others, so
    // it cannot simply be dropped from the form.
    chbFollowTheme = box("chbFollowTheme");
    chbExcludeFloatBar = box("chbExcludeFloatBar");
    cmbRetina = addTo<QComboBox>(verticalLayout_18, gbRecording, "cmbRetina");
    // Three blank rows are reserved here and named by retranslateUi. setItemText ignores a row
    // that does not exist, so a missing item would lose its text without any error.
    cmbRetina->addItems({QString(), QString(), QString()});
    frmRetina = FormParts::frame(gbRecording, "frmRetina");
    auto* retinaLayout = FormParts::layout<QHBoxLayout>(frmRetina, "retinaLayout");
    chbRetinaMode = addTo<QCheckBox>(retinaLayout, frmRetina, "chbRetinaMode");
    btnRetinaHelp = iconButton<QPushButton>(frmRetina, "btnRetinaHelp", retinaLayout);
    // Keeps the check box and the help button side by side at the left when the row is wider than
    // both.
    retinaLayout->addStretch(1);
    verticalLayout_18->addWidget(frmRetina);
}

// Puts the cursor switch on its own row and everything that depends on it into one frame below, so
// that init can enable or disable the dependent part with a single call.
void Ui_OptionDialog::setupMouse(QWidget* contents)
{
    gbMouse = group(contents, "gbMouse");
    verticalLayout_2 = named<QVBoxLayout>(gbMouse, "verticalLayout_2");
    // The row starts without an owner; addLayout below hands it to the column. Its widgets get
    // gbMouse as parent directly, so they do not depend on that step.
    auto* horizontalLayout_6 = FormParts::layout<QHBoxLayout>(nullptr, "horizontalLayout_6");
    chbCursor = addTo<QCheckBox>(horizontalLayout_6, gbMouse, "chbCursor");
    btnCursor = iconButton<QToolButton>(gbMouse, "btnCursor", horizontalLayout_6);
    horizontalLayout_6->addStretch(1);
    verticalLayout_2->addLayout(horizontalLayout_6);

    frmMouseContent = FormParts::frame(gbMouse, "frmMouseContent");
    auto* verticalLayout_10 = FormParts::layout<QVBoxLayout>(frmMouseContent, "verticalLayout_10");
    // The indent of 24 on the left shows that these options belong to the cursor switch above.
    verticalLayout_10->setContentsMargins(24, 0, 0, 0);
    frmMouseMode = FormParts::frame(frmMouseContent, "frmMouseMode");
    auto* modeLayout = FormParts::layout<QHBoxLayout>(frmMouseMode, "modeLayout", 8);
    label_3 = FormParts::label(frmMouseMode, "label_3");
    modeLayout->addWidget(label_3);
    // Three checkable buttons stand for a single setting. onSave does not read them one by one but
    // asks mouseClickOfButtons for the combined value.
    btnMouseNone = iconButton<QToolButton>(frmMouseMode, "btnMouseNone", modeLayout, true);
    btnMouseClick = iconButton<QToolButton>(frmMouseMode, "btnMouseClick", modeLayout, true);
    btnMouseFlash = iconButton<QToolButton>(frmMouseMode, "btnMouseFlash", modeLayout, true);
    modeLayout->addStretch(1);
    verticalLayout_10->addWidget(frmMouseMode);

    // A label or check box, then the three preset swatches and the free one.
    const auto swatchRow = [verticalLayout_10](QFrame* row, const char* layoutName, QWidget* first,
                                                QPushButton*& s1, QPushButton*& s2, QPushButton*& s3,
                                                QPushButton*& choose, const char* n1, const char* n2,
                                                const char* n3, const char* nChoose) {
        // The swatch pointers are taken by reference because this helper creates the buttons and
        // fills in the members. The first widget is taken by value, so it must exist before the
        // call.
        auto* layout = FormParts::layout<QHBoxLayout>(row, layoutName, 8);
        layout->addWidget(first);
        s1 = iconButton<QPushButton>(row, n1, layout, true);
        s2 = iconButton<QPushButton>(row, n2, layout, true);
        s3 = iconButton<QPushButton>(row, n3, layout, true);
        // The free swatch is checkable like the presets. onRestor checks a preset in each row and
        // paints this one white.
        choose = iconButton<QPushButton>(row, nChoose, layout, true);
        layout->addStretch(1);
        // The widgets went into the row's own layout; here the finished row joins the column, so
        // the order of the swatchRow calls decides which row is on top.
        verticalLayout_10->addWidget(row);
    };
    frmClickColor = FormParts::frame(frmMouseContent, "frmClickColor");
    label_13 = FormParts::label(frmClickColor, "label_13");
    swatchRow(frmClickColor, "layoutClickColor", label_13, btnClick1, btnClick2, btnClick3,
              btnClickChoose, "btnClick1", "btnClick2", "btnClick3", "btnClickChoose");
    frmAreaColor = FormParts::frame(frmMouseContent, "frmAreaColor");
    // Made with named and not with addTo, because the layout it belongs in is created only inside
    // swatchRow, which adds it as the first widget.
    chbIndicate = named<QCheckBox>(frmAreaColor, "chbIndicate");
    swatchRow(frmAreaColor, "layoutAreaColor", chbIndicate, btnArea1, btnArea2, btnArea3,
              btnAreaChoose, "btnArea1", "btnArea2", "btnArea3", "btnAreaChoose");
    verticalLayout_2->addWidget(frmMouseContent);
}

// Places a notice with an icon above the frame that handles the shortcuts themselves. onRestor
// resets the shortcuts through that same frame.
void Ui_OptionDialog::setupHotkeys(QWidget* contents)
{
    gbHotkeys = group(contents, "gbHotkeys");
    verticalLayout_19 = named<QVBoxLayout>(gbHotkeys, "verticalLayout_19");
    frmWarringBg = FormParts::frame(gbHotkeys, "frmWarringBg");
    warningLayout = FormParts::layout<QHBoxLayout>(frmWarringBg, "warningLayout", 8);
    warningLayout->setContentsMargins(8, 6, 8, 6);
    lblWarringIcon = FormParts::label(frmWarringBg, "lblWarringIcon");
    lblWarringIcon->setFixedSize(16, 16);
    // Aligned to the top so that the icon stays beside the first line if the text next to it takes
    // up several.
    warningLayout->addWidget(lblWarringIcon, 0, Qt::AlignTop);
    label_7 = FormParts::label(frmWarringBg, "label_7", true);
    // The text gets all the width the fixed icon leaves over.
    warningLayout->addWidget(label_7, 1);
    verticalLayout_19->addWidget(frmWarringBg);
    frmMASShortcut = named<FrameMASShotcut>(gbHotkeys, "frmMASShortcut");
    verticalLayout_19->addWidget(frmMASShortcut);
}

// Lays out two separate grids, video and screenshots first and audio second, followed by the
// device rows and links. Each grid sizes its label column for itself, so the fields of one need
// not line up with those of the other.
void Ui_OptionDialog::setupOutput(QWidget* contents)
{
    gbOutput = group(contents, "gbOutput");
    verticalLayout_20 = named<QVBoxLayout>(gbOutput, "verticalLayout_20");
    frmVideoSetting = FormParts::frame(gbOutput, "frmVideoSetting");
    gridLayout = named<QGridLayout>(frmVideoSetting, "gridLayout");
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // Only the second column stretches: the fields grow with the dialog while the labels keep
    // their natural width.
    gridLayout->setColumnStretch(1, 1);
    // Rows are numbered by hand, so a label and its field must be given the same number. For
    // example, 2 puts label_22 and cmbImgFormat on one line, and a repeated number would stack two
    // rows on top of each other.
    const auto rowLabel = [this](int row, const char* name) {
        auto* l = FormParts::label(frmVideoSetting, name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridLayout->addWidget(l, row, 0);
        return l;
    };
    const auto folderRow = [this](int row, QLineEdit*& edit, const char* editName, QToolButton*& browse,
                                  const char* browseName, QToolButton*& open, const char* openName) {
        // A grid cell takes one item, so the edit and its two buttons are bundled in a layout of
        // their own. The name is the same for both folder rows and does not tell them apart.
        auto* layout = FormParts::layout<QHBoxLayout>(nullptr, "folderLayout", 6);
        // Shown only, the buttons change it; a long path keeps its last folder in view.
        edit = named<PathLineEdit>(frmVideoSetting, editName);
        // Disabling blocks typing but not code: init and onRestor still set the text, and onSave
        // still reads it from here.
        edit->setEnabled(false);
        layout->addWidget(edit, 1);
        browse = iconButton<QToolButton>(frmVideoSetting, browseName, layout);
        open = iconButton<QToolButton>(frmVideoSetting, openName, layout);
        gridLayout->addLayout(layout, row, 1);
    };
    // The combos come out empty. The format lists are filled by init, and until a list has items
    // its current index is -1.
    const auto comboRow = [this](int row, const char* name) {
        auto* c = named<QComboBox>(frmVideoSetting, name);
        gridLayout->addWidget(c, row, 1);
        return c;
    };
    label_6 = rowLabel(0, "label_6");
    // The members are passed by reference and are unset before this call; nothing may use
    // edtSaveFile or its buttons earlier.
    folderRow(0, edtSaveFile, "edtSaveFile", btnOutputFolderBrowse, "btnOutputFolderBrowse", btnSaveFileOpen,
              "btnSaveFileOpen");
    label_23 = rowLabel(1, "label_23");
    folderRow(1, edtSnapshotFile, "edtSnapshotFile", btnSnapshotBrowse, "btnSnapshotBrowse", btnSnapshotFileOpen,
              "btnSnapshotFileOpen");
    label_22 = rowLabel(2, "label_22");
    cmbImgFormat = comboRow(2, "cmbImgFormat");
    label_5 = rowLabel(3, "label_5");
    cbType = comboRow(3, "cbType");
    label_14 = rowLabel(4, "label_14");
    cbVideoCodec = comboRow(4, "cbVideoCodec");
    label_15 = rowLabel(5, "label_15");
    cbVideoQuality = comboRow(5, "cbVideoQuality");
    label_16 = rowLabel(6, "label_16");
    cbVideoFrameRate = comboRow(6, "cbVideoFrameRate");
    verticalLayout_20->addWidget(frmVideoSetting);
    // Added after the video frame and before the audio frame, so the link sits under the settings
    // it relates to.
    lblSysDisplay = link(gbOutput, "lblSysDisplay", verticalLayout_20);

    frmAudioSettings = FormParts::frame(gbOutput, "frmAudioSettings");
    gridLayout_2 = named<QGridLayout>(frmAudioSettings, "gridLayout_2");
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    gridLayout_2->setColumnStretch(1, 1);
    label = FormParts::label(frmAudioSettings, "label");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout_2->addWidget(label, 0, 0);
    cbAudioFormat = named<QComboBox>(frmAudioSettings, "cbAudioFormat");
    gridLayout_2->addWidget(cbAudioFormat, 0, 1);
    label_2 = FormParts::label(frmAudioSettings, "label_2");
    label_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gridLayout_2->addWidget(label_2, 1, 0);
    cbAudioQuality = named<QComboBox>(frmAudioSettings, "cbAudioQuality");
    gridLayout_2->addWidget(cbAudioQuality, 1, 1);
    // Six blank items hold the places for the quality names written by retranslateUi. They have no
    // data yet, while selectData and dataOf work by data, so it has to be attached before init can
    // find a stored quality.
    cbAudioQuality->addItems({QString(), QString(), QString(), QString(), QString(), QString()});
    // Needs the same number of rows as the audio combo, because one loop in retranslateUi names
    // the items of both.
    cbVideoQuality->addItems({QString(), QString(), QString(), QString(), QString(), QString()});
    verticalLayout_20->addWidget(frmAudioSettings);

    frmDeviceBg = FormParts::frame(gbOutput, "frmDeviceBg");
    auto* deviceLayout = FormParts::layout<QVBoxLayout>(frmDeviceBg, "deviceLayout", 4);
    // A member cannot be captured by its name alone, so the pointer is copied into the lambda. The
    // copy is taken here, which means that frmDeviceBg must already be created.
    const auto deviceRow = [frmDeviceBg = frmDeviceBg, deviceLayout](QFrame*& row, const char* rowName,
                                                                      QLabel*& name, const char* nameName,
                                                                      QLabel*& value, const char* valueName) {
        row = FormParts::frame(frmDeviceBg, rowName);
        auto* l = FormParts::layout<QHBoxLayout>(row, "rowLayout", 8);
        name = FormParts::label(row, nameName);
        l->addWidget(name);
        value = FormParts::label(row, valueName);
        // The value takes the remaining width, so a long device name has more room than its
        // caption.
        l->addWidget(value, 1);
        deviceLayout->addWidget(row);
    };
    // Each call makes a frame with a caption and a value, in the order they are shown: the system
    // sound first, the microphone below it.
    deviceRow(frmSpeakerBg, "frmSpeakerBg", label_12, "label_12", label_17, "label_17");
    deviceRow(frmMirophoneBg, "frmMirophoneBg", label_20, "label_20", label_21, "label_21");
    verticalLayout_20->addWidget(frmDeviceBg);
    lblAboutAudioDriver = link(gbOutput, "lblAboutAudioDriver", verticalLayout_20);
    lblSysSound = link(gbOutput, "lblSysSound", verticalLayout_20);
}

// Collects the update switches, the start option and the choice for closing the main panel in one
// frame inside the group.
void Ui_OptionDialog::setupOthers(QWidget* contents)
{
    gbSystem = group(contents, "gbSystem");
    auto* systemLayout = FormParts::layout<QVBoxLayout>(gbSystem, "systemLayout");
    frmSystemBg = FormParts::frame(gbSystem, "frmSystemBg");
    systemLayout->addWidget(frmSystemBg);
    verticalLayout_4 = FormParts::layout<QVBoxLayout>(frmSystemBg, "verticalLayout_4");
    chbAutoUpdates = addTo<QCheckBox>(verticalLayout_4, frmSystemBg, "chbAutoUpdates");
    chbUpdateOnExit = addTo<QCheckBox>(verticalLayout_4, frmSystemBg, "chbUpdateOnExit");
    chbOnlyMini = addTo<QCheckBox>(verticalLayout_4, frmSystemBg, "chbOnlyMini");
    label_8 = FormParts::label(frmSystemBg, "label_8");
    verticalLayout_4->addWidget(label_8);
    // Both radio buttons must keep the same parent: Qt makes radio buttons with a common parent
    // exclude each other, and onSave depends on this when it reads only rdbExit.
    rdbMinimize = addTo<QRadioButton>(verticalLayout_4, frmSystemBg, "rdbMinimize");
    // Makes sure one of the two is checked even before init loads the stored choice.
    rdbMinimize->setChecked(true);
    rdbExit = addTo<QRadioButton>(verticalLayout_4, frmSystemBg, "rdbExit");
}

// Sets texts only and creates nothing, so it can run again after a change of language. Renaming
// combo items leaves the current rows and any item data as they are.
void Ui_OptionDialog::retranslateUi(QDialog* dialog)
{
    // This class's texts are looked up under the context OptionDialog. The name must match the one
    // in the translation catalogue, otherwise translate returns the source text unchanged.
    const auto tr = [](const char* text) { return QCoreApplication::translate("OptionDialog", text); };
    dialog->setWindowTitle(tr("Preferences"));
    btnRecording->setText(tr("Recording"));
    btnMouse->setText(tr("Mouse"));
    btnHotkeys->setText(tr("Hotkeys"));
    btnOutput->setText(tr("Output"));
    btnSystem->setText(tr("Others"));

    gbRecording->setTitle(tr("Recording"));
    chbCountdown->setText(tr("Show countdown for recording"));
    chbBeep->setText(tr("Beep on start recording"));
    chbShowBoundary->setText(tr("Show recording boundary"));
    chbHideFloatBar->setText(tr("Hide float panel while recording"));
    chbMoveRegion->setText(tr("Follow the mouse during capturing"));
    chbMoveRegion->setToolTip(tr("Long press Ctrl to move the recording area with mouse when recording"));
    chbHideIcon->setText(tr("Hide desktop icons while recording"));
    chbAutoHide->setText(tr("Hide Dock while recording"));
    chbHidePannel->setText(tr("Hide main interface when you take screenshot"));
    chbAutoPerview->setText(tr("Auto open preview window when ending recording"));
    chbFollowTheme->setText(tr("Follow system theme"));
    chbExcludeFloatBar->setText(tr("Exclude the float panel and the status bar when recording"));
    // The texts must stay in this order, because onSave stores the row number. translate reads the
    // source text as UTF-8, so the file has to be saved in that encoding for these literals to
    // come out right.
    cmbRetina->setItemText(0, tr("retina 使用screen 尺寸 录制display大小 ，mac 上显示为SCREEN尺寸; 在其他系统上显示为DISPLAY尺寸"));
    cmbRetina->setItemText(1, tr("screen 使用screen 尺寸 录制screen大小 ，任意系统上显示为SCREEN尺寸"));
    cmbRetina->setItemText(2, tr("display 使用display 尺寸 录制display大小 ，任意系统上显示为display尺寸"));
    chbRetinaMode->setText(tr("Use retina screen recording mode"));
    btnRetinaHelp->setText(tr("?"));

    gbMouse->setTitle(tr("Mouse"));
    chbCursor->setText(tr("Record mouse cursor"));
    btnCursor->setToolTip(tr("Options"));
    label_3->setText(tr("Mouse click effect:"));
    btnMouseNone->setToolTip(tr("None"));
    btnMouseClick->setToolTip(tr("Show click status"));
    btnMouseFlash->setToolTip(tr("Blink"));
    label_13->setText(tr("Blink color:"));
    chbIndicate->setText(tr("Highlight mouse area:"));

    gbHotkeys->setTitle(tr("Hotkeys"));
    label_7->setText(tr("You can select hotkeys, then enter the hotkeys on keyboard, and we'll save them automatically."));

    gbOutput->setTitle(tr("Output"));
    label_6->setText(tr("Location of output files:"));
    btnOutputFolderBrowse->setToolTip(tr("Open browser"));
    btnSaveFileOpen->setToolTip(tr("Open folder"));
    label_23->setText(tr("Location of screenshot files:"));
    btnSnapshotBrowse->setToolTip(tr("Open browser"));
    btnSnapshotFileOpen->setToolTip(tr("Open folder"));
    label_22->setText(tr("Screenshot format:"));
    label_5->setText(tr("Video format:"));
    label_14->setText(tr("Video codec:"));
    label_15->setText(tr("Video quality:"));
    label_16->setText(tr("Frame rate:"));
    // The underline is styling inside the translated text, so a translation has to keep the span
    // for the label to look like a link.
    lblSysDisplay->setText(tr("<span style=\" text-decoration: underline;\">Open the Display dialog</span>"));
    label->setText(tr("Audio format:"));
    label_2->setText(tr("Audio quality:"));
    const char* qualities[] = {"Lowest", "Low", "Middle", "High", "Highest", "Lossless"};
    // The count of 6 has to agree with the array above and with the blank items added in
    // setupOutput. Both combos get the same name at the same row; for example, row 2 becomes
    // Middle in each.
    for (int i = 0; i < 6; ++i) {
        cbVideoQuality->setItemText(i, tr(qualities[i]));
        cbAudioQuality->setItemText(i, tr(qualities[i]));
    }
    label_12->setText(tr("System sound:"));
    // A first text for the device value; the label is a member, so other code can replace it.
    // Running this function again puts Default back.
    label_17->setText(tr("Default"));
    label_20->setText(tr("Microphone:"));
    label_21->setText(tr("Default"));
    lblAboutAudioDriver->setText(tr("<html><head/><body><p><span style=\" text-decoration: underline;\">About Audio Plug-in</span></p></body></html>"));
    lblSysSound->setText(tr("<span style=\" text-decoration: underline;\">Open the Sound dialog</span>"));

    gbSystem->setTitle(tr("Others"));
    chbAutoUpdates->setText(tr("Automatically check for updates"));
    chbUpdateOnExit->setText(tr("Update automatically while exiting program"));
    chbOnlyMini->setText(tr("Only show mini interface when starting program"));
    label_8->setText(tr("When closing main panel:"));
    rdbMinimize->setText(tr("Minimize to system tray"));
    rdbExit->setText(tr("Exit program"));

    btnRestor->setText(tr("Restore to Default"));
    btnOK->setText(tr("OK"));
    btnOK->setToolTip(tr("OK"));
    btnCancel->setText(tr("Cancel"));
    btnCancel->setToolTip(tr("Cancel"));
}
