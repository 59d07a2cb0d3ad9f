/*
 * Guides the user through granting a macOS privacy permission. setshowGuide() stores the kind and
 * picks the page, then setKindTexts() writes the wording and adjustLanuage() arranges the rows for
 * the reading direction and loads the pictures. The picture folder comes from tipImage, which the
 * style sheet sets during polishing, so the constructor polishes the dialog before any picture is
 * needed. A language change repeats the text and picture steps with the stored kind. Clicks on the
 * two links arrive in eventFilter(), which opens the system settings or restarts the program.
 */
#include "capture/dlgsetpermissions.h"

#include "app/relaunch.h"
#include "core/utils.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "mainwindow/mainwindowbase.h"
#include "widgets/formparts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kModule = "DlgSetPermissions";

QLabel* makeTopLeftLabel(QWidget* parent, const char* name)
{
    QLabel* label = FormParts::label(parent, name, false);
    // Aligned to the top so that a number stays level with the first line of the text beside it,
    // however tall the row grows.
    label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A frame holding one step number, top-aligned.
QFrame* makeNumberFrame(QWidget* parent, const char* frameName, const char* layoutName, const char* labelName,
                        QVBoxLayout*& layout, QLabel*& label)
{
    QFrame* frame = FormParts::frame(parent, frameName);
    // layout and label are references to the caller's members, so the same helper fills the left
    // and the right number of both rows.
    layout = FormParts::layout<QVBoxLayout>(frame, layoutName, 0);
    label = makeTopLeftLabel(frame, labelName);
    layout->addWidget(label);
    // As narrow as its number: the row's room goes to the texts.
    frame->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return frame;
}

// The texts of a step take the room the number and the picture leave.
void makeTextColumn(QFrame* frame)
{
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

bool isMirroredLanguage(const QString& lang)
{
    // Compares the whole string, so the language has to come as the bare two-letter code.
    return lang == QLatin1String("ar") || lang == QLatin1String("ur");
}

// The pictures of one kind: the step-1 row, the step-2 row and the system's
// own prompt (none for screen recording and accessibility).
struct GuidePictures {
    // These are the beginnings of file names; adjustLanuage() adds the language and the ending, so
    // "skin_cam1_" becomes for example "skin_cam1_en.png".
    const char* step1;
    const char* step2;
    const char* prompt;
};

GuidePictures picturesOf(Privacy_Setting kind)
{
    switch (kind) {
    case Privacy_Camera:
        return {"skin_screen_", "skin_cam1_", "skin_cam_"};
    case Privacy_ScreenCapture:
        return {"skin_screen_", "skin_screen1_", nullptr};
    case Privacy_Accessibility:
        return {"skin_accessibility_", "skin_accessibility1_", nullptr};
    case Privacy_Microphone:
        // Leaves the switch for the return below, which also serves a value outside the enum, so
        // there is a result on every path.
        break;
    }
    return {"skin_screen_", "skin_mic1_", "skin_mic_"};
}

void showPicture(QLabel* label, const QString& path)
{
    // An empty path sets an empty pixmap, which removes the picture of an earlier call.
    label->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
    // The picture is stretched to the label, so the label's size and not the file's decides how
    // large it appears.
    label->setScaledContents(true);
    label->show();
}

} // namespace

void Ui_DlgSetPermissions::setupUi(QDialog* dialog)
{
    // A name given before setupUi() is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("DlgSetPermissions"));
    dialog->resize(606, 385);
    verticalLayout = FormParts::layout<QVBoxLayout>(dialog, "verticalLayout", 0);

    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout_2 = FormParts::layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);

    frmTittle = FormParts::frame(ovDialogExClient, "frmTittle");
    horizontalLayout = FormParts::layout<QHBoxLayout>(frmTittle, "horizontalLayout", 0);
    // The title text has an icon label on either side; adjustLanuage() shows one of the two,
    // depending on the reading direction.
    lblTittleIcon = FormParts::label(frmTittle, "lblTittleIcon", false);
    lblTittleTips = FormParts::label(frmTittle, "lblTittleTips", true);
    lblTittleIcon_R = FormParts::label(frmTittle, "lblTittleIcon_R", false);
    horizontalLayout->addWidget(lblTittleIcon);
    horizontalLayout->addWidget(lblTittleTips);
    horizontalLayout->addWidget(lblTittleIcon_R);
    verticalLayout_2->addWidget(frmTittle);

    stackedWidget = new QStackedWidget(ovDialogExClient);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // The steps page: two rows, each "picture, number, texts, number, picture";
    // the language decides which picture and number of a row show.
    page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    verticalLayout_3 = FormParts::layout<QVBoxLayout>(page, "verticalLayout_3", 0);

    frmSystem = FormParts::frame(page, "frmSystem");
    horizontalLayout_2 = FormParts::layout<QHBoxLayout>(frmSystem, "horizontalLayout_2", 0);
    lblSysPic1 = makeTopLeftLabel(frmSystem, "lblSysPic1");
    // With an alignment the layout leaves the picture at its own height at the top; without it the
    // label would fill the row and its scaled picture would stretch along.
    horizontalLayout_2->addWidget(lblSysPic1, 0, Qt::AlignTop);
    frmIcon1 = makeNumberFrame(frmSystem, "frmIcon1", "verticalLayout_8", "lblIcon1", verticalLayout_8, lblIcon1);
    horizontalLayout_2->addWidget(frmIcon1);
    frmSysText = FormParts::frame(frmSystem, "frmSysText");
    verticalLayout_4 = FormParts::layout<QVBoxLayout>(frmSysText, "verticalLayout_4", 0);
    lblText1 = FormParts::label(frmSysText, "lblText1", true);
    lblText2 = FormParts::label(frmSysText, "lblText2", true);
    verticalLayout_4->addWidget(lblText1);
    verticalLayout_4->addWidget(lblText2);
    // The spacers under the step texts only push the texts up: a height of
    // their own would count in the row's height for its width, and take the
    // room the texts need at this dialog's size.
    verticalSpacer = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_4->addItem(verticalSpacer);
    makeTextColumn(frmSysText);
    horizontalLayout_2->addWidget(frmSysText);
    frmIcon1_R = makeNumberFrame(frmSystem, "frmIcon1_R", "verticalLayout_11", "lblIcon1_R", verticalLayout_11,
                                 lblIcon1_R);
    horizontalLayout_2->addWidget(frmIcon1_R);
    lblSysPic1_R = makeTopLeftLabel(frmSystem, "lblSysPic1_R");
    horizontalLayout_2->addWidget(lblSysPic1_R, 0, Qt::AlignTop);
    verticalLayout_3->addWidget(frmSystem);

    frmSystem3 = FormParts::frame(page, "frmSystem3");
    horizontalLayout_3 = FormParts::layout<QHBoxLayout>(frmSystem3, "horizontalLayout_3", 0);
    lblSysPic2 = makeTopLeftLabel(frmSystem3, "lblSysPic2");
    horizontalLayout_3->addWidget(lblSysPic2, 0, Qt::AlignTop);
    frmIcon2 = makeNumberFrame(frmSystem3, "frmIcon2", "verticalLayout_9", "lblIcon2", verticalLayout_9, lblIcon2);
    horizontalLayout_3->addWidget(frmIcon2);
    frmAppText = FormParts::frame(frmSystem3, "frmAppText");
    verticalLayout_5 = FormParts::layout<QVBoxLayout>(frmAppText, "verticalLayout_5", 0);
    lblText3 = FormParts::label(frmAppText, "lblText3", true);
    lblText4 = FormParts::label(frmAppText, "lblText4", true);
    // Both links belong to the step-2 row, so they remain when a repeated request hides the step-1
    // row.
    lblUrlReStart = FormParts::label(frmAppText, "lblUrlReStart", true);
    lblUrlOpenSet = FormParts::label(frmAppText, "lblUrlOpenSet", true);
    for (QLabel* l : {lblText3, lblText4, lblUrlReStart, lblUrlOpenSet})
        verticalLayout_5->addWidget(l);
    verticalSpacer_2 = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_5->addItem(verticalSpacer_2);
    makeTextColumn(frmAppText);
    horizontalLayout_3->addWidget(frmAppText);
    frmIcon2_R = makeNumberFrame(frmSystem3, "frmIcon2_R", "verticalLayout_10", "lblIcon2_R", verticalLayout_10,
                                 lblIcon2_R);
    horizontalLayout_3->addWidget(frmIcon2_R);
    lblSysPic2_R = makeTopLeftLabel(frmSystem3, "lblSysPic2_R");
    horizontalLayout_3->addWidget(lblSysPic2_R, 0, Qt::AlignTop);
    verticalLayout_3->addWidget(frmSystem3);

    // This spacer takes the height left under both rows, so that they stay together at the top,
    // also when the first one is hidden.
    verticalSpacer_3 = new QSpacerItem(20, 66, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_3->addItem(verticalSpacer_3);
    // The page was created without a parent; the stacked widget owns it from here on. Added first,
    // it has index 0, which the end of this function selects.
    stackedWidget->addWidget(page);

    // The system-prompt page: the system's own question, and OK.
    page_2 = new QWidget();
    page_2->setObjectName(QStringLiteral("page_2"));
    verticalLayout_6 = FormParts::layout<QVBoxLayout>(page_2, "verticalLayout_6", 0);
    frmSystem2 = FormParts::frame(page_2, "frmSystem2");
    verticalLayout_7 = FormParts::layout<QVBoxLayout>(frmSystem2, "verticalLayout_7", 0);
    lblText5 = FormParts::label(frmSystem2, "lblText5", true);
    lblText6 = FormParts::label(frmSystem2, "lblText6", true);
    lblSysPic3 = FormParts::label(frmSystem2, "lblSysPic3", false);
    verticalLayout_7->addWidget(lblText5);
    verticalLayout_7->addWidget(lblText6);
    verticalLayout_7->addWidget(lblSysPic3, 0, Qt::AlignHCenter);
    verticalSpacer_4 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_7->addItem(verticalSpacer_4);
    verticalLayout_6->addWidget(frmSystem2);
    frmFinish = FormParts::frame(page_2, "frmFinish");
    horizontalLayout_4 = FormParts::layout<QHBoxLayout>(frmFinish, "horizontalLayout_4", 0);
    // This spacer and the one after the button expand alike, which keeps the button in the middle
    // at any width.
    horizontalSpacer = new QSpacerItem(274, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer);
    btnFinish = new QToolButton(frmFinish);
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    horizontalLayout_4->addWidget(btnFinish);
    horizontalSpacer_2 = new QSpacerItem(273, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer_2);
    verticalLayout_6->addWidget(frmFinish);
    stackedWidget->addWidget(page_2);

    verticalLayout_2->addWidget(stackedWidget);
    verticalLayout->addWidget(ovDialogExClient);

    // Step numbers are not translated.
    lblIcon1->setText(QStringLiteral("1."));
    lblIcon1_R->setText(QStringLiteral(".1"));
    lblIcon2->setText(QStringLiteral("2."));
    lblIcon2_R->setText(QStringLiteral(".2"));

    // Comes after both pages are built, because retranslateUi() writes to labels and the button of
    // each.
    retranslateUi(dialog);
    stackedWidget->setCurrentIndex(0);
}

void Ui_DlgSetPermissions::retranslateUi(QDialog* dialog)
{
    // This class is no QObject and has no tr() of its own. The context must equal the dialog's
    // class name, so that these texts and those from the dialog's tr() are found under one
    // context.
    auto tr = [](const char* text) { return QCoreApplication::translate("DlgSetPermissions", text); };
    // The texts emptied in this function depend on the kind or are not used; setKindTexts() has to
    // run afterwards to fill in the title tips, the step-2 texts, the links and the prompt text.
    dialog->setWindowTitle(QString());
    lblTittleIcon->setText(QString());
    lblTittleTips->setText(QString());
    lblTittleIcon_R->setText(QString());
    // Setting a text, even an empty one, drops the pixmap of a QLabel. After this function the
    // guide pictures are gone until adjustLanuage() loads them again.
    lblSysPic1->setText(QString());
    lblText1->setText(tr("In the pop-up Screen Recording window, click \"Open System Preferences\" button."));
    lblText2->setText(tr("If you didn't see the prompt window of the program, may be other programs are also "
                         "applying for permissions. The system will prompt in sequence. Please handle prompts "
                         "in turn until you see our authorization prompt window."));
    lblSysPic1_R->setText(QString());
    lblSysPic2->setText(QString());
    lblText3->setText(QString());
    lblText4->setText(QString());
    lblUrlReStart->setText(QString());
    lblUrlOpenSet->setText(QString());
    lblSysPic2_R->setText(QString());
    lblText5->setText(QString());
    lblText6->setText(tr("Tip: If you didn't see the prompt window of the program, may be other programs are "
                         "also applying for permissions. The system will prompt in sequence. Please handle "
                         "prompts in turn until you see our authorization prompt window."));
    lblSysPic3->setText(QString());
    btnFinish->setText(tr("OK"));
}

DlgSetPermissions::DlgSetPermissions(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_DlgSetPermissions)
{
    ui->setupUi(this);
    // Gives the kind a valid value before setshowGuide() is called, since a language change
    // already reads it.
    m_kind = Privacy_Camera;
    ensurePolished();   // the skin's style sheet sets tipImage
    setWindowFlags(windowFlags());
    // Has to follow setupUi(), whose call of retranslateUi() empties the title.
    setWindowTitle(OvProductInfo::instance()->productName(QString()));
    // OK ends the dialog with Rejected, while the restart link ends it with Accepted, so the
    // result tells the two apart.
    connect(ui->btnFinish, &QToolButton::clicked, this, &QDialog::reject);
    for (QLabel* link : {ui->lblUrlReStart, ui->lblUrlOpenSet}) {
        // The links carry only the dummy target "..", so Qt must not open it; the event filter
        // acts on the click instead.
        link->setOpenExternalLinks(false);
        link->installEventFilter(this);
    }
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
}

DlgSetPermissions::~DlgSetPermissions()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it in
    // the base class destructor.
    delete ui;
}

