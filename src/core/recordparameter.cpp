/*
 * Keeps the choices a recording is made with in one process-wide object and mirrors many of them
 * in the application parameters. The constructor loads the cached settings, replacing enumeration
 * values and a frame rate outside their range by defaults; from then on getters of that group
 * answer from memory, while most of its setters also write their key. A second group goes to the
 * settings on every call, and a third lives in memory only, lost on release(). Creation and
 * release are guarded by a mutex, the fields themselves are not. Some answers depend on earlier
 * calls: the sound switches on chooseVideoContent, the video switch on setAudioOnly, the ratio on
 * the region in force when setKeepRatio ran.
 */
#include "core/recordparameter.h"

#include "core/utils.h"
#include "engine/capengine.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QVariant>

#include <mutex>

namespace {

const char kModule[] = "RecordParameter";

const char kDefaultClickColor[] = "#ffb517";
const char kDefaultNormalColor[] = "#d9252b";

// The default is used for a missing rate and for a stored one outside 1 to 120, both ends
// included: 120 is kept, 121 becomes 30.
constexpr int kDefaultFrameRate = 30;
constexpr int kLowestFrameRate = 1;
constexpr int kHighestFrameRate = 120;
// These two span the whole RP_Format enumeration, 0 to 16, not one kind of format. A format
// appended after the last one must move kLastFormat too, or its stored number reads back as the
// default.
constexpr RP_Format kFirstFormat = RP_FMT_MP4;
constexpr RP_Format kLastFormat = RP_FMT_VIDEO_DEFAULT;

// The pointer is published with release and read with acquire, so a thread that sees it without
// taking the mutex also sees the finished constructor's writes. The mutex serialises creation and
// release.
std::atomic<RecordParameter*> g_instance{ nullptr };
std::mutex g_instanceMutex;

QVariant param(const char* key, const QVariant& def)
{
    return OvSettings::instance()->applicationParam(QLatin1String(key), def);
}

void setParam(const char* key, const QVariant& value)
{
    OvSettings::instance()->setApplicationParam(QLatin1String(key), value);
}

// Values read back in a later run are texts: always convert.
bool boolParam(const char* key, bool def)
{
    return param(key, def).toBool();
}

// Text that is no number gives 0 here, not def; def only serves a key without a value. Callers
// whose range includes 0 therefore accept such text as 0.
int intParam(const char* key, int def)
{
    return param(key, def).toInt();
}

// A stored number or enumeration value; anything outside [first, last] (a damaged or
// newer settings file) reads as the default, so no enumeration ever holds a value
// outside its names and no count or rate one the engine refuses.
template <typename E>
E rangedParam(const char* key, E def, E first, E last)
{
    // The comparison is made on plain ints before the cast back to E. With "VideoFrameRate" stored
    // as 500 and the range 1 to 120, the message is logged and 30 returned. Nothing is written
    // back here, so the same message comes again at the next read until a setter replaces the
    // value.
    const int value = intParam(key, int(def));
    if (value < int(first) || value > int(last)) {
        Log(kModule, 2, "%s: stored %d is unknown, using %d", key, value, int(def));
        return def;
    }
    return E(value);
}

// Display queries the way the device bridge answers them: names from the engine's
// records (local 8-bit, up to the first NUL), the selected display in its own
// coordinates.
QString displayName(int index)
{
    const DisplayInfo* info = GetDisplayInfo(index);
    if (!info)
        return QString();
    // The length is bounded by the size of the array, so a name that fills it without a closing
    // NUL is not read past its end.
    return QString::fromLocal8Bit(info->name, int(qstrnlen(info->name, sizeof(info->name))));
}

// QRect's right and bottom are the last pixels inside: a 1920 x 1080 display gives right 1919 and
// bottom 1079, the edges fixVideoRect compares with.
QRect selectedDisplayRect()
{
    return QRect(0, 0, GetSelectedDisplayWidth(), GetSelectedDisplayHeight());
}

} // namespace

RecordParameter* RecordParameter::instance()
{
    // Once the object exists, callers return here without touching the mutex.
    if (RecordParameter* rp = g_instance.load(std::memory_order_acquire))
        return rp;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    // Second look under the lock: another thread may have created the object between the first
    // look and the lock, and without this check two would be made and one lost.
    if (RecordParameter* rp = g_instance.load(std::memory_order_acquire))
        return rp;
    auto* rp = new RecordParameter;
    g_instance.store(rp, std::memory_order_release);
    return rp;
}

