#include "capture/screenrecorder.h"

#include "capture/devicemanager.h"
#include "capture/recorderengine.h"
#include "capture/screencanvasevent.h"
#include "capture/screenrecorderprivate.h"
#include "capture/windowlistmanger.h"
#include "core/recordparameter.h"
#include "core/stampclock.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "mainwindow/systemstatusbar.h"
#include "watermark/watermarkdatamanage.h"

#include "engine/capengine.h"
#include "framework/ovfileutils.h"
#include "framework/ovmessagebox.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSize>

#include <vector>

namespace {
const char* const kModule = "ScreenRecorder";

// Below this much free space a recording risks failing at once: the user must free space
// or choose another folder (under 4 GiB; an unknown amount counts as too little).
constexpr qint64 kHardFreeSpaceLimit = 0xFFFFFFFFLL;
// Below this much a long recording may fill the disk: the user may still go on (under 8 GiB).
constexpr qint64 kSoftFreeSpaceLimit = 0x1FFFFFFFFLL;
// A GIF recording is stopped once its frames hold 1.5 GiB of pixels.
constexpr qint64 kGifPixelBudget = 1610612736LL;

QString tr(const char* text)
{
    return QCoreApplication::translate("ScreenRecorder", text);
}

QString productName()
{
    return OvProductInfo::instance()->productName();
}

// An engine codec list ends at its first 0 or after its eighth entry.
QList<int> codecList(const int32_t (&ids)[8])
{
    QList<int> list;
    for (int32_t id : ids) {
        if (id == 0)
            break;
        list.append(int(id));
    }
    return list;
}

std::vector<uint32_t> idArray(const QList<int>& ids)
{
    std::vector<uint32_t> array;
    array.reserve(size_t(ids.size()));
    for (int id : ids)
        array.push_back(uint32_t(id));
    return array;
}
} // namespace

ScreenRecorder* ScreenRecorder::s_pInstance = nullptr;

ScreenRecorder* ScreenRecorder::instance()
{
    if (!s_pInstance)
        s_pInstance = new ScreenRecorder;
    return s_pInstance;
}

void ScreenRecorder::release()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

ScreenRecorder::ScreenRecorder()
    : m_pPrivate(new ScreenRecorderPrivate), m_pCanvasEvent(new ScreenCanvasEvent(this))
{
}

ScreenRecorder::~ScreenRecorder()
{
    // The engine may call both callbacks until its recorders are released: release them
    // (which also finishes the file) before the callbacks go.
    stop();
    delete m_pCanvasEvent;
    delete m_pPrivate;
}

// ---- Temporary folder ----------------------------------------------------------------------

bool ScreenRecorder::checkTempfilePath()
{
    const QString folder = checkFolder(Utils::getRecorderTmpRoot());
    m_strTmpPath = folder;
    m_strTmpBase.clear();
    if (folder.isEmpty())
        return false;
    m_strTmpPath += QStringLiteral("/.") + OvProductInfo::instance()->productNativeName();
    m_strTmpBase = m_strTmpPath;
    return true;
}

QString ScreenRecorder::checkFolder(const QString& folder)
{
    Utils::ensureExists(folder);

    QString text;
    bool allowContinue = false;
    if (!OvFileUtils::isFolderPathWritable(folder)) {
        text = tr("\"%1\" is not writable.").arg(folder);
    } else {
        // freeDiskSize measures the volume of the folder that holds the path it is given:
        // name a path inside the folder, so a folder that is a mount point of its own is
        // measured on its own volume. A failure gives 0, which counts as too little.
        bool ok = false;
        const qint64 freeBytes = Utils::freeDiskSize(QDir(folder).filePath(QStringLiteral(".")), ok);
        if (freeBytes <= kHardFreeSpaceLimit) {
            text = tr("To avoid system error and get a smooth recording, you need to make sure the temporary disk "
                      "space is no less than 4GB. Please free up more space or change the temporary path.");
        } else if (freeBytes <= kSoftFreeSpaceLimit) {
            text = tr("To ensure a long-term recording and system running normally, you need to make sure the "
                      "temporary disk space is no less than 8GB. Please free up more space or change the "
                      "temporary path.");
            allowContinue = true;
        } else {
            return folder;
        }
    }

    for (;;) {
        if (!askChangePath(text, allowContinue))
            return allowContinue ? folder : QString();

        QString choice;
        Utils::showNativeFileDialogGetDir(choice, tr("Select Temporary Folder"));
        choice = OvFileUtils::makeOSLikePath(choice);
        // A cancelled panel is no folder at all: back to the warning, where the user can
        // choose again or give up.
        if (choice.isEmpty())
            continue;
        if (OvFileUtils::isFolderPathWritable(choice))
            return checkFolder(choice);
        OvMessageBox::information(nullptr, productName(), tr("\"%1\" is not writable.").arg(choice));
    }
}