void DlgSetPermissions::setMainWindow(MainWindowBase* mainWindow)
{
    m_pMainWindow = mainWindow;
}

void DlgSetPermissions::setTipImage(const QString& path)
{
    // Only stores the path. Pictures already on display change at the next adjustLanuage().
    if (m_strTipImage != path)
        m_strTipImage = path;
}

void DlgSetPermissions::setshowGuide(Privacy_Setting kind, bool firstRequest)
{
    // Stored for later as well: the settings link and a language change both work from this value.
    // Nothing in this method shows the step-1 row again once it is hidden, so each request needs a
    // dialog of its own.
    m_kind = kind;
    if (!firstRequest) {
        // Asked before: only the settings step is left, without its number.
        ui->frmSystem->hide();
        ui->frmIcon2->hide();
        ui->frmIcon2_R->hide();
        ui->stackedWidget->setCurrentWidget(ui->page);
    } else if (kind == Privacy_ScreenCapture || kind == Privacy_Accessibility) {
        // These two kinds have no prompt picture, so their first request shows both steps; camera
        // and microphone go to the prompt page.
        ui->stackedWidget->setCurrentWidget(ui->page);
    } else {
        ui->stackedWidget->setCurrentWidget(ui->page_2);
    }
    // Both calls come after the rows are hidden, because adjustLanuage() looks at the step-1 row
    // to decide whether step 2 carries a number.
    setKindTexts();
    adjustLanuage();
}