// The pointer is taken out under the lock and deleted after it, so of two concurrent calls one
// gets the object and the other deletes null, which does nothing. Pointers obtained earlier from
// instance() dangle afterwards; no caller may still be using one.
void RecordParameter::release()
{
    RecordParameter* rp = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        rp = g_instance.exchange(nullptr);
    }
    delete rp;
}

RecordParameter::RecordParameter()
{
    // 0 (the value a failed conversion gives) is outside the range too.
    m_frameRate = rangedParam("VideoFrameRate", kDefaultFrameRate, kLowestFrameRate, kHighestFrameRate);

    // The quality range starts at 0, so unreadable text passes as RP_QUALITY_DEFAULT, while a
    // missing key or a number above 6 gives middle. The codec range below starts at 1, so there
    // unreadable text falls back to H264.
    m_videoQuality = rangedParam("VideoQuality", RP_QUALITY_MIDDLE, RP_QUALITY_DEFAULT, RP_QUALITY_LOSSLESS);

    // Has to come before updateRatio() below, which derives m_ratio from this region.
    m_videoRect = param("VideoLast/VideoRect", m_videoRect).toRect();
    m_videoCodec = rangedParam("VideoCodec", RP_CODEC_H264, RP_CODEC_H264, RP_CODEC_GIF);

    // MOV is the default only when the engine can record some video codec into it; the
    // codec table answers before the engine is initialised.
    const RP_Format videoDefault = Utils::suportVidoeType(RP_FMT_MOV) ? RP_FMT_MOV : RP_FMT_VIDEO_DEFAULT;
    // A format of the wrong kind (a picture format stored as the video one) is left to
    // the choosers, which fall back to their first item.
    m_usedVideoFmt = rangedParam("VideoFormat", videoDefault, kFirstFormat, kLastFormat);
    Log(kModule, 1, "Init Video formate is %d ", int(m_usedVideoFmt));

    m_keepRatio = boolParam("Application/isRatio", false);
    updateRatio();

    m_retinaMode = intParam("RetinaMode", 0);
    m_audioQuality = rangedParam("AudioQuality", RP_QUALITY_MIDDLE, RP_QUALITY_DEFAULT, RP_QUALITY_LOSSLESS);
    // As with the video format, the range is the whole enumeration, so a format of another kind is
    // accepted here and for the pictures below; only numbers outside 0 to 16 fall back.
    m_usedAudioFmt = rangedParam("AudioFormat", RP_FMT_MP3, kFirstFormat, kLastFormat);

    // Colours pass through text in both cases: a default QColor converts to its "#rrggbb" name and
    // a stored value is read as its name, so one QColor constructor further down handles both.
    const QString normal = param("MouseOpt/ColorNormal", QColor(QLatin1String(kDefaultNormalColor))).toString();
    const QString click = param("MouseOpt/ColorHighLight", QColor(QLatin1String(kDefaultClickColor))).toString();
    m_mouseClick = rangedParam("MouseOpt/MouseClick", RP_CLICK_STATUS, RP_CLICK_NONE, RP_CLICK_BLINK);
    m_mouseNormalColor = QColor(normal);
    m_mouseClickColor = QColor(click);

    m_mouseEnable = boolParam("MouseOpt/CursorEnable", true);
    m_mouseAlwaysShow = boolParam("MouseOpt/Indicate", true);

    // The corner has its own key: the webcam window keeps its point under "CameraPos".
    m_cameraDefaultPos = rangedParam("CameraDefaultPos", RP_POS_CENTER, RP_POS_TOP_LEFT, RP_POS_BOTTOM_RIGHT);
    m_usedImgFmt = rangedParam("ImageFormat", RP_FMT_PNG, kFirstFormat, kLastFormat);

    m_timerEnable = boolParam("TimerEnable", false);
    // Without a stored value this is an invalid QTime, which needStopRecord counts as a length of
    // 0 seconds.
    m_timerDuration = param("TimerDuration", QTime()).toTime();
    m_timerStopEvent = rangedParam("TimerStopEvent", REC_STOP_NOTHING, REC_STOP_NOTHING, REC_STOP_EXIT);
    m_timerRepeat = boolParam("TimerRepeat", false);

    // Starts with the first display, so getUseDisplayIndex answers 0 until setUseDisplayName picks
    // another. The name is empty when the engine has no record for index 0.
    m_useDisplayName = displayName(0);
}

