/*
 * Builds and runs the dialog that shows whether the virtual audio plug-in works and lets the user
 * install or remove it. Both actions run a script through OSServiceUtils::UserExecute, which
 * blocks the main thread, and then start a single-shot timer that looks at the plug-in again. An
 * install that fails at once skips that wait. What the user sees is decided by asking
 * DeviceManager about the plug-in, not by the script's status alone. The three stacked pages share
 * one bottom row of buttons, so each step must leave that row fitting its state.
 */
#include "capture/audiodrivermanager.h"

#include "capture/devicemanager.h"
#include "core/osserviceutils.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "widgets/formparts.h"
#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kModule = "AudioDriverManager";

// Install and uninstall flags of OSServiceUtils::UserExecute.
constexpr int kInstall = 1;
constexpr int kUninstall = 0;
// The runner's status for "the script ended with exit code 1" (or the password
// prompt was dismissed): it failed at once, so waiting would show nothing new.
constexpr int kStatusFailedAtOnce = 256;

// Asks DeviceManager anew on each call and keeps no result here, since the answer can change while
// a script runs or during the wait after it.
bool pluginWorks()
{
    return DeviceManager::instance()->checkVirtualAudioDriver();
}

} // namespace

// Builds the widgets from the outside in: a client frame holding a content frame (image on the
// left, page stack on the right) above a bottom row. The pages go into the stack in the order
// warning, checking, error, so their indexes are 0, 1 and 2.
void Ui_AudioDriverManager::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("AudioDriverManager"));
    dialog->resize(489, 150);
    verticalLayout = FormParts::layout<QVBoxLayout>(dialog, "verticalLayout");

    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout_2 = FormParts::layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2");

    frmContent = FormParts::frame(ovDialogExClient, "frmContent");
    horizontalLayout = FormParts::layout<QHBoxLayout>(frmContent, "horizontalLayout");

    frmLeft = FormParts::frame(frmContent, "frmLeft");
    verticalLayout_3 = FormParts::layout<QVBoxLayout>(frmLeft, "verticalLayout_3");
    lblImage = FormParts::label(frmLeft, "lblImage");
    verticalLayout_3->addWidget(lblImage);
    // Takes up the spare height, so the image stays at the top when the dialog grows.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_3->addItem(verticalSpacer);
    horizontalLayout->addWidget(frmLeft);

    frmRight = FormParts::frame(frmContent, "frmRight");
    verticalLayout_4 = FormParts::layout<QVBoxLayout>(frmRight, "verticalLayout_4");
    stackedWidget = new QStackedWidget(frmRight);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // Made without a parent: adding it to the stack below gives it one, and the stack then owns
    // it. The other two pages work the same way.
    pageWarning = new QWidget();
    pageWarning->setObjectName(QStringLiteral("pageWarning"));
    verticalLayout_5 = FormParts::layout<QVBoxLayout>(pageWarning, "verticalLayout_5");
    lbl1 = FormParts::label(pageWarning, "lbl1", true);
    lbl2 = FormParts::label(pageWarning, "lbl2", true);
    lbl3 = FormParts::label(pageWarning, "lbl3", true);
    lbl4 = FormParts::label(pageWarning, "lbl4", true);
    for (QLabel* l : {lbl1, lbl2, lbl3, lbl4})
        verticalLayout_5->addWidget(l);
    verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_5->addItem(verticalSpacer_2);
    stackedWidget->addWidget(pageWarning);

    pageChecking = new QWidget();
    pageChecking->setObjectName(QStringLiteral("pageChecking"));
    verticalLayout_6 = FormParts::layout<QVBoxLayout>(pageChecking, "verticalLayout_6");
    lbl5 = FormParts::label(pageChecking, "lbl5");
    verticalLayout_6->addWidget(lbl5);
    frm1 = FormParts::frame(pageChecking, "frm1");
    horizontalLayout_2 = FormParts::layout<QHBoxLayout>(frm1, "horizontalLayout_2");
    lbl7 = FormParts::label(frm1, "lbl7");
    lblName = FormParts::label(frm1, "lblName");
    horizontalLayout_2->addWidget(lbl7);
    horizontalLayout_2->addWidget(lblName);
    verticalLayout_6->addWidget(frm1);
    frm2 = FormParts::frame(pageChecking, "frm2");
    horizontalLayout_3 = FormParts::layout<QHBoxLayout>(frm2, "horizontalLayout_3");
    lbl6 = FormParts::label(frm2, "lbl6");
    lblStatus = FormParts::label(frm2, "lblStatus");
    horizontalLayout_3->addWidget(lbl6);
    horizontalLayout_3->addWidget(lblStatus);
    verticalLayout_6->addWidget(frm2);
    frmWarning = FormParts::frame(pageChecking, "frmWarning");
    frmWarning->setMaximumHeight(110);
    verticalLayout_7 = FormParts::layout<QVBoxLayout>(frmWarning, "verticalLayout_7");
    lblWarning = FormParts::label(frmWarning, "lblWarning", true);
    verticalLayout_7->addWidget(lblWarning);
    verticalLayout_6->addWidget(frmWarning);
    verticalSpacer_3 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_6->addItem(verticalSpacer_3);
    stackedWidget->addWidget(pageChecking);

    pageError = new QWidget();
    pageError->setObjectName(QStringLiteral("pageError"));
    verticalLayout_8 = FormParts::layout<QVBoxLayout>(pageError, "verticalLayout_8");
    lbl8 = FormParts::label(pageError, "lbl8", true);
    verticalLayout_8->addWidget(lbl8);
    verticalSpacer_4 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_8->addItem(verticalSpacer_4);
    stackedWidget->addWidget(pageError);

    verticalLayout_4->addWidget(stackedWidget);
    horizontalLayout->addWidget(frmRight);
    verticalLayout_2->addWidget(frmContent);

    frmBottom = FormParts::frame(ovDialogExClient, "frmBottom");
    horizontalLayout_4 = FormParts::layout<QHBoxLayout>(frmBottom, "horizontalLayout_4");
    // Takes up the spare width on the left, which keeps the buttons and the uninstall label at the
    // right edge.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer);
    btnInstall = new QPushButton(frmBottom);
    btnInstall->setObjectName(QStringLiteral("btnInstall"));
    horizontalLayout_4->addWidget(btnInstall);
    lblUninstall = FormParts::label(frmBottom, "lblUninstall");
    horizontalLayout_4->addWidget(lblUninstall);
    btnCancel = new QPushButton(frmBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    horizontalLayout_4->addWidget(btnCancel);
    verticalLayout_2->addWidget(frmBottom);

    verticalLayout->addWidget(ovDialogExClient);

    // Comes after all the widgets are made, because it writes to labels and buttons on every page
    // and in the bottom row.
    retranslateUi(dialog);
    // Index 0 is the warning page; the dialog's constructor chooses again according to its mode.
    stackedWidget->setCurrentIndex(0);
}