void DlgSetPermissions::setKindTexts()
{
    QString tips;
    // pane is the section name quoted in the step-2 text, prompt the word used in the sentence
    // about the system's pop-up. They are translated separately, as "Camera" and "camera".
    QString pane;
    QString prompt;
    switch (m_kind) {
    case Privacy_Camera:
        tips = tr("Camera permissions are required for Webcam recording. Please follow the instructions below to "
                  "grant access to camera.");
        pane = tr("Camera");
        prompt = tr("camera");
        break;
    case Privacy_ScreenCapture:
        tips = tr("Screen permissions are required for screen recording and screenshot. Please follow the "
                  "instructions below to grant access to screen.");
        pane = tr("Screen Recording");
        prompt = tr("screen");
        break;
    case Privacy_Accessibility:
        tips = tr("Accessibility permissions are required for screen recording with the mouse. Please follow the "
                  "instructions below to grant Accessibility.");
        // pane stays empty here, because the accessibility wording below names its section itself.
        prompt = tr("accessibility");
        break;
    // Shares the default branch, so an unexpected value gets the microphone wording, matching the
    // microphone pictures that picturesOf() returns for it.
    case Privacy_Microphone:
    default:
        tips = tr("Microphone permissions are required for recording. Please follow the instructions below to "
                  "grant access to microphone.");
        pane = tr("Microphone");
        prompt = tr("microphone");
        break;
    }
    ui->lblTittleTips->setText(tips);

    if (m_kind == Privacy_Accessibility) {
        // The accessibility wording speaks of no restart, so the restart link goes too. The
        // setText() further down does not bring a hidden label back.
        ui->lblUrlReStart->hide();
        ui->lblText3->setText(tr("In Security & Privacy preferences, switch to \"Accessibility\" and check our "
                                 "program for authorization."));
        ui->lblText4->setText(tr("If you didn't see our program in the list, please switch to other settings and "
                                 "switch back to refresh the interface. Then our program will show up in the list."));
    } else {
        // The section name goes in after translation, so one catalogue entry serves three kinds;
        // for the camera the text reads: switch to the "Camera".
        ui->lblText3->setText(tr("In Security & Privacy preferences, switch to the \"%1\" and check our program for "
                                 "authorization. Then the system will prompt to restart the program. Please click "
                                 "Quit Now button to restart program permissions.")
                                  .arg(pane));
        // The sentence stops at a comma and runs on into the restart link in the next label, so
        // the two translations must fit together. The markup in it makes the label show rich text.
        ui->lblText4->setText(tr("If you didn't see our program in the list, please switch to other settings and "
                                 "switch back to refresh the interface. Then our program will show up in the "
                                 "list.<br/>If you click on the &quot;Later&quot; button or no prompt windows shows "
                                 "up,"));
    }
    // Written for each kind, although only the prompt page shows it. The camera kind gives "In the
    // pop-up camera prompt window".
    ui->lblText5->setText(tr("In the pop-up %1 prompt window, click the \"OK\" button to grant access.").arg(prompt));
    ui->lblUrlReStart->setText(tr("<a href=\"..\">You can click here to complete the program restart permissions</a>"));
    ui->lblUrlOpenSet->setText(tr("<a href=\"..\">Open Security & Privacy window again</a>"));
}

