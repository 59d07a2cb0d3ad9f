/*
 * Encodes frames with x264 and queues the resulting packets. open() fixes the settings and must
 * succeed first; send() passes each frame to encodeOne(), which appends at most one packet to
 * m_ready, and receive() takes packets from the front. Since x264 may hold frames back, a packet
 * often belongs to an earlier frame than the one just sent, and the null frame at the end drains
 * the rest. Change maps lent to x264 stay in m_maps until frameOut() finds them finished.
 */
#include "engine/recording/x264stream.h"

#include "engine/core/enginelog.h"

extern "C" {
#include <x264.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace capengine {

namespace {

constexpr int kMacroblock = 16;
// The NAL unit type of x264's own note on its version and settings.
constexpr int kNalSei = 6;

// x264 ends its messages with a newline, which is cut off before the text goes to the log.
// Messages longer than the buffer are truncated by vsnprintf.
void logFromX264(void*, int level, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line(text);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    EngineLog::write(level <= X264_LOG_ERROR ? 2 : 1, "recording", "x264: %s", line.c_str());
}

bool parse(x264_param_t& p, const char* name, const std::string& value)
{
    if (x264_param_parse(&p, name, value.c_str()) == 0)
        return true;
    EngineLog::write(2, "recording", "x264 refused %s=%s", name, value.c_str());
    return false;
}

} // namespace

X264Stream::X264Stream() = default;

// The encoder is closed in the body, before the members are destroyed, so the maps in m_maps
// outlive x264's use of them.
X264Stream::~X264Stream()
{
    if (m_encoder)
        x264_encoder_close(m_encoder);
}

// The preset fills the whole parameter struct, so it has to come first; every assignment after it
// overrides a preset value.
bool X264Stream::open(const Options& o)
{
    x264_param_t p;
    if (x264_param_default_preset(&p, "veryfast", nullptr) < 0)
        return false;
    p.pf_log = logFromX264;
    p.i_log_level = X264_LOG_WARNING;
    p.i_csp = X264_CSP_NV12;
    p.i_bitdepth = 8;
    // At 8 bits a constant quantiser of 0 is x264's lossless mode; a CRF value would have no
    // meaning there.
    if (o.lossless) {
        p.rc.i_rc_method = X264_RC_CQP;
        p.rc.i_qp_constant = 0;
    } else {
        p.rc.i_rc_method = X264_RC_CRF;
        p.rc.f_rf_constant = float(o.crf);
    }
    // At most one second between key frames: at 30 fps, every 30th frame at the latest.
    p.i_keyint_max = o.fps;
    p.i_width = o.width;
    p.i_height = o.height;
    p.vui.i_sar_width = 1;
    p.vui.i_sar_height = 1;
    // One tick is one frame, so the pts of the frames sent must count frames: at 30 fps, pts 90 is
    // second 3.
    p.i_timebase_num = 1;
    p.i_timebase_den = o.fps;
    p.i_fps_num = o.fps;
    p.i_fps_den = 1;
    p.i_threads = o.threads;
    p.b_open_gop = 0;
    // Limited-range BT.709, as the converter writes it.
    p.vui.b_fullrange = 0;
    p.vui.i_colmatrix = AVCOL_SPC_BT709;
    p.vui.i_colorprim = AVCOL_PRI_BT709;
    p.vui.i_transfer = AVCOL_TRC_BT709;
    p.b_repeat_headers = o.globalHeader ? 0 : 1;
    // The lookahead thread's own frame buffer adds memory and latency, not quality.
    if (!parse(p, "sync-lookahead", "0") || !parse(p, "rc-lookahead", std::to_string(o.lookahead)) ||
        (o.slicedThreads && !parse(p, "sliced-threads", "1")))
        return false;
    // Costs nothing until a picture comes with its map (it keeps each block's quantiser).
    p.analyse.b_mb_info = 1;

    m_encoder = x264_encoder_open(&p);
    if (!m_encoder) {
        EngineLog::write(2, "recording", "x264 did not open for %dx%d", o.width, o.height);
        return false;
    }
    // Reads back the settings in force, since x264 may adjust what was asked for. The reorder
    // depth depends on them: 0 without B pictures, 1 with them, 2 when B pictures may be
    // references themselves.
    x264_encoder_parameters(m_encoder, &p);
    m_reorder = p.i_bframe ? (p.i_bframe_pyramid ? 2 : 1) : 0;
    // Rounded up, so a partly filled block at the edge counts: a height of 1080 gives 1095 / 16 =
    // 68 rows.
    m_mbWidth = (o.width + kMacroblock - 1) / kMacroblock;
    m_mbHeight = (o.height + kMacroblock - 1) / kMacroblock;
    if (o.globalHeader) {
        x264_nal_t* nals = nullptr;
        int count = 0;
        if (x264_encoder_headers(m_encoder, &nals, &count) < 0)
            return false;
        // The parameter sets go to the container's header, while x264's note is kept back for the
        // first packet.
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t>& into = nals[i].i_type == kNalSei ? m_sei : m_headers;
            into.insert(into.end(), nals[i].p_payload, nals[i].p_payload + nals[i].i_payload);
        }
    }
    return true;
}

