#include "mainwindow/videorecctlwdg.h"

#include "capture/screenrecorder.h"
#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "core/signalstransfer.h"
#include "core/utils.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/systemstatusbar.h"
#include "scheduler/taskmanage.h"
#include "snapshot/dlgpainttoscreen.h"
#include "snapshot/ffcolor.h"
#include "widgets/formparts.h"

#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"
#include "platform/windowstate.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPropertyAnimation>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const kModule = "VideoRecCtlWdg";

// The stop button stays locked this long after the start, so a recording always has
// some content and a double press of the start key does not end it at once.
constexpr int kStopLockSeconds = 4;
// Below this much free space on the temporary folder's disk the recording stops.
constexpr qint64 kMinFreeDisk = 0xFFFFFFFFLL;

struct ErrorRow
{
    const char* reason;
    const char* code;
};

// Indexed by the engine's error code.
const ErrorRow kErrorTable[] = {
    {QT_TRANSLATE_NOOP("VideoRecCtlWdg", "success!"), "0"},
    {QT_TRANSLATE_NOOP("VideoRecCtlWdg", "Unknown error!"), "3001"},
    {QT_TRANSLATE_NOOP("VideoRecCtlWdg", "File writing failed!"), "3002"},
    {QT_TRANSLATE_NOOP("VideoRecCtlWdg", "Buffer full!"), "3003"},
    {QT_TRANSLATE_NOOP("VideoRecCtlWdg", "The selected window is resized!"), "3004"},
    {QT_TRANSLATE_NOOP("VideoRecCtlWdg", "The selected window is closed!"), "3005"},
    {QT_TRANSLATE_NOOP("VideoRecCtlWdg", "Microphone interruption!"), "2001"},
};

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// "hh:mm:ss" of whole seconds; the hours may take more digits.
QString timeTextOf(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3").arg(twoDigits(seconds / 3600), twoDigits((seconds / 60) % 60),
                                          twoDigits(seconds % 60));
}

bool forbiddenPlayerRunning()
{
    OvProductInfo* info = OvProductInfo::instance();
    if (info->extendParam(QStringLiteral("ExcludeProgress"), QString()).toInt(nullptr, 10) == 0)
        return false;
    return OSServiceUtils::isRunningProcess(info->extendParam(QStringLiteral("ExcludeProgressName"), QString()));
}

} // namespace

std::function<qint64()> VideoRecCtlWdg::s_clock;
std::function<qint64(const QString&)> VideoRecCtlWdg::s_freeDiskSource;

void VideoRecCtlWdg::setClockForTest(std::function<qint64()> clock)
{
    s_clock = std::move(clock);
}

void VideoRecCtlWdg::setFreeDiskSourceForTest(std::function<qint64(const QString&)> source)
{
    s_freeDiskSource = std::move(source);
}

void Ui_VideoRecCtlWdg::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("VideoRecCtlWdg"));
    dialog->resize(714, 72);
    verticalLayout = FormParts::layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout->addWidget(ovDialogExClient);
    verticalLayout_2 = FormParts::layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_2", 0);

    frameCenter = FormParts::named<QFrame>(ovDialogExClient, "frameCenter");
    verticalLayout_2->addWidget(frameCenter);
    horizontalLayout = FormParts::layout<QHBoxLayout>(frameCenter, "horizontalLayout");

    btnPause = FormParts::button<QToolButton>(frameCenter, "btnPause", horizontalLayout);
    btnResume = FormParts::button<QToolButton>(frameCenter, "btnResume", horizontalLayout);
    btnStop = FormParts::button<QToolButton>(frameCenter, "btnStop", horizontalLayout);
    btnHide = FormParts::button<QToolButton>(frameCenter, "btnHide", horizontalLayout);
    horizontalLayout->addStretch(1);
    frame = FormParts::named<QFrame>(frameCenter, "frame");
    horizontalLayout->addWidget(frame);
    horizontalLayout_2 = FormParts::layout<QHBoxLayout>(frame, "horizontalLayout_2");
    lblLength = FormParts::named<QLabel>(frame, "lblLength");
    horizontalLayout_2->addWidget(lblLength);
    lblSize = FormParts::named<QLabel>(frame, "lblSize");
    horizontalLayout_2->addWidget(lblSize);
    horizontalLayout->addStretch(1);
    btnSnapshot = FormParts::button<QToolButton>(frameCenter, "btnSnapshot", horizontalLayout);
    btnEdit = FormParts::button<QToolButton>(frameCenter, "btnEdit", horizontalLayout);

    frameEdit = FormParts::named<FfColor>(ovDialogExClient, "frameEdit");
    frameEdit->setFrameShape(QFrame::NoFrame);
    frameEdit->setFrameShadow(QFrame::Raised);
    verticalLayout_2->addWidget(frameEdit);

    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_VideoRecCtlWdg::retranslateUi(QDialog* /*dialog*/)
{
    btnPause->setToolTip(VideoRecCtlWdg::tr("Pause"));
    btnResume->setToolTip(VideoRecCtlWdg::tr("Resume"));
    btnStop->setToolTip(VideoRecCtlWdg::tr("Stop"));
    btnHide->setToolTip(VideoRecCtlWdg::tr("Hide"));
    btnSnapshot->setToolTip(VideoRecCtlWdg::tr("Screen  Capture"));
    btnEdit->setToolTip(VideoRecCtlWdg::tr("Edit"));
}