// Sets the starting texts only. Calling it again on a live dialog would undo what was set since:
// the product name in the title, the status, the failure text, and "OK" or "Re-Install" on the
// buttons.
void Ui_AudioDriverManager::retranslateUi(QDialog* dialog)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("AudioDriverManager", text); };
    dialog->setWindowTitle(tr("AudioDriverManager"));
    lbl1->setText(tr("Your audio plug-in is detected as abnormal."));
    lbl2->setText(tr("1. Click the \"Install\" button to install the audio plug-in."));
    lbl3->setText(tr("2. If you don't need to record sound, you can click the \"Cancel\" button."));
    lbl4->setText(tr("Please wait patiently for the installation. You need to enter the password to install."));
    lbl5->setText(tr("Recording system sounds relies on an audio plug-in"));
    lbl7->setText(tr("Audio Plug-in Name:"));
    lbl6->setText(tr("Audio Plug-in Status:"));
    lblStatus->setText(tr("Install..."));
    lblWarning->setText(tr("Warning: You cannot record loudspeaker sound after uninstalling plug-in."));
    // An empty paragraph that the dialog's constructor replaces with the failure text.
    lbl8->setText(tr("<html><head/><body><p><br/></p></body></html>"));
    btnInstall->setToolTip(tr("Install"));
    btnInstall->setText(tr("Install"));
    // Underlined to look like a link, but it carries no link target: the dialog's event filter
    // reacts to the mouse instead.
    lblUninstall->setText(tr("<html><head/><body><p><span style=\" text-decoration: underline;\">Uninstall</span></p></body></html>"));
    btnCancel->setText(tr("Cancel"));
}