bool X264Stream::send(const AVFrame* frame, const std::vector<QRect>* changedSince)
{
    if (!m_encoder)
        return false;
    if (m_ended)
        return !frame;   // the end again changes nothing; no frame may follow it
    if (frame)
        return encodeOne(frame, changedSince);
    m_ended = true;
    // Each call without a picture pushes out delayed frames, and the loop runs until x264 holds
    // none. The packets wait in m_ready for receive().
    while (x264_encoder_delayed_frames(m_encoder) > 0) {
        if (!encodeOne(nullptr, nullptr))
            return false;
    }
    return true;
}

bool X264Stream::encodeOne(const AVFrame* frame, const std::vector<QRect>* changedSince)
{
    x264_picture_t in;
    x264_picture_t* input = nullptr;
    if (frame) {
        x264_picture_init(&in);
        const bool nv12 = frame->format == AV_PIX_FMT_NV12;
        in.img.i_csp = nv12 ? X264_CSP_NV12 : X264_CSP_I420;
        in.img.i_plane = nv12 ? 2 : 3;
        for (int i = 0; i < in.img.i_plane; ++i) {
            in.img.plane[i] = frame->data[i];
            in.img.i_stride[i] = frame->linesize[i];
        }
        in.i_pts = frame->pts;
        switch (frame->pict_type) {
        case AV_PICTURE_TYPE_I: in.i_type = X264_TYPE_KEYFRAME; break;
        case AV_PICTURE_TYPE_P: in.i_type = X264_TYPE_P; break;
        case AV_PICTURE_TYPE_B: in.i_type = X264_TYPE_B; break;
        default: in.i_type = X264_TYPE_AUTO; break;
        }
        if (changedSince) {
            // Every macroblock the changes do not touch is the one of the frame before.
            const size_t blocks = size_t(m_mbWidth) * m_mbHeight;
            Map kept;
            kept.pts = frame->pts;
            kept.blocks.reset(new (std::nothrow) uint8_t[blocks]);
            uint8_t* map = kept.blocks.get();
            if (!map)
                return false;
            std::memset(map, X264_MBINFO_CONSTANT, blocks);
            int64_t changedBlocks = 0;
            for (const QRect& r : *changedSince) {
                if (r.isEmpty())
                    continue;
                // QRect's right and bottom are inclusive, so dividing them gives the last block
                // touched. A change from x 20 to x 40 clears columns 1 and 2. The limits keep
                // rectangles that reach past the picture inside the map.
                const int left = std::max(0, r.left() / kMacroblock);
                const int top = std::max(0, r.top() / kMacroblock);
                const int right = std::min(m_mbWidth - 1, r.right() / kMacroblock);
                const int bottom = std::min(m_mbHeight - 1, r.bottom() / kMacroblock);
                for (int y = top; y <= bottom; ++y)
                    for (int x = left; x <= right; ++x) {
                        uint8_t& block = map[size_t(y) * m_mbWidth + x];
                        // Counted only when the mark is still set, so overlapping rectangles do
                        // not count a block twice.
                        changedBlocks += block != 0;
                        block = 0;
                    }
            }
            in.prop.mb_info = map;
            in.prop.mb_info_free = nullptr;   // ours until x264 is done with the frame
            m_maps.push_back(std::move(kept));
            ++m_hintedFrames;
            m_unchangedBlocks += int64_t(blocks) - changedBlocks;
        }
        input = &in;
    }
    x264_nal_t* nals = nullptr;
    int count = 0;
    x264_picture_t out;
    const int size = x264_encoder_encode(m_encoder, &nals, &count, input, &out);
    if (size < 0)
        return false;
    // No output is normal here: x264 has taken the picture in but is still waiting for later ones.
    if (size == 0)
        return true;
    // x264 reuses its output buffer at the next encode call, so the bytes are copied into a packet
    // of their own.
    AVPacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), int(m_sei.size()) + size) < 0)
        return false;
    // x264's note goes before the first picture, as libavcodec writes it. The units of one
    // picture lie one after the other in x264's buffer.
    if (!m_sei.empty())
        std::memcpy(packet->data, m_sei.data(), m_sei.size());
    std::memcpy(packet->data + m_sei.size(), nals[0].p_payload, size_t(size));
    m_sei.clear();
    // These times come from the picture that came out, not from the one passed in.
    packet->pts = out.i_pts;
    packet->dts = out.i_dts;
    frameOut(out.i_pts);
    if (out.b_keyframe)
        packet->flags |= AV_PKT_FLAG_KEY;
    m_ready.push_back(std::move(packet));
    return true;
}

// Erases before it marks, so a map survives the packet of its own frame and goes with the next
// one. The packet for pts 5 marks map 5, and the packet after it frees that map. This also runs
// for frames without a map, which then only release older ones.
void X264Stream::frameOut(int64_t pts)
{
    // Every frame whose packet came out before this one is done: this frame was started
    // after all of them.
    m_maps.erase(std::remove_if(m_maps.begin(), m_maps.end(), [](const Map& m) { return m.out; }), m_maps.end());
    for (Map& m : m_maps)
        if (m.pts == pts)
            m.out = true;
}

int X264Stream::receive(AVPacket* packet)
{
    // The end is reported only once the queue is empty, so packets from the final drain are still
    // delivered.
    if (m_ready.empty())
        return m_ended ? AVERROR_EOF : AVERROR(EAGAIN);
    av_packet_move_ref(packet, m_ready.front().get());
    m_ready.pop_front();
    return 0;
}

} // namespace capengine