VideoRecCtlWdg::VideoRecCtlWdg(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_VideoRecCtlWdg)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);
    // Floating before the first show as well: the show event comes before the window is
    // mapped, and the window manager ignores state requests for unmapped windows, so
    // only a state set up beforehand is sent again once it is mapped.
    Utils::setTopWindowLevel(this, true);
    // The bar floats over the application being recorded, which keeps the keyboard.
    // Escape stops the recording, so a press on the bar outside its buttons gives it the
    // keyboard; its buttons leave the keyboard with the application being recorded.
    WindowState::keepOffKeyboard(this);
    WindowState::setKeysOnPress(this, true);

    m_pTimer = new QTimer;
    // A coarse timer may fire up to 5 % early: the tick of second n would then read
    // n - 1 whole seconds, and the bar would show a second less than was recorded.
    m_pTimer->setTimerType(Qt::PreciseTimer);
    m_pElapsedTimer = new QElapsedTimer;
    connect(m_pTimer, &QTimer::timeout, this, &VideoRecCtlWdg::onShowMessage);

    connect(ui->btnPause, &QToolButton::clicked, this, &VideoRecCtlWdg::onBtnPauseClicked);
    connect(ui->btnResume, &QToolButton::clicked, this, &VideoRecCtlWdg::onBtnResumeClicked);
    connect(ui->btnStop, &QToolButton::clicked, this, &VideoRecCtlWdg::onBtnStopClicked);
    connect(ui->btnSnapshot, &QToolButton::clicked, this, &VideoRecCtlWdg::onSnapshot);
    ui->btnResume->hide();
    connect(ui->frameEdit, &FfColor::redo, this, &VideoRecCtlWdg::onRedo);
    connect(ui->frameEdit, &FfColor::undo, this, &VideoRecCtlWdg::onUndo);
    connect(ui->frameEdit, &FfColor::startCanvs, this, &VideoRecCtlWdg::onStartCanvs);
    connect(ui->frameEdit, &FfColor::stopCanvs, this, &VideoRecCtlWdg::onStopCanvs);
    connect(ui->frameEdit, &FfColor::clear, this, &VideoRecCtlWdg::onClear);
    ui->frameEdit->hide();
    ui->frameEdit->setHasBlur(false);
    connect(ui->btnEdit, &QToolButton::clicked, this, &VideoRecCtlWdg::onBtnEditClicked);
    SignalsTransfer* hub = SignalsTransfer::instance();
    connect(hub, &SignalsTransfer::canvasNumChange, ui->frameEdit, &FfColor::setNumberNumber, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::RRBeginDrag, this, &QWidget::hide, Qt::QueuedConnection);
    connect(hub, &SignalsTransfer::recordErrorOccur, this, &VideoRecCtlWdg::onRecordErrorOccur,
            Qt::QueuedConnection);
    connect(ui->btnHide, &QToolButton::clicked, this, &QWidget::hide);

    // The lock counts from start(): a stop between initRecord and start would stop a
    // recorder that never ran.
    ui->btnStop->setEnabled(false);

    // Drawing is offered for region, full-screen and exclude-window recordings only.
    RecordParameter* rp = RecordParameter::instance();
    if (rp->isWindowRecord() && rp->getWindowModle() != WINDOW_MODLE_EXCLUDE_CHOSEN)
        ui->btnEdit->setEnabled(false);

    ensurePolished();
    postCreateDerivedDialog(false, false, nullptr);
    setFixedHeight(m_nBarHeight);
}