// A mode other than 0 opens on the status page with the closing button reading "OK"; mode 0 opens
// on the warning page, where it stays "Cancel". The plug-in is checked in both cases, because the
// bottom row is seen from either page.
AudioDriverManager::AudioDriverManager(QWidget* parent, int mode)
    : OvDialogBase(parent)
    , ui(new Ui_AudioDriverManager)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & Qt::WindowCloseButtonHint);
    setWindowTitle(OvProductInfo::instance()->productName(QString()));
    m_strCommandDir = Utils::getRecorderTmpRoot();
    ui->lblName->setText(Utils::getAudioDriverName());
    ui->lbl8->setText(tr("Installation failed! Try to reinstall the audio plug-in."));

    // Owned by the dialog, so a re-check still pending dies with it when the
    // user closes the dialog early.
    m_pInstallTimer = new QTimer(this);
    // One look per script run: starting the timer again while it waits begins the wait anew
    // instead of adding a second look.
    m_pInstallTimer->setSingleShot(true);
    m_pInstallTimer->setTimerType(Qt::CoarseTimer);
    m_pInstallTimer->setInterval(kInstallRecheckMs);
    connect(m_pInstallTimer, &QTimer::timeout, this, &AudioDriverManager::recheckAfterInstall);
    m_pUninstallTimer = new QTimer(this);
    m_pUninstallTimer->setSingleShot(true);
    m_pUninstallTimer->setTimerType(Qt::CoarseTimer);
    m_pUninstallTimer->setInterval(kUninstallRecheckMs);
    connect(m_pUninstallTimer, &QTimer::timeout, this, &AudioDriverManager::checkStatus);

    checkStatus();
    connect(ui->btnInstall, &QPushButton::clicked, this, &AudioDriverManager::installAudioDriver);
    // A QLabel has no clicked signal, so its mouse events are watched through eventFilter.
    ui->lblUninstall->installEventFilter(this);
    // Ends the dialog as accepted whether the button reads "Cancel" or "OK", so the dialog's
    // result does not tell a caller if the plug-in was installed.
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::accept);

    if (mode != 0) {
        ui->stackedWidget->setCurrentWidget(ui->pageChecking);
        ui->btnCancel->setText(tr("OK"));
    } else {
        ui->stackedWidget->setCurrentWidget(ui->pageWarning);
    }

    // Applies the style now rather than at the first show, so that the height worked out at the
    // end is measured with the styled fonts. The fitting stays last, after the texts and the page
    // are set.
    ensurePolished();
    postCreateDerivedDialog(true, false, nullptr);
    Utils::setTopWindowLevel(this, false);
    fitHeightToTexts();
}

AudioDriverManager::~AudioDriverManager()
{
    delete ui;
}

// Replaces both waits, in milliseconds, for later starts; a timer that is already running begins
// again with its new interval. With 0 the look comes as soon as the event loop gets to it.
void AudioDriverManager::setRecheckDelays(int afterInstallMs, int afterUninstallMs)
{
    m_pInstallTimer->setInterval(afterInstallMs);
    m_pUninstallTimer->setInterval(afterUninstallMs);
}

// Brings the status text and the bottom row in line with the plug-in: the uninstall label shows
// only when it works, the install button only when it does not. It leaves the current page alone,
// so callers that need another page switch to it themselves.
void AudioDriverManager::checkStatus()
{
    if (pluginWorks()) {
        ui->lblStatus->setText(tr("Working"));
        ui->lblUninstall->show();
        ui->btnInstall->hide();
    } else {
        ui->lblStatus->setText(tr("Invalid"));
        ui->lblUninstall->hide();
        ui->btnInstall->show();
        ui->lblWarning->hide();
    }
    // Installing and uninstalling both hide this button, and this call brings it back once they
    // are over.
    ui->btnCancel->show();
}