RecordParameter::~RecordParameter() = default;

// Widths and heights count both edges. An empty region has no ratio: 1.0 stands in, so
// a later keep-ratio resize never divides by zero.
void RecordParameter::updateRatio()
{
    // A region of 1920 x 1080 gives about 1.78; the casts to double matter, as integer division
    // would give 1. The initial region, from (0, 0) to (-1, -1), has width and height 0 and so
    // takes the 1.0 branch.
    const int width = m_videoRect.width();
    const int height = m_videoRect.height();
    m_ratio = (width > 0 && height > 0) ? double(width) / double(height) : 1.0;
}

// ---- Cached settings

void RecordParameter::setVideoOpt(int fps, RP_CodecType codec, RP_CodecQuality quality)
{
    // The values are taken without a range check, which is only made when the object is next
    // constructed: callers keep to the limits, or the rate used now and the one loaded later
    // differ. Enumerations are written as ints because rangedParam reads them back as numbers.
    m_frameRate = fps;
    m_videoCodec = codec;
    m_videoQuality = quality;
    setParam("VideoFrameRate", fps);
    setParam("VideoQuality", int(quality));
    setParam("VideoCodec", int(codec));
}

// The region comes from setVideoRect, not from setVideoOpt; the other three values are those last
// loaded or set.
void RecordParameter::getVideoOpt(QRect& rect, int& fps, RP_CodecType& codec, RP_CodecQuality& quality) const
{
    rect = m_videoRect;
    fps = m_frameRate;
    codec = m_videoCodec;
    quality = m_videoQuality;
}

int RecordParameter::getVideoFrameRate() const { return m_frameRate; }
RP_CodecType RecordParameter::getVideoCodecType() const { return m_videoCodec; }
RP_CodecQuality RecordParameter::getVideoQuality() const { return m_videoQuality; }

void RecordParameter::setAudioQuality(RP_CodecQuality quality)
{
    m_audioQuality = quality;
    setParam("AudioQuality", int(quality));
}

RP_CodecQuality RecordParameter::getAudioQuality() const { return m_audioQuality; }

// Shares m_audioQuality with setAudioQuality, so getAudioQuality answers this value from now on,
// while the key keeps the earlier one and brings it back at the next construction.
void RecordParameter::setAudioOpt(RP_CodecType codec, RP_CodecQuality quality, int channels)
{
    m_audioCodec = codec;
    m_audioQuality = quality;
    m_audioChannels = channels;
}

void RecordParameter::getAudioOpt(RP_CodecType& codec, RP_CodecQuality& quality, int& channels) const
{
    codec = m_audioCodec;
    quality = m_audioQuality;
    channels = m_audioChannels;
}

void RecordParameter::setMouseRecorder(bool enable)
{
    m_mouseEnable = enable;
    setParam("MouseOpt/CursorEnable", enable);
}

bool RecordParameter::isMouseEnable() const { return m_mouseEnable; }

void RecordParameter::setMouseShow(bool show)
{
    m_mouseAlwaysShow = show;
    setParam("MouseOpt/Indicate", show);
}

bool RecordParameter::isMouseAlwaysShow() const { return m_mouseAlwaysShow; }

void RecordParameter::setMouseClick(RP_MouseClick click)
{
    m_mouseClick = click;
    setParam("MouseOpt/MouseClick", int(click));
}

RP_MouseClick RecordParameter::getMouseclick() const { return m_mouseClick; }

// The click colour comes first in the parameters; both are QColor, so swapped arguments would
// compile and exchange the two stored colours.
void RecordParameter::setMouseColor(QColor clickColour, QColor normalColour)
{
    m_mouseClickColor = clickColour;
    setParam("MouseOpt/ColorHighLight", clickColour);
    m_mouseNormalColor = normalColour;
    setParam("MouseOpt/ColorNormal", normalColour);
}

QColor RecordParameter::getMouseClickColor() const { return m_mouseClickColor; }
QColor RecordParameter::getMouseNormalColor() const { return m_mouseNormalColor; }