VideoRecCtlWdg::~VideoRecCtlWdg()
{
    m_pTimer->stop();
    RecordParameter* rp = RecordParameter::instance();
    if (m_bOwnsRecording && rp->m_bRecording) {
        rp->m_bRecording = false;
        ScreenRecorder::instance()->stop();
    }
    delete m_pElapsedTimer;
    delete m_pTimer;
    delete ui;
}

bool VideoRecCtlWdg::isAudioOnlyRecording() const
{
    RecordParameter* rp = RecordParameter::instance();
    return !rp->getVideoEnable() && !rp->isWindowRecord();
}

bool VideoRecCtlWdg::initRecord()
{
    Log(kModule, 1, "initRecord");
    Utils::removeTempRoot();
    ScreenRecorder* recorder = ScreenRecorder::instance();
    if (!recorder->checkTempfilePath())
        return false;
    if (isAudioOnlyRecording()) {
        ui->btnSnapshot->setEnabled(false);
        ui->btnEdit->setEnabled(false);
        return recorder->recordAudio();
    }
    return recorder->recordVideo();
}

qint64 VideoRecCtlWdg::segmentMs() const
{
    if (s_clock)
        return s_clock() - m_nSegmentStartMs;
    return m_pElapsedTimer->isValid() ? m_pElapsedTimer->elapsed() : 0;
}

void VideoRecCtlWdg::restartSegment()
{
    m_pElapsedTimer->start();
    m_nSegmentStartMs = s_clock ? s_clock() : 0;
}

qint64 VideoRecCtlWdg::freeDiskSize(const QString& path) const
{
    if (s_freeDiskSource)
        return s_freeDiskSource(path);
    bool ok = false;
    const qint64 free = Utils::freeDiskSize(path, ok);
    return ok ? free : 0;
}

void VideoRecCtlWdg::start()
{
    Log(kModule, 1, "start Rec");
    // The bar's count starts where the recording's own clock does, at the engine's start:
    // started after it, the count lagged by whatever the start call went on to do (its
    // drawing canvas, a busy machine), up to a second, and the bar showed less than the
    // file held.
    m_nSeconds = 0;
    m_nRecordedMs = 0;
    restartSegment();
    m_pTimer->start(1000);
    ScreenRecorder::instance()->start();
    // The bar shows as the recording starts; without this its time stays blank until
    // the first tick a second later.
    ui->lblLength->setText(timeTextOf(0));
    ui->btnStop->setEnabled(false);
    SystemStatusBar::instance()->setStopEnable(false);
}

void VideoRecCtlWdg::onShowMessage()
{
    RecordParameter* rp = RecordParameter::instance();
    if (!m_bOwnsRecording || !rp->m_bRecording)
        return;
    ScreenRecorder* recorder = ScreenRecorder::instance();

    // Time and the stop lock first: a stop request of this very tick (player, GIF cap,
    // timer) must see the lock already lifted at second 4.
    const qint64 elapsed = (m_nRecordedMs + segmentMs()) / 1000;
    m_nElapsed = int(elapsed);
    if (elapsed >= kStopLockSeconds) {
        ui->btnStop->setEnabled(true);
        SystemStatusBar::instance()->setStopEnable(true);
    }

    qint64 size = 0;
    if (isAudioOnlyRecording()) {
        size = recorder->getAudioTempFileSize();
    } else {
        if (elapsed >= 1 && forbiddenPlayerRunning()) {
            // One warning per recording; the stop request repeats each tick until the
            // lock lets it through.
            if (!m_bPlayerWarned) {
                m_bPlayerWarned = true;
                QTimer::singleShot(300, this, &VideoRecCtlWdg::showPlayerWarning);
            }
            Log(kModule, 1, "Golden Lion player");
            onBtnStopClicked();
            return;
        }
        if (Utils::getFileSuffix() != QLatin1String("gif")) {
            size = Utils::getFileSize(recorder->getTmpFilePath());
        } else {
            size = recorder->getGifSize();
            if (size == -1) {
                Log(kModule, 1, "gif file Size overflow!");
                onBtnStopClicked();
                return;
            }
        }
    }

    if (elapsed % 5 == 1) {
        m_nFreeDisk = freeDiskSize(recorder->getTmpFilePath());
        if (m_nFreeDisk <= kMinFreeDisk) {
            Log(kModule, 1, "disk size is full");
            recorder->pause();
            SystemStatusBar::instance()->setActionEnable(false);
            QPointer<VideoRecCtlWdg> self(this);
            OvMessageBox::warning(nullptr, OvProductInfo::instance()->productName(),
                                  tr("The recording has automatically stopped due to insufficient recording "
                                     "space. If you want to record longer videos, please make sure that the "
                                     "temporary directory (which can be changed in the Settings) has enough disk "
                                     "space before recording."),
                                  QMessageBox::Ok);
            SystemStatusBar::instance()->setActionEnable(true);
            if (!self)
                return;
            stopRecording(true);
            return;
        }
    }

    const QString timeText = timeTextOf(elapsed);
    ui->lblLength->setText(timeText);

    const QString sizeText = Utils::sizeOfFreeText(size, m_nFreeDisk);
    ui->lblSize->setText(sizeText);
    SystemStatusBar::instance()->setRecordInfo(timeText, sizeText);

    bool stop = false;
    if (TaskManage::instance()->m_bTaskRecording)
        stop = TaskManage::instance()->needStopRecord(elapsed);
    else if (rp->timerEnable())
        stop = rp->needStopRecord(elapsed);
    if (stop)
        onBtnStopClicked();
}