// Runs the install script and then takes one of two ways. A status of 256 is handled here at once;
// any other, even one that reports an error, leads to the timer and recheckAfterInstall.
void AudioDriverManager::installAudioDriver()
{
    // The status label is on this page, and a retry comes here from the error page.
    ui->stackedWidget->setCurrentWidget(ui->pageChecking);
    ui->lblStatus->setText(tr("Installing..."));
    // With both buttons hidden no second install can be started and the closing button is out of
    // reach, until the timer fires or the failure is handled below.
    ui->btnInstall->hide();
    ui->btnCancel->hide();
    repaint();   // the script blocks this thread: show "Installing..." first

    QString reason;
    const int status = OSServiceUtils::UserExecute(m_strCommandDir, kInstall, true, &reason);
    if (status != kStatusFailedAtOnce) {
        m_pInstallTimer->start();
        return;
    }
    // Restores the bottom row first. If the plug-in works in spite of the failed script, the
    // dialog simply stays on the status page reading "Working".
    checkStatus();
    // The script said why it could not help (no sound server installed, its
    // control tool missing): the user needs those words, not just "Invalid".
    if (!pluginWorks())
        showInstallFailed(reason);
}

// Ends the wait begun by installAudioDriver. The script did not fail at once in this case, so
// there is no reason to pass on and the failure page shows its general text alone.
void AudioDriverManager::recheckAfterInstall()
{
    Log(kModule, 1, "waiting 10s");
    if (pluginWorks()) {
        ui->lblStatus->setText(tr("Working"));
        ui->btnCancel->setText(tr("OK"));
    } else {
        showInstallFailed(QString());
    }
    ui->btnCancel->show();
}

void AudioDriverManager::showInstallFailed(const QString& reason)
{
    QString text = tr("Installation failed! Try to reinstall the audio plug-in.");
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    // The reason is the script's own output: plain text keeps characters such as "<" from being
    // read as markup and the line breaks as they are.
    ui->lbl8->setTextFormat(Qt::PlainText);
    ui->lbl8->setText(text);
    ui->stackedWidget->setCurrentWidget(ui->pageError);
    // Only the label changes; the button still runs installAudioDriver, which hides it again.
    ui->btnInstall->setText(tr("Re-Install"));
    ui->btnInstall->show();
    ui->btnCancel->show();
    // Must follow the new text, since a long reason may need more height than the dialog has.
    fitHeightToTexts();
}

// The pages' texts wrap, and a translation or the script's reason can be
// long: the dialog keeps its width and grows to the height they need at it.
void AudioDriverManager::fitHeightToTexts()
{
    QLayout* form = layout();
    if (!form)
        return;
    // Brings the layout up to date at once; otherwise a text set just before would be taken into
    // account only when the event loop next runs.
    form->activate();
    // The dialog only ever grows here. At 489 by 150, a need of 210 makes it 489 by 210, while a
    // need of 120 leaves it as it is.
    const int needed = form->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

// Runs the uninstall script and leaves the final state to checkStatus, which the timer calls. The
// label and the closing button stay hidden until then.
void AudioDriverManager::uninstallAudioDriver()
{
    ui->lblStatus->setText(tr("Uninstalling..."));
    ui->lblUninstall->hide();
    ui->btnCancel->hide();
    // Paints "Uninstalling..." now, because the script holds up this thread and no paint event
    // would get through.
    repaint();

    OSServiceUtils::UserExecute(m_strCommandDir, kUninstall, true);
    // The script's status is not used: listeners are told only if the plug-in has really stopped
    // working, so a removal that did not happen sends no signal.
    if (!pluginWorks())
        emit SignalsTransfer::instance()->uninstallAudioDeiver();
    // Started whatever the outcome, since checkStatus is what brings the hidden controls back: the
    // uninstall label if the plug-in still works, the install button if not.
    m_pUninstallTimer->start();
}

// Turns a mouse release on the uninstall label into an uninstall, which runs to its end inside
// this call. The event is then passed to the base class like any other, so nothing is swallowed
// here.
bool AudioDriverManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lblUninstall && event->type() == QEvent::MouseButtonRelease)
        uninstallAudioDriver();
    return OvDialogBase::eventFilter(watched, event);
}