void DlgSetPermissions::adjustLanuage()
{
    QString lang = OvResourceMgr::currentLanguage();
    // Taken before lang may fall back to "en" below, so the layout follows the chosen language
    // even when only English pictures exist.
    const bool mirrored = isMirroredLanguage(lang);
    // Right to left: pictures on the left, numbers ".1" and ".2" on the right;
    // otherwise numbers "1." and "2." on the left, pictures on the right. The
    // step-2 number only shows with the step-1 row (a first request).
    const bool numbered = !ui->frmSystem->isHidden();
    // The test above uses isHidden(), which reports an explicit hide(). isVisible() would be false
    // for every row until the dialog itself is on screen, and the step-2 number would be lost.
    ui->frmIcon1->setVisible(!mirrored);
    ui->frmIcon2->setVisible(!mirrored && numbered);
    ui->lblTittleIcon->setVisible(!mirrored);
    ui->frmIcon1_R->setVisible(mirrored);
    ui->frmIcon2_R->setVisible(mirrored && numbered);
    ui->lblTittleIcon_R->setVisible(mirrored);
    // For each row the picture sits on the side opposite its number, so these conditions are the
    // reverse of those for the numbers.
    ui->lblSysPic1->setVisible(mirrored);
    ui->lblSysPic2->setVisible(mirrored);
    ui->lblSysPic1_R->setVisible(!mirrored);
    ui->lblSysPic2_R->setVisible(!mirrored);

    // No brand keeps its pictures under a name of its own.
    const QString folder = QFileInfo(m_strTipImage).path();
    const QString sep = QStringLiteral("/");
    // One file stands for the whole set: if skin_screen_ is missing in this language, the pictures
    // of each kind come from the English set. Without skin_screen_fr.png, "fr" becomes "en".
    if (!QFile::exists(folder + sep + QStringLiteral("skin_screen_") + lang + QStringLiteral(".png")))
        lang = QStringLiteral("en");
    const QString tail = lang + (qApp->devicePixelRatio() > 1.0 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));

    const GuidePictures names = picturesOf(m_kind);
    const QString step1 = folder + sep + QLatin1String(names.step1) + tail;
    const QString step2 = folder + sep + QLatin1String(names.step2) + tail;
    // Kinds without a prompt picture get an empty path, which showPicture() turns into an empty
    // pixmap.
    const QString prompt = names.prompt ? folder + sep + QLatin1String(names.prompt) + tail : QString();

    // Loaded here only for its size in the log, where 0*0 tells that the file is missing or
    // unreadable; showPicture() loads it on its own.
    const QPixmap step2Picture(step2);
    Log(kModule, 1, "image filepath: %s,  size = %d*%d", qUtf8Printable(step2), step2Picture.width(),
        step2Picture.height());

    // showPicture() also shows the label it fills, so the side chosen here must agree with the
    // visibility set above, or a row would have pictures on both sides.
    showPicture(mirrored ? ui->lblSysPic1 : ui->lblSysPic1_R, step1);
    showPicture(mirrored ? ui->lblSysPic2 : ui->lblSysPic2_R, step2);
    showPicture(ui->lblSysPic3, prompt);
}