void VideoRecCtlWdg::showPlayerWarning()
{
    SystemStatusBar::instance()->setActionEnable(false);
    OvMessageBox::warning(nullptr, OvProductInfo::instance()->productName(),
                          tr("Golden Lion player does not allow program recording, please close the Golden Lion "
                             "player before continuing to record other content."),
                          QMessageBox::Ok);
    SystemStatusBar::instance()->setActionEnable(true);
}

void VideoRecCtlWdg::onBtnPauseClicked()
{
    // The bar shows a moment before the recording starts: paused then, it would stay
    // paused over the recording that starts after.
    if (!m_pElapsedTimer->isValid())
        return;
    SystemStatusBar::instance()->setSysBarState(SysBarState_Pause);
    RecordParameter::instance()->m_bPaused = true;
    m_pTimer->stop();
    m_nRecordedMs += segmentMs();
    m_nSeconds = int(m_nRecordedMs / 1000);
    ui->btnPause->hide();
    ui->btnResume->show();
    ScreenRecorder::instance()->pause();
}

void VideoRecCtlWdg::onBtnResumeClicked()
{
    SystemStatusBar::instance()->setSysBarState(SysBarState_Recording);
    RecordParameter::instance()->m_bPaused = false;
    restartSegment();
    m_pTimer->start(1000);
    ui->btnPause->show();
    ui->btnResume->hide();
    ScreenRecorder::instance()->resume();
}

void VideoRecCtlWdg::pauseOrResume()
{
    if (!RecordParameter::instance()->m_bPaused)
        onBtnPauseClicked();
    else
        onBtnResumeClicked();
}

void VideoRecCtlWdg::onBtnStopClicked()
{
    stopRecording(false);
}

void VideoRecCtlWdg::stopRecording(bool forced)
{
    RecordParameter* rp = RecordParameter::instance();
    if (!m_bOwnsRecording || !rp->m_bRecording)
        return;
    if (!forced && !ui->btnStop->isEnabled())
        return;
    hide();
    m_bOwnsRecording = false;
    rp->m_bRecording = false;
    rp->m_bPaused = false;
    m_pTimer->stop();
    m_nSeconds = 0;
    ScreenRecorder::instance()->stop();
    emit SignalsTransfer::instance()->dealRecordStopUI();
}