void RecordParameter::getMouseOpt(bool& cursor, bool& indicator, RP_MouseClick& click, QColor& clickColour,
                                  QColor& normalColour) const
{
    cursor = m_mouseEnable;
    indicator = m_mouseAlwaysShow;
    click = m_mouseClick;
    clickColour = m_mouseClickColor;
    normalColour = m_mouseNormalColor;
}

void RecordParameter::setUsedVideoFmt(RP_Format format)
{
    m_usedVideoFmt = format;
    setParam("VideoFormat", int(format));
    Log(kModule, 1, "set Video formate is %d ", int(format));
}

RP_Format RecordParameter::usedVideoFmt() const
{
    Log(kModule, 1, "get Video formate is %d ", int(m_usedVideoFmt));
    return m_usedVideoFmt;
}

void RecordParameter::setUsedAudioFmt(RP_Format format)
{
    m_usedAudioFmt = format;
    setParam("AudioFormat", int(format));
}

RP_Format RecordParameter::usedAudioFmt() const { return m_usedAudioFmt; }

void RecordParameter::setUsedImgFmt(RP_Format format)
{
    m_usedImgFmt = format;
    setParam("ImageFormat", int(format));
}

RP_Format RecordParameter::usedImgFmt() const { return m_usedImgFmt; }

void RecordParameter::setTimerEnable(bool enable)
{
    m_timerEnable = enable;
    setParam("TimerEnable", enable);
}

bool RecordParameter::timerEnable() const { return m_timerEnable; }

void RecordParameter::setTimerDuration(QTime duration)
{
    m_timerDuration = duration;
    setParam("TimerDuration", duration);
}

QTime RecordParameter::timerDuration() const { return m_timerDuration; }

void RecordParameter::setTimerStopEvent(RecStopEvent event)
{
    m_timerStopEvent = event;
    setParam("TimerStopEvent", int(event));
}

RecStopEvent RecordParameter::timerStopEvent() const { return m_timerStopEvent; }

void RecordParameter::setTimerRepeat(bool repeat)
{
    m_timerRepeat = repeat;
    setParam("TimerRepeat", repeat);
}

bool RecordParameter::TimerRepeat() const { return m_timerRepeat; }

void RecordParameter::setRetinaMode(int mode)
{
    m_retinaMode = mode;
    setParam("RetinaMode", mode);
}

int RecordParameter::getRetinaMode() const { return 0; }
bool RecordParameter::isRetinaAndHalfSizeMode() const { return false; }

void RecordParameter::setCameraDefaultPos(RP_DefalutPos pos) { m_cameraDefaultPos = pos; }
RP_DefalutPos RecordParameter::getCameraDefaultPos() const { return m_cameraDefaultPos; }

// ---- Settings read from the store on every call

// An audio-only recording never has video, whatever the video recorder's switch
// stored: the control bar and the recorder take this answer to choose sound only.
bool RecordParameter::getVideoEnable() const { return !m_audioOnly && boolParam("VideoEnable", false); }
// Writes the switch even during an audio-only recording; getVideoEnable goes on answering false
// until setAudioOnly(false), then gives the stored value.
void RecordParameter::setVideoEnable(bool enable) { setParam("VideoEnable", enable); }

// Valid modes start at 1, so a stored 0 or unreadable text reads as WINDOW_MODLE_ONE. As the key
// is read on every call, a bad value is logged each time.
WindowModle RecordParameter::getWindowModle() const
{
    return rangedParam("WindowModle", WINDOW_MODLE_ONE, WINDOW_MODLE_ONE, WINDOW_MODLE_ONLY_CHOSEN);
}

void RecordParameter::setWindowModle(WindowModle mode) { setParam("WindowModle", int(mode)); }

// The key follows m_videoContent at the moment of the call, and that starts as true. Call
// chooseVideoContent before any of these four, or the switch read or written belongs to the other
// recorder.
bool RecordParameter::getMicEnable() const
{
    return boolParam(m_videoContent ? "Video/MicEnable" : "Audio/MicEnable", false);
}

void RecordParameter::setMicEnable(bool enable)
{
    setParam(m_videoContent ? "Video/MicEnable" : "Audio/MicEnable", enable);
}

bool RecordParameter::getSysAudioEnable() const
{
    return boolParam(m_videoContent ? "Video/AudioEnable" : "Audio/AudioEnable", false);
}