bool ScreenRecorder::askChangePath(const QString& text, bool allowContinue)
{
    OvMessageBox box(nullptr);
    Utils::setTopWindowLevel(&box, false);
    box.setMsgTitle(productName());
    box.setIcon(2);
    box.setLabelInfo(text);
    if (QAbstractButton* change = box.button(QMessageBox::Ok))
        change->setText(tr("Change path"));
    box.addButton(allowContinue ? tr("Continue") : tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(QMessageBox::Ok);
    // The tray menu stays shut while the warning is up.
    SystemStatusBar::instance()->setActionEnable(false);
    // Closing the box answers with the Cancel-role button, never with "Change path".
    const bool change = box.exec() == QMessageBox::Ok;
    SystemStatusBar::instance()->setActionEnable(true);
    return change;
}

// ---- Preparing a recording -------------------------------------------------------------------

bool ScreenRecorder::recordVideo()
{
    m_pPrivate->releaseRecorders();
    m_bMouseRegion = false;
    if (m_strTmpBase.isEmpty()) {
        // Without a checked folder the file would land wherever the process happens to run.
        Log(kModule, 2, "record video faild! no temporary path");
        return false;
    }
    SetHEVC10BITEnabled(false);

    RecordParameter* rp = RecordParameter::instance();
    QRect rect;
    int fps = 0;
    RP_CodecType codec = RP_CODEC_H264;
    RP_CodecQuality quality = RP_QUALITY_DEFAULT;
    rp->getVideoOpt(rect, fps, codec, quality);
    CRect videoRect{double(rect.x()), double(rect.y()), double(rect.x() + rect.width()),
                    double(rect.y() + rect.height())};

    bool systemSound = rp->getSysAudioEnable();
    bool microphone = rp->getMicEnable();
    RP_CodecType unusedAudioCodec = RP_CODEC_H264;
    RP_CodecQuality audioQuality = RP_QUALITY_DEFAULT;
    int unusedChannels = 0;
    rp->getAudioOpt(unusedAudioCodec, audioQuality, unusedChannels);

    bool cursor = false;
    bool indicator = false;
    RP_MouseClick click = RP_CLICK_NONE;
    QColor highlightColour;
    QColor normalColour;
    rp->getMouseOpt(cursor, indicator, click, highlightColour, normalColour);
    // The click effect and the highlight are the cursor's options: with the cursor off
    // nothing of the pointer is drawn.
    if (!cursor) {
        indicator = false;
        click = RP_CLICK_NONE;
    }

    // Region mode.
    int regionMode = 0;
    int movable = 0;
    if (rp->isAroundMouse()) {
        const QSize size = rp->getAroundMouseSize();
        videoRect = CRect{0, 0, double(size.width()), double(size.height())};
        const QRect full = DeviceManager::instance()->getFullScreenRect(rp->getUseDisplayIndex());
        const int displayWidth = full.right() - full.left() + 1;
        const int displayHeight = full.bottom() - full.top() + 1;
        if (displayWidth < size.width() || displayHeight < size.height())
            videoRect = CRect{0, 0, double(displayWidth), double(displayHeight)};
        regionMode = 1;
        m_bMouseRegion = true;
        rp->setAroundMouse(false);
        Log(kModule, 1, "MouseMethod::Center, sz(%d,%d)", size.width(), size.height());
        Log(kModule, 1, "MouseMethod::Center, video Rect(0,0, %f,%f)", videoRect.right, videoRect.bottom);
    } else if (rp->isFollowMouse()) {
        rp->setFollowMouse(false);
        regionMode = 2;
        m_bMouseRegion = true;
    } else if (rp->getMoveRegion()) {
        regionMode = 1;
        movable = 1;
    }

    SetMouseHighLightColor(qColor2ColorRef(highlightColour));
    SetMouseNormalColor(qColor2ColorRef(normalColour));

    // Container; a GIF has no sound whatever the switches say.
    OutputVideoFileType container = OutputVideo_MP4;
    QString suffix = QStringLiteral("mp4");
    if (rp->usedVideoFmt() == RP_FMT_GIF) {
        container = OutputVideo_GIF;
        suffix = QStringLiteral("gif");
        systemSound = false;
        microphone = false;
    } else if (rp->usedVideoFmt() == RP_FMT_MOV) {
        container = OutputVideo_MOV;
        suffix = QStringLiteral("mov");
    }
    m_strTmpPath = m_strTmpBase + QLatin1Char('.') + suffix;

    // Codecs the container takes.
    int videoCodec = int(codec);
    int audioCodec = kAudioCodecAAC;
    if (const AVFormatCodecs* codecs = GetAVFormatCodecs(container)) {
        const QList<int> videoCodecs = codecList(codecs->video);
        const QList<int> audioCodecs = codecList(codecs->audio);
        if (videoCodecs.isEmpty()) {
            Log(kModule, 2, "record video faild! no video codec for format %d", int(container));
            return false;
        }
        if (!videoCodecs.contains(videoCodec)) {
            videoCodec = videoCodecs.first();
            rp->setVideoOpt(fps, RP_CodecType(videoCodec), quality);
        }
        if (videoCodec == kVideoCodecProRes422)
            audioCodec = kAudioCodecPCM16;
        else if (videoCodec == kVideoCodecProRes4444)
            audioCodec = kAudioCodecPCM24;
        else
            audioCodec = audioCodecs.value(0, kAudioCodecAAC);
        if (!audioCodecs.contains(audioCodec))
            audioCodec = kAudioCodecAAC;
    }
    Log(kModule, 1, "record video use format of videoCodec:%d,  audioCodec:%d", videoCodec, audioCodec);

    Utils::setFileSuffix(suffix);
    m_pPrivate->m_nErrorCode.store(0);

    // Window filter.
    WindowListOption option = WindowList_None;
    QList<int> excludeIds;
    QList<int> includeIds;
    CRect windowRect{0, 0, 0, 0};
    if (!rp->isWindowRecord()) {
        option = rp->isExcludeFloatBar() ? WindowList_ExcludeListed : WindowList_None;
    } else {
        const QList<int> windows = rp->getWindowList();
        const int mode = rp->getWindowModle();
        if (mode == WINDOW_MODLE_ONLY_CHOSEN) {
            includeIds = windows;
        } else if (mode == WINDOW_MODLE_EXCLUDE_CHOSEN) {
            excludeIds = windows;
        } else if (mode == WINDOW_MODLE_ONE) {
            // One-window recording needs its window; never read past an empty list.
            if (windows.isEmpty() || windows.first() == 0) {
                Log(kModule, 2, "record video faild! no window to record");
                return false;
            }
            includeIds = windows;
            const CRect r = GetWindowRect(uint32_t(windows.first()));
            windowRect = CRect{0, 0, r.right - r.left, r.bottom - r.top};
            cursor = false;
        }
        option = WindowListOption(mode);
    }

    // The watermark is laid out for the frame about to be recorded.
    const QSize frame = option == WindowList_OneWindow
                            ? QSize(int(windowRect.right), int(windowRect.bottom))
                            : QSize(int(videoRect.right - videoRect.left), int(videoRect.bottom - videoRect.top));
    WaterMarkDataManage::instance()->useWaterMark(frame);

    if (rp->getCamerastream()) {
        const int cameraWindow = WindowListManger::instance()->getCameraWinId();
        if (cameraWindow != 0)
            includeIds.append(cameraWindow);
    }

    Log(kModule, 1, "-----------record video info-----------");
    Log(kModule, 1, "video Rect(%f,%f, %f,%f) CodecType:%d FileFormat:%d", videoRect.left, videoRect.top,
        videoRect.right, videoRect.bottom, videoCodec, int(container));
    Log(kModule, 1, "video Render:%d, Capture:%d, codetype:%d", int(systemSound), int(microphone), audioCodec);
    Log(kModule, 1, "window Option type:%d", int(option));
    Log(kModule, 1, "Include count:%d Exclude count:%d", int(includeIds.size()), int(excludeIds.size()));
    Log(kModule, 1, "-----------show info end-----------");

    OvSettings::instance()->setApplicationParam(QStringLiteral("outputVideo"), m_strTmpPath);

    const VideoOpt video{videoRect, windowRect, int32_t(fps), int32_t(videoCodec), int32_t(quality), 0};
    const AudioOpt audio{systemSound, microphone, int32_t(audioCodec), int32_t(audioQuality), 2};
    const int32_t clickEffect = (click == RP_CLICK_STATUS || click == RP_CLICK_BLINK) ? int32_t(click) : 0;
    const MouseOpt mouse{cursor, indicator, clickEffect, int32_t(regionMode), int32_t(movable)};
    const std::vector<uint32_t> exclude = idArray(excludeIds);
    const std::vector<uint32_t> include = idArray(includeIds);
    const QByteArray path = m_strTmpPath.toLocal8Bit();

    Log(kModule, 2, "scVideoRecord");
    m_pPrivate->m_videoRecorder =
        scVideoRecord(m_pPrivate, container, path.constData(), video, audio, mouse, rp->isShowBoundary(), option,
                      exclude.empty() ? nullptr : exclude.data(), int(exclude.size()),
                      include.empty() ? nullptr : include.data(), int(include.size()));
    Log(kModule, 2, "scVideoRecord");
    if (!m_pPrivate->m_videoRecorder) {
        Log(kModule, 2, "record video faild!");
        return false;
    }
    // Marked before the first byte is written (and not at the start itself, whose moment
    // the control bar's count is measured from): a crash from here on leaves a recording
    // the next start offers.
    UnsavedRecording::mark(UnsavedRecording::Screen, m_strTmpPath);
    return true;
}

bool ScreenRecorder::recordAudio()
{
    m_pPrivate->releaseRecorders();
    m_bMouseRegion = false;
    Log(kModule, 1, "delete audio file!");
    // The engine keeps the sound in files of its own; the path only names the recording.
    m_strTmpPath = m_strTmpBase;

    RecordParameter* rp = RecordParameter::instance();
    const bool systemSound = rp->getSysAudioEnable();
    const bool microphone = rp->getMicEnable();
    Log(kModule, 1, "Audio Render:%d, Capture:%d, Channel 2", int(systemSound), int(microphone));

    m_pPrivate->m_nErrorCode.store(0);
    m_pPrivate->m_audioRecorder = scAudioRecord(m_pPrivate, systemSound, microphone, 2, nullptr);
    if (!m_pPrivate->m_audioRecorder) {
        Log(kModule, 2, "record audio faild!");
        return false;
    }
    UnsavedRecording::mark(UnsavedRecording::Audio, m_strTmpPath);
    return true;
}

// ---- Running a recording -------------------------------------------------------------------

void ScreenRecorder::start()
{
    if (m_pPrivate->m_videoRecorder) {
        m_pPrivate->m_videoRecorder->Start();
        m_pPrivate->m_pCanvas = m_pPrivate->m_videoRecorder->CreateCanvas(m_pCanvasEvent);
    } else if (m_pPrivate->m_audioRecorder) {
        m_pPrivate->m_audioRecorder->Start();
    }
}

void ScreenRecorder::pause()
{
    if (m_pPrivate->m_videoRecorder)
        m_pPrivate->m_videoRecorder->Pause();
    else if (m_pPrivate->m_audioRecorder)
        m_pPrivate->m_audioRecorder->Pause();
}

void ScreenRecorder::resume()
{
    if (m_pPrivate->m_videoRecorder)
        m_pPrivate->m_videoRecorder->Resume();
    else if (m_pPrivate->m_audioRecorder)
        m_pPrivate->m_audioRecorder->Resume();
}

void ScreenRecorder::stop()
{
    m_pPrivate->releaseRecorders();
}

bool ScreenRecorder::recordError(int& code)
{
    code = m_pPrivate->m_nErrorCode.load();
    return code != 0;
}

bool ScreenRecorder::isMouseRegion() const
{
    return m_bMouseRegion;
}

QString ScreenRecorder::getTmpFilePath()
{
    return m_strTmpPath;
}

qint64 ScreenRecorder::getAudioTempFileSize()
{
    if (!m_pPrivate->m_audioRecorder)
        return 0;
    return m_pPrivate->m_audioRecorder->GetRecordedSize();
}

qint64 ScreenRecorder::getGifSize()
{
    // Widths and heights count both edges of the stored region.
    const QRect rect = RecordParameter::instance()->getVideoRect();
    const qint64 width = qint64(rect.right()) - rect.left() + 1;
    const qint64 height = qint64(rect.bottom()) - rect.top() + 1;
    if (!m_pPrivate->m_videoRecorder)
        return 0;
    // An empty region has no pixels to count, and no budget to divide.
    if (width <= 0 || height <= 0)
        return 0;
    const qint64 pixels = width * height;
    const qint64 frames = m_pPrivate->m_videoRecorder->GetFrameCount();
    if (frames >= kGifPixelBudget / pixels)
        return -1;
    return pixels * frames;
}

QString ScreenRecorder::snapshot()
{
    if (!m_pPrivate->m_videoRecorder)
        return QString();

    const QString now = StampClock::fileStamp();
    QString name;
    if (now == m_strLastSnapshotTime) {
        ++m_nSnapshotCount;
        name = QStringLiteral("/Snapshot_%1(%2)").arg(now).arg(m_nSnapshotCount);
    } else {
        m_nSnapshotCount = 0;
        m_strLastSnapshotTime = now;
        name = QStringLiteral("/Snapshot_%1").arg(now);
    }

    QString suffix = QStringLiteral(".png");
    int type = kImagePNG;
    switch (RecordParameter::instance()->usedImgFmt()) {
    case RP_FMT_GIF: suffix = QStringLiteral(".gif"); type = kImageGIF; break;
    case RP_FMT_PNG: suffix = QStringLiteral(".png"); type = kImagePNG; break;
    case RP_FMT_JPG: suffix = QStringLiteral(".jpg"); type = kImageJPEG; break;
    case RP_FMT_BMP: suffix = QStringLiteral(".bmp"); type = kImageBMP; break;
    case RP_FMT_TIFF: suffix = QStringLiteral(".tiff"); type = kImageTIFF; break;
    case RP_FMT_JPG2: suffix = QStringLiteral(".jpg"); type = kImageJPEG2; break;
    default: break;
    }

    const QString path = Utils::getSnapshotPath() + name + suffix;
    const int result = m_pPrivate->m_videoRecorder->Snapshot(path.toLocal8Bit().constData(), type);
    // A failed still is no still, even where an older file of that name lies.
    if (result != 0 || !QFileInfo::exists(path)) {
        Log(kModule, 2, "snapshot faild! %d %s", result, qUtf8Printable(path));
        return QString();
    }
    return path;
}

// ---- Drawing on the recording --------------------------------------------------------------

bool ScreenRecorder::isCanvas()
{
    return m_pPrivate->m_videoRecorder && m_pPrivate->m_pCanvas;
}

void ScreenRecorder::onStartCanvs(int shape, int textSize, int lineSize, QColor first, QColor second,
                                  const char* fontFamily, int number)
{
    if (!isCanvas())
        return;
    const double size = shape == kShapeText ? textSize : lineSize;
    if (shape == kShapeCallout) {
        // A callout's fill is the second colour and its number the first.
        m_pPrivate->m_pCanvas->SetNumber(number);
        m_pPrivate->m_pCanvas->Start(shape, qColor2ColorRef(second), qColor2ColorRef(first), fontFamily, size);
        return;
    }
    const ColorRef translucentSecond = (qColor2ColorRef(second) & 0x00FFFFFFu) | 0x64000000u;
    m_pPrivate->m_pCanvas->Start(shape, qColor2ColorRef(first), translucentSecond, fontFamily, size);
}

void ScreenRecorder::onStopCanvs()
{
    if (isCanvas())
        m_pPrivate->m_pCanvas->Stop();
}

void ScreenRecorder::onRedo()
{
    if (isCanvas())
        m_pPrivate->m_pCanvas->Redo();
}

void ScreenRecorder::onUndo()
{
    if (isCanvas())
        m_pPrivate->m_pCanvas->Undo();
}

void ScreenRecorder::onClear()
{
    if (isCanvas())
        m_pPrivate->m_pCanvas->Clear();
}

bool ScreenRecorder::isCanUndo()
{
    return m_bCanUndo;
}

bool ScreenRecorder::isCanRedo()
{
    return m_bCanRedo;
}