void VideoRecCtlWdg::onRecordErrorOccur(int code)
{
    // One error ends the recording; a second one arriving meanwhile changes nothing.
    if (m_bErrorHandled || !m_bOwnsRecording || !RecordParameter::instance()->m_bRecording)
        return;
    m_bErrorHandled = true;
    hide();
    m_pTimer->stop();
    ScreenRecorder::instance()->stop();
    SystemStatusBar::instance()->setActionEnable(false);

    QString reason;
    QString codeText;
    if (code >= 0 && code < int(sizeof(kErrorTable) / sizeof(kErrorTable[0]))) {
        reason = tr(kErrorTable[code].reason);
        codeText = QString::fromLatin1(kErrorTable[code].code);
    } else {
        reason = tr(kErrorTable[1].reason);
        codeText = QString::number(code);
    }
    QPointer<VideoRecCtlWdg> self(this);
    OvMessageBox::information(m_pMainWindowBase, OvProductInfo::instance()->productName(),
                              tr("Recording is interrupted. %1 You can preview and save the recorded content "
                                 "(error code: %2).")
                                  .arg(reason, codeText),
                              QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::Cancel);
    SystemStatusBar::instance()->setActionEnable(true);
    if (!self)
        return;
    QTimer::singleShot(1, this, [this] { stopRecording(true); });
}

void VideoRecCtlWdg::onSnapshot()
{
    const QString path = ScreenRecorder::instance()->snapshot();
    const QImage picture(path);
    if (picture.isNull())
        return;

    SignalsTransfer::instance()->addPictureFile(path, picture.size());

    // The picture flies into the snapshot button and vanishes there. A stop handled
    // meanwhile may delete this bar, and the picture with it.
    const QPoint p = ui->btnSnapshot->mapToGlobal(QPoint(0, 0));
    DlgPaintToScreen::flyAway(this, picture, QRect(QPoint(p.x() - 120, p.y() - 120), QPoint(p.x() - 1, p.y() - 1)),
                              QRect(p, QSize(1, 1)));
}

void VideoRecCtlWdg::onBtnEditClicked()
{
    if (!m_bDrawing)
        ui->btnHide->setEnabled(true);
    if (!ui->frameEdit->isHidden()) {
        ui->frameEdit->hide();
        setFixedHeight(m_nBarHeight);
    } else {
        ui->frameEdit->show();
        setFixedHeight(m_nEditHeight);
    }
}

void VideoRecCtlWdg::onStartCanvs(int tool)
{
    ui->btnHide->setEnabled(false);
    ScreenRecorder* recorder = ScreenRecorder::instance();
    if (tool == 0 || !recorder->isCanvas())
        return;
    QString family = OvProductInfo::instance()->extendParam(QStringLiteral("fontFamily"), QStringLiteral("en"));
    if (family.isEmpty())
        family = QStringLiteral("Tahoma");
    FfColor* palette = ui->frameEdit;
    recorder->onStartCanvs(tool, palette->getFontSize(), palette->getPainterSize(), palette->getColor(),
                           palette->getBackgroundColor(), family.toUtf8().constData(), palette->numberNumber());
    m_bDrawing = true;
}

void VideoRecCtlWdg::onStopCanvs(bool closePalette)
{
    ui->btnHide->setEnabled(true);
    if (m_bDrawing) {
        ScreenRecorder::instance()->onStopCanvs();
        m_bDrawing = false;
    }
    // The palette folds away on request whether or not a tool was active.
    if (closePalette && !ui->frameEdit->isHidden())
        ui->btnEdit->click();
}

void VideoRecCtlWdg::onRedo()
{
    ScreenRecorder* recorder = ScreenRecorder::instance();
    if (recorder->isCanRedo())
        recorder->onRedo();
}

void VideoRecCtlWdg::onUndo()
{
    ScreenRecorder* recorder = ScreenRecorder::instance();
    if (recorder->isCanUndo())
        recorder->onUndo();
}

void VideoRecCtlWdg::onClear()
{
    ScreenRecorder::instance()->onClear();
}

void VideoRecCtlWdg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        OvDialogBase::keyPressEvent(event);
        return;
    }
    if (!m_bDrawing) {
        onBtnStopClicked();
        return;
    }
    ui->btnHide->setEnabled(true);
    ScreenRecorder::instance()->onStopCanvs();
    m_bDrawing = false;
    if (!ui->frameEdit->isHidden())
        ui->btnEdit->click();
}

void VideoRecCtlWdg::showEvent(QShowEvent* event)
{
    RecordParameter::instance()->m_bCtlBarHidden = false;
    OvDialogBase::showEvent(event);
    Utils::setTopWindowLevel(this, true);
}

void VideoRecCtlWdg::hideEvent(QHideEvent* event)
{
    RecordParameter::instance()->m_bCtlBarHidden = true;
    OvDialogBase::hideEvent(event);
}