bool DlgSetPermissions::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events of the label, not of the link text, so a release anywhere on the
    // label counts, with any mouse button.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui->lblUrlOpenSet)
            OSServiceUtils::openSetting(m_kind);
        else if (watched == ui->lblUrlReStart)
            restartApplication();
    }
    // A handled click is passed on as well, and the base class decides whether the label still
    // receives it.
    return OvDialogBase::eventFilter(watched, event);
}

// Some permissions reach only a restarted process. The restart itself waits
// until this instance has shut down and released its single-instance guard,
// or the new process would find it still running and quit.
void DlgSetPermissions::restartApplication()
{
    // Closes the guide first, which ends its own event loop if it was opened with exec().
    accept();
    OvSettings::instance()->setApplicationParam(QStringLiteral("restart"), true);
    // exit() only tells the event loop to leave and then returns, so the request below is still
    // made before the shutdown runs.
    QCoreApplication::exit(0);
    Relaunch::request();
}

void DlgSetPermissions::closeEvent(QCloseEvent* event)
{
    OvDialogBase::closeEvent(event);
}

void DlgSetPermissions::showEvent(QShowEvent* event)
{
    OvDialogBase::showEvent(event);
    // Without a main window the dialog stays where the base class put it.
    if (!m_pMainWindow)
        return;
    // Read at each showing, so the dialog follows a main window that has moved since.
    const QRect main = m_pMainWindow->geometry();
    // Centres this dialog on the main window: with left 100, right 899 and a dialog 606 wide, 499
    // - 303 gives x = 196. A dialog wider than the main window sticks out evenly on both sides.
    const int x = (main.left() + main.right()) / 2 - width() / 2;
    const int y = (main.top() + main.bottom()) / 2 - height() / 2;
    move(x, y);
}

void DlgSetPermissions::changeEvent(QEvent* event)
{
    OvDialogBase::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui) {
        // Must be the first of these calls, since it empties the title, the kind's texts and the
        // pictures that the following three put back. The page and the hidden rows are left as
        // setshowGuide() set them.
        ui->retranslateUi(this);
        setWindowTitle(OvProductInfo::instance()->productName(QString()));
        setKindTexts();
        adjustLanuage();
    }
}