void RecordParameter::setSysAudioEnable(bool enable)
{
    setParam(m_videoContent ? "Video/AudioEnable" : "Audio/AudioEnable", enable);
}

// In the pairs from here on nothing is cached, so a change made through the setter shows at the
// next get. The getter's second argument is the value of a key never stored, and the key text must
// be the same in both halves of a pair.
bool RecordParameter::getCamerastream() const { return boolParam("CameraEnable", false); }
void RecordParameter::setCamerastream(bool enable) { setParam("CameraEnable", enable); }
bool RecordParameter::getAroundMouseCtrl() const { return boolParam("AroundMouseCtrl", false); }
void RecordParameter::setAroundMouseCtrl(bool enable) { setParam("AroundMouseCtrl", enable); }
bool RecordParameter::getMoveRegion() const { return boolParam("MoveRegion", false); }
void RecordParameter::setMoveRegion(bool enable) { setParam("MoveRegion", enable); }
bool RecordParameter::isBeep() const { return boolParam("beep", false); }
void RecordParameter::setBeep(bool enable) { setParam("beep", enable); }
bool RecordParameter::isExcludeFloatBar() const { return boolParam("excludeFloatBar", false); }
void RecordParameter::setExcludeFloatBar(bool enable) { setParam("excludeFloatBar", enable); }
bool RecordParameter::isAutoSave() const { return boolParam("AutoSave", false); }
void RecordParameter::setAutoSave(bool enable) { setParam("AutoSave", enable); }
// Together with isShowBoundary and isHideMainWhenScreenshot, this is on until the user's choice is
// stored; the other switches of this group start off.
bool RecordParameter::isCountDown() const { return boolParam("CountDown", true); }
void RecordParameter::setCountDown(bool enable) { setParam("CountDown", enable); }
bool RecordParameter::isShowBoundary() const { return boolParam("ShowBoundary", true); }
void RecordParameter::setShowBoundary(bool enable) { setParam("ShowBoundary", enable); }
bool RecordParameter::isHideFloat() const { return boolParam("HideFloat", false); }
void RecordParameter::setHideFloat(bool enable) { setParam("HideFloat", enable); }
bool RecordParameter::isHideDesktop() const { return boolParam("HideDesktop", false); }
void RecordParameter::setHideDesktop(bool enable) { setParam("HideDesktop", enable); }
bool RecordParameter::isHideTaskbar() const { return boolParam("HideTaskbar", false); }
void RecordParameter::setHideTaskbar(bool enable) { setParam("HideTaskbar", enable); }
bool RecordParameter::isHideMainWhenScreenshot() const { return boolParam("HideMain", true); }
void RecordParameter::setHideMainWhenScreenshot(bool enable) { setParam("HideMain", enable); }
bool RecordParameter::isMini() const { return boolParam("mini", false); }
void RecordParameter::setMini(bool enable) { setParam("mini", enable); }
// The key must stay spelled exactly as it is: under another spelling, choices already stored would
// no longer be found and would read as false.
bool RecordParameter::isCloseWhenClose() const { return boolParam("CloseWhenClos", false); }
void RecordParameter::setCloseWhenClose(bool enable) { setParam("CloseWhenClos", enable); }
bool RecordParameter::isFollowTheme() const { return boolParam("FollowSystemTheme", false); }
void RecordParameter::setFollowTheme(bool enable) { setParam("FollowSystemTheme", enable); }

// ---- Memory-only values

void RecordParameter::setVideoRect(QRect rect)
{
    // Leaves m_ratio as it was. To get the ratio of a new region, call this first and setKeepRatio
    // after it. The log shows edges, not sizes: 1920 x 1080 at the origin appears as (0,0,
    // 1919,1079).
    m_videoRect = rect;
    Log(kModule, 1, "rect(%d,%d, %d,%d)", rect.left(), rect.top(), rect.right(), rect.bottom());
}

QRect RecordParameter::getVideoRect() const
{
    Log(kModule, 1, "get rect(%d,%d, %d,%d)", m_videoRect.left(), m_videoRect.top(), m_videoRect.right(),
        m_videoRect.bottom());
    return m_videoRect;
}

void RecordParameter::setKeepRatio(bool keep)
{
    // Done for false as well as true, so each call refreshes what getRatio answers.
    updateRatio();
    m_keepRatio = keep;
}

