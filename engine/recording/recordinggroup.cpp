/*
 * Checks requests to record the screen, a window or sound, and turns each accepted one into a
 * prepared recorder object. start() keeps the X connection and root window, which later serve to
 * measure windows and the screen. The setters store colours and the HEVC option, and
 * scVideoRecord() copies them into the setup it builds, so they must be called before the
 * recording they are meant for. A refused request is logged with its reason and gives an empty
 * handle.
 */
#include "engine/recording/recordinggroup.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/codectable.h"
#include "engine/recording/audiorecorderobject.h"
#include "engine/recording/screenrecorderobject.h"
#include "engine/region/currentdisplay.h"
#include "engine/region/regiongroup.h"
#include "engine/watermark/watermarkstore.h"

extern "C" {
#include <libavutil/log.h>
}

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace capengine {

namespace {

// Looks an id up in a codec list of at most eight entries, where a 0 ends the list early. An id of
// 0 therefore never matches.
bool listed(const int32_t* list, int32_t id)
{
    for (int i = 0; i < 8 && list[i] != 0; ++i) {
        if (list[i] == id)
            return true;
    }
    return false;
}

} // namespace

RecordingGroup::RecordingGroup() : EngineGroup("recording") {}

bool RecordingGroup::start(const EngineContext& context)
{
    // Encoder statistics and notices would flood the application's error output; real
    // failures are logged by the recorder with its own words.
    av_log_set_level(AV_LOG_ERROR);
    m_xcb = context.xcb;
    if (m_xcb) {
        // Steps through the server's screens to the one numbered xcbScreen. The iterator's rem
        // counts the screens left, so a number past the last one ends the loop with rem 0 and
        // m_root is not set.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_xcb));
        for (int i = 0; i < context.xcbScreen && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem)
            m_root = it.data->root;
    }
    return true;
}

bool RecordingGroup::windowSize(uint32_t window, int& width, int& height) const
{
    if (!m_xcb || !window)
        return false;
    // Waits for the server's answer. With no error pointer given, a window that is gone simply
    // yields a null reply. The reply is allocated by XCB and must be freed here. On failure width
    // and height are left untouched.
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(m_xcb, xcb_get_geometry(m_xcb, window), nullptr);
    if (!reply)
        return false;
    width = reply->width;
    height = reply->height;
    std::free(reply);
    return true;
}

bool RecordingGroup::rootSize(int& width, int& height) const
{
    return windowSize(m_root, width, height);
}

void RecordingGroup::SetHEVC10BITEnabled(bool enabled)
{
    m_hevc10Bit = enabled;
}

void RecordingGroup::SetMouseHighLightColor(ColorRef color)
{
    m_highlightColor = color;
}

void RecordingGroup::SetMouseNormalColor(ColorRef color)
{
    m_normalColor = color;
}

void RecordingGroup::SetRecordBoxColor(LineColors lines)
{
    m_recordBox = lines;
}

void RecordingGroup::SetPauseBoxColor(LineColors lines)
{
    m_pauseBox = lines;
}

// Runs in a fixed order: arguments and codecs, then the rectangle in device pixels, then even and
// limited sizes, then the setup. Nothing is created until every check has passed.
CBasePtr<CScreenRecoderObject> RecordingGroup::scVideoRecord(CRecoderCallback* cb,
                                                             OutputVideoFileType type,
                                                             const char* path, VideoOpt video,
                                                             AudioOpt audio, MouseOpt mouse,
                                                             bool showBoundary,
                                                             WindowListOption option,
                                                             const uint32_t* excludeIds,
                                                             int excludeCount,
                                                             const uint32_t* includeIds,
                                                             int includeCount)
{
    auto refuse = [](const char* why) {
        EngineLog::write(2, "recording", "scVideoRecord refused: %s", why);
        return CBasePtr<CScreenRecoderObject>();
    };
    if (!ready())
        return refuse("the engine is not initialised");
    if (!cb || !path || !*path)
        return refuse("no callback or no path");
    // A null list is accepted only with a count of 0, because the lists are later copied by
    // pointer and count.
    if (excludeCount < 0 || includeCount < 0 || (excludeCount > 0 && !excludeIds) ||
        (includeCount > 0 && !includeIds))
        return refuse("bad window list");
    const AVFormatCodecs* codecs = CodecTable::forContainer(type);
    if (!codecs)
        return refuse("unknown container");
    if (!listed(codecs->video, video.codec))
        return refuse("the video codec is not recordable into the container");
    const bool gif = type == OutputVideo_GIF;
    // A GIF drops the sound request instead of refusing it, and its audio codec is then not
    // checked at all.
    const bool sound = !gif && (audio.systemSound || audio.microphone);
    if (sound && !listed(codecs->audio, audio.codec))
        return refuse("the audio codec is not recordable into the container");
    if (video.fps < 1 || video.fps > 120)
        return refuse("bad frame rate");

    // The region comes in units; it is grabbed, cropped and encoded in device pixels:
    // units × the display's scale, fractional edges rounded outward.
    const bool oneWindow = option == WindowList_OneWindow;
    int x = 0, y = 0, w = 0, h = 0;
    if (oneWindow) {
        if (includeCount < 1 || includeIds[0] == 0)
            return refuse("no window to record");
        // A window is read from its own pixels, wherever it is, at its own size.
        if (!windowSize(includeIds[0], w, h) || w < 1 || h < 1)
            return refuse("unknown window");
    } else {
        const CRect region = ::ConvertCurrentDisplayRectToScreen(video.rect);
        // Written as a negated >= so that a NaN edge, which fails every comparison, would be
        // refused as well.
        if (!(region.right - region.left >= 1) || !(region.bottom - region.top >= 1))
            return refuse("the region is empty");
        const QRect native = CurrentDisplay::toNative(
            QRectF(region.left, region.top, region.right - region.left, region.bottom - region.top));
        x = native.x();
        y = native.y();
        w = native.width();
        h = native.height();
        // The region must lie on the screen as it is now; an edge that rounding put a
        // pixel or two past it is pulled back.
        int rootW = 0, rootH = 0;
        // On a root 1920 wide, x = -1 with w = 1922 ends at 1921, which is within the slack; x
        // becomes 0 and w becomes 1920. When the root's size cannot be read, the check and the
        // clamping are both skipped.
        if (rootSize(rootW, rootH)) {
            constexpr int kRoundingSlack = 2;
            if (x < -kRoundingSlack || y < -kRoundingSlack || x + w > rootW + kRoundingSlack ||
                y + h > rootH + kRoundingSlack)
                return refuse("the region does not lie on the screen");
            x = std::max(0, x);
            y = std::max(0, y);
            w = std::min(w, rootW - x);
            h = std::min(h, rootH - y);
        }
    }
    // The clamping above can leave nothing: x = 1921 with w = 1 passes the slack on a root 1920
    // wide, but w then becomes -1.
    if (w < 1 || h < 1)
        return refuse("the region is empty");
    // Taken before the rounding to even sizes, so the recorder also gets the window's true size.
    const int windowWidth = w, windowHeight = h;
    // The recorded rectangle in units, which the watermark's rectangle refers to.
    QSize unitsSize;
    if (oneWindow) {
        const CRect r = ::GetWindowRect(includeIds[0]);
        unitsSize = QSize(int(r.right - r.left), int(r.bottom - r.top));
    } else {
        unitsSize = QSize(int(video.rect.right - video.rect.left), int(video.rect.bottom - video.rect.top));
    }
    // The YUV 4:2:0 and 4:2:2 encoders need even sizes.
    if (!gif) {
        // Clearing the lowest bit rounds down, 1081 to 1080; the minimum of 2 keeps a size of 1
        // from becoming 0.
        w = std::max(2, w & ~1);
        h = std::max(2, h & ~1);
    }
    int outW = w, outH = h;
    if (outW > kMaxOutputWidth || outH > kMaxOutputHeight) {
        // The smaller ratio is used for both sides, so both fit and the proportions hold apart
        // from rounding. A region twice kMaxOutputWidth wide, with its height within the limit, is
        // halved both ways. Only the output size changes; the grabbed size stays w by h.
        const double scale = std::min(double(kMaxOutputWidth) / outW, double(kMaxOutputHeight) / outH);
        outW = std::max(2, int(outW * scale) & ~1);
        outH = std::max(2, int(outH * scale) & ~1);
    }

    ScreenRecorderObject::Setup setup;
    setup.callback = cb;
    setup.container = type;
    setup.path = path;
    setup.regionX = x;
    setup.regionY = y;
    setup.width = w;
    setup.height = h;
    setup.outWidth = outW;
    setup.outHeight = outH;
    setup.fps = video.fps;
    setup.videoCodec = video.codec;
    setup.quality = video.quality;
    setup.hevc10Bit = m_hevc10Bit;
    setup.systemSound = sound && audio.systemSound;
    setup.microphone = sound && audio.microphone;
    setup.audioCodec = audio.codec;
    setup.audioQuality = audio.quality;
    // Mode 1 is passed on only when movable is 0. Mode 1 with movable 1 becomes mode 0 here and
    // sets setup.movable below instead, so the two are never on together. Mode 2 is kept whatever
    // movable says, and other values become 0.
    setup.regionMode = (mouse.regionMode == 1 && mouse.movable == 0) ? 1 : (mouse.regionMode == 2 ? 2 : 0);
    setup.decoration.cursor = mouse.cursor && option != WindowList_OneWindow;
    setup.decoration.indicator = mouse.indicator;
    setup.decoration.clickEffect = (mouse.clickEffect == 1 || mouse.clickEffect == 2) ? mouse.clickEffect : 0;
    setup.decoration.highlightColor = m_highlightColor;
    setup.decoration.normalColor = m_normalColor;
    // Mapped to the grabbed size w by h, not to the output size, which may be smaller.
    setup.decoration.watermark = WatermarkStore::mappedTo(
        WatermarkStore::current(), WatermarkStore::referenceFrame(unitsSize), QSize(w, h));
    // With any other option the caller's lists are not copied into the setup.
    if (option == WindowList_ExcludeListed || option == WindowList_OnlyListed) {
        setup.windowOption = int(option);
        setup.excluded.assign(excludeIds, excludeIds + excludeCount);
        setup.included.assign(includeIds, includeIds + includeCount);
    }
    setup.movable = !oneWindow && mouse.regionMode == 1 && mouse.movable == 1;
    setup.showBoundary = showBoundary;
    // Must come after the general assignments above, because it overrides the mouse options they
    // copied.
    if (oneWindow) {
        // The window's own pixels from its top-left; the pointer is not drawn over it.
        setup.window = includeIds[0];
        setup.windowWidth = windowWidth;
        setup.windowHeight = windowHeight;
        setup.regionX = 0;
        setup.regionY = 0;
        setup.regionMode = 0;
        setup.decoration.indicator = false;
        setup.decoration.clickEffect = 0;
    }
    // A recorded window is framed in the window frame's colours; a region in the
    // recording's.
    setup.recordColors = oneWindow ? RegionGroup::windowCropBoxLines() : m_recordBox;
    setup.pauseColors = m_pauseBox;

    auto* recorder = new ScreenRecorderObject;
    CBasePtr<CScreenRecoderObject> handle(recorder);
    // When preparing fails the caller gets an empty handle, not the recorder that could not be
    // prepared.
    if (!recorder->prepare(setup))
        return refuse("the recording could not be prepared");
    EngineLog::write(1, "recording", "prepared %s: region (%d,%d) %dx%d -> %dx%d, %d fps, codec %d, sound %d/%d",
                     path, x, y, w, h, outW, outH, video.fps, video.codec, int(setup.systemSound),
                     int(setup.microphone));
    return handle;
}

// Needs a callback and at least one of the two sources. Unlike scVideoRecord() it takes no output
// path, and the stored colours and options play no part.
CBasePtr<CAudioRecoderObject> RecordingGroup::scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                                            bool microphone, int channels,
                                                            const char* reserved)
{
    (void)channels;   // always two channels
    (void)reserved;
    if (!ready()) {
        EngineLog::write(2, "recording", "scAudioRecord refused: the engine is not initialised");
        return {};
    }
    if (!cb || (!systemSound && !microphone)) {
        EngineLog::write(2, "recording", "scAudioRecord refused: no callback or no source");
        return {};
    }
    auto* recorder = new AudioRecorderObject;
    CBasePtr<CAudioRecoderObject> handle(recorder);
    if (!recorder->prepare(cb, systemSound, microphone)) {
        EngineLog::write(2, "recording", "scAudioRecord: the recording could not be prepared");
        return {};
    }
    return handle;
}

} // namespace capengine
