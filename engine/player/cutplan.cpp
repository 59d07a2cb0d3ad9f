#include "engine/player/cutplan.h"

#include "engine/mediainfo/ffmpegdeleters.h"
#include "engine/player/mediareader.h"
#include "engine/player/nalunits.h"

#include <algorithm>

namespace capengine {

namespace {
// Times within a microsecond count as equal, as in the reader's seeking.
constexpr double kSlack = 1e-6;
} // namespace

CutPlan CutPlan::fromPackets(const std::vector<Packet>& decodeOrder, bool reachedEnd, double begin, double end,
                             const std::function<double(int64_t)>& seconds)
{
    CutPlan plan;
    if (decodeOrder.empty())
        return plan;
    // A picture decoded after a key frame but shown before it belongs to the interval
    // before: such intervals cannot be cut apart by copying.
    int64_t lastKeyPts = INT64_MIN;
    for (const Packet& p : decodeOrder) {
        if (p.key)
            lastKeyPts = p.pts;
        else if (lastKeyPts != INT64_MIN && p.pts < lastKeyPts)
            plan.openGop = true;
    }
    std::vector<Packet> frames = decodeOrder;
    std::sort(frames.begin(), frames.end(), [](const Packet& a, const Packet& b) { return a.pts < b.pts; });
    const int n = int(frames.size());
    int first = 0;
    for (int i = 0; i < n; ++i)
        if (seconds(frames[size_t(i)].pts) <= begin + kSlack)
            first = i;
    int last = first;
    for (int i = first + 1; i < n && seconds(frames[size_t(i)].pts) < end - kSlack; ++i)
        last = i;
    plan.valid = true;
    plan.firstPts = frames[size_t(first)].pts;
    plan.firstSeconds = seconds(plan.firstPts);
    plan.lastPts = frames[size_t(last)].pts;

    // The copy starts at the first key frame of the range and stops at the key frame
    // that ends the last interval the range holds whole.
    int copyFrom = first;
    while (copyFrom <= last && !frames[size_t(copyFrom)].key)
        ++copyFrom;
    int copyUntil = last + 1;
    const bool boundaryAfterLast = last + 1 < n ? frames[size_t(last + 1)].key : reachedEnd;
    if (!boundaryAfterLast) {
        copyUntil = last;
        while (copyUntil > first && !frames[size_t(copyUntil)].key)
            --copyUntil;
        if (!frames[size_t(copyUntil)].key)
            copyUntil = first;
    }
    if (copyFrom < copyUntil) {
        plan.copyFromPts = frames[size_t(copyFrom)].pts;
        plan.copyToEnd = copyUntil >= n;
        plan.copyUntilPts = plan.copyToEnd ? INT64_MAX : frames[size_t(copyUntil)].pts;
        plan.copyFrames = copyUntil - copyFrom;
        plan.headFrames = copyFrom - first;
        plan.tailFrames = last + 1 - copyUntil;
        plan.cleanStart = frames[size_t(copyFrom)].clean;
        plan.copyFirstDts = frames[size_t(copyFrom)].dts;
    } else {
        plan.headFrames = last + 1 - first;
    }
    return plan;
}

CutPlan CutPlan::make(AVFormatContext* input, int stream, const VideoReader& reader, double begin, double end,
                      int lengthSize)
{
    const AVCodecID codec = input->streams[stream]->codecpar->codec_id;
    if (av_seek_frame(input, stream, reader.ticksOf(std::max(0.0, begin)), AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(input, -1, 0, AVSEEK_FLAG_BYTE);
    std::vector<Packet> packets;
    AVPacketPtr packet(av_packet_alloc());
    bool reachedEnd = true;
    int64_t stopPts = INT64_MAX;   // the key frame past the end, once seen
    while (av_read_frame(input, packet.get()) >= 0) {
        if (packet->stream_index != stream || packet->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet.get());
            continue;
        }
        Packet p;
        p.pts = packet->pts;
        p.dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        p.key = packet->flags & AV_PKT_FLAG_KEY;
        p.clean = p.key && NalUnits::startsClean(codec, packet->data, size_t(packet->size), lengthSize);
        av_packet_unref(packet.get());
        if (p.pts > stopPts)
            break;
        packets.push_back(p);
        // A key frame at or after the end: the range's pictures came before it, except
        // pictures shown before it that it brings along (an open interval).
        if (p.key && stopPts == INT64_MAX && reader.secondsOf(p.pts) >= end - kSlack && packets.size() > 1) {
            reachedEnd = false;
            stopPts = p.pts;
        }
    }
    return fromPackets(packets, reachedEnd, begin, end, [&reader](int64_t pts) { return reader.secondsOf(pts); });
}

} // namespace capengine