bool RecordParameter::iskeepRatio() const { return m_keepRatio; }
double RecordParameter::getRatio() const { return m_ratio; }
void RecordParameter::setWindowRecord(bool window) { m_windowRecord = window; }
bool RecordParameter::isWindowRecord() const { return m_windowRecord; }
void RecordParameter::setWindowList(QList<int> ids) { m_windowList = std::move(ids); }
QList<int> RecordParameter::getWindowList() const { return m_windowList; }
void RecordParameter::setAudioOnly(bool audioOnly) { m_audioOnly = audioOnly; }
bool RecordParameter::isAudioOnly() const { return m_audioOnly; }
void RecordParameter::setOnlyRecordCamera(bool only) { m_onlyRecordCamera = only; }
bool RecordParameter::isOnlyRecordCamera() const { return m_onlyRecordCamera; }
void RecordParameter::setCameraIndex(int index) { m_cameraIndex = index; }
int RecordParameter::getCameraIndex() const { return m_cameraIndex; }
void RecordParameter::setCameraResolution(CameraResolution resolution) { m_cameraResolution = resolution; }
CameraResolution RecordParameter::getCameraResolution() const { return m_cameraResolution; }
void RecordParameter::setAroundMouse(bool around) { m_aroundMouse = around; }
bool RecordParameter::isAroundMouse() const { return m_aroundMouse; }
void RecordParameter::setFollowMouse(bool follow) { m_followMouse = follow; }
bool RecordParameter::isFollowMouse() const { return m_followMouse; }
void RecordParameter::setAroundMouseSize(QSize size) { m_aroundMouseSize = size; }
QSize RecordParameter::getAroundMouseSize() const { return m_aroundMouseSize; }

void RecordParameter::setUseDisplayName(QString name)
{
    m_useDisplayName = std::move(name);
    Log(kModule, 1, "use display name:%s", qUtf8Printable(m_useDisplayName));
}

// Looks the name up anew on each call, so the answer follows the display when its index changes.
// Of several displays with the same name the lowest index wins. Since 0 is also the answer for no
// match and for no displays at all, it does not prove that the chosen display is present.
int RecordParameter::getUseDisplayIndex() const
{
    const int count = GetDisplayCount();
    for (int index = 0; index < count; ++index) {
        if (displayName(index) == m_useDisplayName)
            return index;
    }
    return 0;
}

// Only selects which keys are used; the values stored for the two recorders are not copied or
// changed.
void RecordParameter::chooseVideoContent(bool video) { m_videoContent = video; }

// ---- Derived answers

bool RecordParameter::needStopRecord(qint64 elapsedSeconds) const
{
    if (!m_timerEnable)
        return false;
    // An invalid duration counts as 0 seconds.
    const qint64 length = m_timerDuration.isValid() ? QTime(0, 0, 0).secsTo(m_timerDuration) : 0;
    // Reaching the length is enough: with 00:01:30 the length is 90, so 89 elapsed seconds give
    // false and 90 give true. A length of 0 gives true at once, even at 0 elapsed seconds.
    return length <= elapsedSeconds;
}

QRect RecordParameter::fixVideoRect(int width, int height, QRect around) const
{
    // The centre is an inclusive pixel position, hence the width - 1 and height - 1 below. For
    // around covering 0 to 99 the centre is 49; a width of 40 starts at 49 - 19 = 30 and ends at
    // 69, whose centre is 49 again. around must be in the selected display's own coordinates,
    // which start at (0, 0).
    const QPoint centre = around.center();
    QRect rect(centre.x() - (width - 1) / 2, centre.y() - (height - 1) / 2, width, height);

    const QRect display = selectedDisplayRect();
    // Bottom and right are corrected before top and left, so the top-left corner wins when both
    // sides stick out. On a 1920 wide display, a width of 800 starting at 1401 ends at 2200 and is
    // moved to start at 1120. A width of 2000 is first moved to start at -80, then to 0, and runs
    // past the right edge. In the reverse order it would stay at -80.
    if (rect.bottom() > display.bottom())
        rect.moveBottom(display.bottom());
    if (rect.right() > display.right())
        rect.moveRight(display.right());
    if (rect.top() < display.top())
        rect.moveTop(display.top());
    if (rect.left() < display.left())
        rect.moveLeft(display.left());
    return rect;
}
