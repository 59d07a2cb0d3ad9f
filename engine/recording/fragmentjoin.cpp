#include "engine/recording/fragmentjoin.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/ffmpegdeleters.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace capengine {

namespace {

constexpr uint32_t fourcc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// tfhd and trun flags, and the sample flag that marks a sample that is not a key frame.
constexpr uint32_t kTfhdBaseDataOffset = 0x000001, kTfhdDescriptionIndex = 0x000002,
                   kTfhdDefaultDuration = 0x000008, kTfhdDefaultSize = 0x000010,
                   kTfhdDefaultFlags = 0x000020, kTfhdBaseIsMoof = 0x020000;
constexpr uint32_t kTrunDataOffset = 0x001, kTrunFirstSampleFlags = 0x004, kTrunDuration = 0x100,
                   kTrunSize = 0x200, kTrunFlags = 0x400, kTrunCompositionOffset = 0x800;
constexpr uint32_t kSampleIsNotSync = 0x10000;

std::atomic<int> s_failureForTest{FragmentJoin::NoFailure};

struct Box
{
    uint32_t type = 0;
    int64_t offset = 0;   // of the box's first byte
    int64_t size = 0;     // header included
    int header = 8;
    bool toTheEnd = false;   // its size said "up to the end of the space" (0)
    int64_t end() const { return offset + size; }
};

// Big-endian fields of a box read into memory; any read past the end clears ok.
class Fields
{
public:
    Fields(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    size_t left() const { return m_ok ? m_size - m_at : 0; }
    uint32_t u32() { return uint32_t(take(4)); }
    uint64_t u64() { return take(8); }
    void skip(size_t n)
    {
        if (n > left())
            m_ok = false;
        else
            m_at += n;
    }

private:
    uint64_t take(size_t n)
    {
        if (n > left()) {
            m_ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | m_data[m_at + i];
        m_at += n;
        return v;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

// Sizes beyond this are damage, never a box cut short: no file system holds a file of
// 2^62 bytes, and below it no sum of an offset and a size can overflow.
constexpr uint64_t kMaxBoxEnd = uint64_t(1) << 62;

enum class Fit { Whole, CutShort, Damaged };

// The box whose header starts `header` (the bytes from `at` on, up to 16 of them), in a
// space that ends at `end`: Whole when it lies inside it; CutShort when the space ends
// before the box (or its header) does; Damaged when its size cannot be (smaller than its
// header, or beyond any file). Sizes are checked before any sum, so none wraps.
Fit boxAt(const uint8_t* header, size_t available, int64_t at, int64_t end, Box& box)
{
    Fields f(header, available);
    box = Box{};
    box.offset = at;
    uint64_t size = f.u32();
    box.type = f.u32();
    if (size == 1) {
        size = f.u64();
        box.header = 16;
    } else if (size == 0) {
        size = uint64_t(end - at);   // to the end
        box.toTheEnd = true;
    }
    if (!f.ok())
        return Fit::CutShort;
    if (size < uint64_t(box.header) || size > kMaxBoxEnd - uint64_t(at))
        return Fit::Damaged;
    if (size > uint64_t(end - at))
        return Fit::CutShort;
    box.size = int64_t(size);
    return Fit::Whole;
}

// The boxes that fill [begin, end) of a buffer; `filled` (when given) tells whether they
// fill it exactly, as the boxes inside a fragment always do. Stops at one that does not
// fit.
std::vector<Box> childBoxes(const uint8_t* data, int64_t begin, int64_t end, bool* filled = nullptr)
{
    std::vector<Box> boxes;
    Box box;
    int64_t at = begin;
    for (; at + 8 <= end && boxAt(data + at, size_t(end - at), at, end, box) == Fit::Whole; at = box.end())
        boxes.push_back(box);
    if (filled)
        *filled = at == end;
    return boxes;
}

const Box* findBox(const std::vector<Box>& boxes, uint32_t type)
{
    for (const Box& b : boxes) {
        if (b.type == type)
            return &b;
    }
    return nullptr;
}

bool readAt(int fd, int64_t offset, void* into, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, static_cast<uint8_t*>(into) + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool writeAt(int fd, int64_t offset, const void* from, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, static_cast<const uint8_t*>(from) + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The file's top-level boxes, up to the first that is cut short (a recording whose
// writing failed ends in one); false when one is damaged (a size no box can have).
bool topLevelBoxes(int fd, int64_t fileSize, std::vector<Box>& boxes)
{
    Box box;
    for (int64_t at = 0; at + 8 <= fileSize; at = box.end()) {
        uint8_t header[16];
        const size_t want = size_t(std::min<int64_t>(sizeof header, fileSize - at));
        if (!readAt(fd, at, header, want))
            break;
        const Fit fit = boxAt(header, want, at, fileSize, box);
        if (fit == Fit::Damaged)
            return false;
        if (fit == Fit::CutShort)
            break;
        boxes.push_back(box);
    }
    return true;
}

std::vector<uint8_t> readBox(int fd, const Box& box)
{
    std::vector<uint8_t> data(size_t(box.size));
    if (!readAt(fd, box.offset, data.data(), data.size()))
        data.clear();
    return data;
}

struct TrackDefaults
{
    uint32_t duration = 0, size = 0, flags = 0;
};

struct Sample
{
    int64_t pos = 0;
    uint32_t size = 0;
    int64_t dts = 0;
    int64_t pts = 0;
    int64_t duration = 0;
    bool key = false;
    uint32_t track = 0;
};

// Per track: the defaults of moov/mvex/trex.
std::map<uint32_t, TrackDefaults> trackDefaults(const std::vector<uint8_t>& moov)
{
    std::map<uint32_t, TrackDefaults> defaults;
    const std::vector<Box> inMoov = childBoxes(moov.data(), 8, int64_t(moov.size()));
    const Box* mvex = findBox(inMoov, fourcc("mvex"));
    if (!mvex)
        return defaults;
    for (const Box& trex : childBoxes(moov.data(), mvex->offset + mvex->header, mvex->end())) {
        if (trex.type != fourcc("trex"))
            continue;
        Fields f(moov.data() + trex.offset + trex.header, size_t(trex.size - trex.header));
        f.skip(4);   // version and flags
        const uint32_t id = f.u32();
        f.skip(4);   // sample description index
        TrackDefaults d;
        d.duration = f.u32();
        d.size = f.u32();
        d.flags = f.u32();
        if (f.ok())
            defaults[id] = d;
    }
    return defaults;
}

// Boxes that only ever stand inside a fragment or the file's header (or a second header).
bool belongsInside(uint32_t type)
{
    static const uint32_t kInner[] = {fourcc("ftyp"), fourcc("moov"), fourcc("mvhd"), fourcc("trak"), fourcc("mvex"),
                                      fourcc("trex"), fourcc("mfhd"), fourcc("traf"), fourcc("tfhd"), fourcc("tfdt"),
                                      fourcc("trun"), fourcc("sbgp"), fourcc("sgpd"), fourcc("saiz"), fourcc("saio"),
                                      fourcc("senc")};
    return std::find(std::begin(kInner), std::end(kInner), type) != std::end(kInner);
}

// Where a fragment's samples may lie: after the file's header, and (to be kept) before
// the end of the file; a sample limit no undamaged file reaches.
struct MediaSpace
{
    int64_t begin = 0;
    int64_t fileSize = 0;
    size_t maxSamples = 0;
};

// Decoding times beyond this are damage (2^62 ticks: millions of years at any time base);
// below it no sum of sample lengths can overflow.
constexpr int64_t kMaxDts = int64_t(1) << 62;

// The samples one fragment describes, appended to `samples`; `nextDts` carries each
// track's decoding time from fragment to fragment where tfdt is missing. Samples that
// lie past the end of the file (a fragment cut short) are left out. False when the
// fragment is malformed: a sample inside the file's header or before it, a base or a
// time out of any file's range, more samples than the file could hold.
bool fragmentSamples(const std::vector<uint8_t>& moof, const Box& moofBox, const MediaSpace& space,
                     const std::map<uint32_t, TrackDefaults>& defaults,
                     std::map<uint32_t, int64_t>& nextDts, std::vector<Sample>& samples)
{
    const int64_t moofOffset = moofBox.offset;
    int64_t previousDataEnd = moofOffset;
    bool filled = false;
    const std::vector<Box> trafs = childBoxes(moof.data(), moofBox.header, int64_t(moof.size()), &filled);
    if (!filled)
        return false;
    for (const Box& traf : trafs) {
        if (traf.type != fourcc("traf"))
            continue;
        const std::vector<Box> parts = childBoxes(moof.data(), traf.offset + traf.header, traf.end(), &filled);
        const Box* tfhd = findBox(parts, fourcc("tfhd"));
        if (!filled || !tfhd)
            return false;
        Fields h(moof.data() + tfhd->offset + tfhd->header, size_t(tfhd->size - tfhd->header));
        const uint32_t tfhdFlags = h.u32() & 0xFFFFFF;
        const uint32_t track = h.u32();
        auto known = defaults.find(track);
        TrackDefaults d = known != defaults.end() ? known->second : TrackDefaults{};
        int64_t base = (tfhdFlags & kTfhdBaseIsMoof) ? moofOffset : previousDataEnd;
        if (tfhdFlags & kTfhdBaseDataOffset) {
            const uint64_t explicitBase = h.u64();
            if (explicitBase > uint64_t(space.fileSize))
                return false;
            base = int64_t(explicitBase);
        }
        if (tfhdFlags & kTfhdDescriptionIndex)
            h.skip(4);
        if (tfhdFlags & kTfhdDefaultDuration)
            d.duration = h.u32();
        if (tfhdFlags & kTfhdDefaultSize)
            d.size = h.u32();
        if (tfhdFlags & kTfhdDefaultFlags)
            d.flags = h.u32();
        if (!h.ok())
            return false;

        int64_t dts = nextDts[track];
        if (const Box* tfdt = findBox(parts, fourcc("tfdt"))) {
            Fields t(moof.data() + tfdt->offset + tfdt->header, size_t(tfdt->size - tfdt->header));
            const uint32_t version = t.u32() >> 24;
            const uint64_t decodeTime = version == 1 ? t.u64() : t.u32();
            if (!t.ok() || decodeTime > uint64_t(kMaxDts))
                return false;
            dts = int64_t(decodeTime);
        }
        int64_t dataAt = base;
        for (const Box& trun : parts) {
            if (trun.type != fourcc("trun"))
                continue;
            Fields r(moof.data() + trun.offset + trun.header, size_t(trun.size - trun.header));
            const uint32_t versionFlags = r.u32();
            const uint32_t version = versionFlags >> 24, flags = versionFlags & 0xFFFFFF;
            const uint32_t count = r.u32();
            if (flags & kTrunDataOffset)
                dataAt = base + int32_t(r.u32());
            const bool firstFlagsGiven = flags & kTrunFirstSampleFlags;
            const uint32_t firstFlags = firstFlagsGiven ? r.u32() : 0;
            if (count > space.maxSamples - std::min(space.maxSamples, samples.size()))
                return false;
            for (uint32_t i = 0; i < count && r.ok(); ++i) {
                Sample s;
                s.track = track;
                s.duration = (flags & kTrunDuration) ? r.u32() : d.duration;
                s.size = (flags & kTrunSize) ? r.u32() : d.size;
                uint32_t sampleFlags = (flags & kTrunFlags) ? r.u32() : d.flags;
                if (i == 0 && firstFlagsGiven)
                    sampleFlags = firstFlags;
                int64_t offset = 0;
                if (flags & kTrunCompositionOffset)
                    offset = version == 0 ? int64_t(r.u32()) : int64_t(int32_t(r.u32()));
                s.key = !(sampleFlags & kSampleIsNotSync);
                s.pos = dataAt;
                s.dts = dts;
                s.pts = dts + offset;
                if (s.pos < space.begin || dts > kMaxDts || s.size > uint32_t(INT32_MAX))
                    return false;
                dataAt += s.size;
                dts += s.duration;
                if (dataAt <= space.fileSize)
                    samples.push_back(s);
            }
            if (!r.ok())
                return false;
        }
        nextDts[track] = dts;
        previousDataEnd = dataAt;
    }
    return true;
}

// Writes through FFmpeg's muxer, keeping only what lands at or after `keepFrom` (the new
// index, held in memory until every check passed) and the first bytes it writes (its
// file-type box); everything before is the media the file already holds, and the
// muxer's own header for it.
struct IndexWriter
{
    int64_t keepFrom = 0;
    int64_t position = 0;
    std::vector<uint8_t> index;   // the bytes from keepFrom on
    uint8_t head[64] = {};        // the first bytes the muxer wrote

    static int write(void* opaque, uint8_t* buf, int size)   // FFmpeg 5.1 signature
    {
        auto* self = static_cast<IndexWriter*>(opaque);
        if (self->position < int64_t(sizeof head)) {
            const int64_t n = std::min<int64_t>(size, int64_t(sizeof head) - self->position);
            std::memcpy(self->head + self->position, buf, size_t(n));
        }
        // The muxer never writes across the boundary: its media writes end at or before
        // the last fragment's end, where the index begins.
        if (self->position >= self->keepFrom) {
            const size_t at = size_t(self->position - self->keepFrom);
            if (self->index.size() < at + size_t(size))
                self->index.resize(at + size_t(size));
            std::memcpy(self->index.data() + at, buf, size_t(size));
        }
        self->position += size;
        return size;
    }

    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<IndexWriter*>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: self->position = offset; break;
        case SEEK_CUR: self->position += offset; break;
        case AVSEEK_SIZE: return self->keepFrom + int64_t(self->index.size());
        default: return AVERROR(EINVAL);
        }
        return self->position;
    }
};

struct FdCloser
{
    void operator()(int* fd) const
    {
        if (*fd >= 0)
            ::close(*fd);
        delete fd;
    }
};

struct Mapping
{
    void* data = MAP_FAILED;
    size_t size = 0;
    ~Mapping()
    {
        if (data != MAP_FAILED)
            munmap(data, size);
    }
};

struct OutputContextDeleter
{
    void operator()(AVFormatContext* c) const
    {
        if (c->pb) {
            av_freep(&c->pb->buffer);
            avio_context_free(&c->pb);
        }
        avformat_free_context(c);
    }
};

// Writes the index of `samples` for the streams of the file at `path` through FFmpeg's
// muxer, at `writer.keepFrom`. False when the muxer refused anything.
// The fragments give each sample its distance to the next one in decoding order; the
// muxer takes a packet's duration as how long its picture shows, and the file's length
// (and edit list) as the latest a picture shows until. With B-frames a picture decoded
// just before a gap (ticks a busy capture skipped) can be shown after it, and would seem
// to last past the end by the gap. Each sample's duration becomes the distance to the
// next one in showing order. The last shown lasts until the track ends: where the last in
// decoding order ends, moved by the decoding delay the track starts with. (The recorder
// stretches that last one to reach the stop in decoding time, which runs a few pictures
// behind the showing; given to the last picture shown as its own length, it held that
// picture past the stop by as much as the pictures behind it lay apart: 0.3-0.5 s after
// an encoder too slow for the rate.)
void showingTimes(std::vector<Sample>& samples)
{
    std::map<uint32_t, std::vector<Sample*>> tracks;
    for (Sample& s : samples)
        tracks[s.track].push_back(&s);
    for (auto& [track, shown] : tracks) {
        const Sample* lastDecoded = shown.back();   // still in decoding order
        int64_t firstDts = INT64_MAX, firstPts = INT64_MAX;
        for (const Sample* s : shown) {
            firstDts = std::min(firstDts, s->dts);
            firstPts = std::min(firstPts, s->pts);
        }
        const int64_t end = lastDecoded->dts + lastDecoded->duration + (firstPts - firstDts);
        const int64_t lastLength = lastDecoded->duration;
        std::stable_sort(shown.begin(), shown.end(), [](const Sample* a, const Sample* b) { return a->pts < b->pts; });
        for (size_t i = 0; i + 1 < shown.size(); ++i)
            shown[i]->duration = shown[i + 1]->pts - shown[i]->pts;
        // A track whose end falls at or before its last picture (not one this writer
        // makes) keeps the last one's own length.
        const int64_t length = end - shown.back()->pts;
        shown.back()->duration = length > 0 ? length : lastLength;
    }
}

bool writeIndex(const std::string& path, const std::string& muxer, int fd, int64_t fileSize,
                std::vector<Sample>& samples, const std::vector<FragmentJoin::StreamStart>& starts,
                IndexWriter& writer)
{
    AVFormatContext* rawIn = nullptr;
    if (avformat_open_input(&rawIn, path.c_str(), nullptr, nullptr) < 0)
        return false;
    AVInputContextPtr in(rawIn);

    AVFormatContext* rawOut = nullptr;
    if (avformat_alloc_output_context2(&rawOut, nullptr, muxer.c_str(), nullptr) < 0 || !rawOut)
        return false;
    std::unique_ptr<AVFormatContext, OutputContextDeleter> out(rawOut);
    std::map<uint32_t, int> streamOfTrack;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* s = avformat_new_stream(out.get(), nullptr);
        if (!s || avcodec_parameters_copy(s->codecpar, in->streams[i]->codecpar) < 0)
            return false;
        // Same muxer on both sides: the tags (hvc1 for HEVC) carry over as they are.
        s->time_base = in->streams[i]->time_base;
        s->avg_frame_rate = in->streams[i]->avg_frame_rate;
        streamOfTrack[uint32_t(in->streams[i]->id)] = int(i);
    }
    // The header does not give the samples an audio frame holds; the fragments do (the
    // first sound sample's length), and the muxer describes the sound with it.
    for (const Sample& s : samples) {
        auto stream = streamOfTrack.find(s.track);
        if (stream == streamOfTrack.end())
            continue;
        AVCodecParameters* par = out->streams[stream->second]->codecpar;
        const AVStream* from = in->streams[stream->second];
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->frame_size == 0 && par->sample_rate > 0)
            par->frame_size = int(av_rescale_q(s.duration, from->time_base, AVRational{1, par->sample_rate}));
    }

    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    out->pb = avio_alloc_context(buffer, kBufferSize, 1, &writer, nullptr, &IndexWriter::write,
                                 &IndexWriter::seek);
    if (!out->pb) {
        av_free(buffer);
        return false;
    }
    // Media goes straight to the writer (which drops it) instead of through the buffer.
    out->pb->direct = 1;
    out->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_write_header(out.get(), nullptr) < 0)
        return false;

    Mapping map;
    map.size = size_t(fileSize);
    map.data = mmap(nullptr, map.size, PROT_READ, MAP_SHARED, fd, 0);
    if (map.data == MAP_FAILED)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(map.data);

    // The fragment muxer starts the file at 0: it moved every track by the earliest start
    // of them all (the video's reordering delay, two frames), and stretched the first
    // sample of a track that began later (the sound, primed for less) back to 0. Each
    // track's first sample goes back to its own start and every other sample back by that
    // one shift. Moved back by its own start instead, the sound played after its picture
    // by the difference: 12 ms at 60 frames a second, 45 ms at 30.
    const auto startOf = [&](size_t stream) {
        return stream < starts.size() ? starts[stream] : FragmentJoin::StreamStart{};
    };
    FragmentJoin::StreamStart earliest = startOf(0);
    for (size_t i = 1; i < in->nb_streams; ++i) {
        const FragmentJoin::StreamStart st = startOf(i);
        if (av_compare_ts(st.dts, AVRational{st.timeBaseNum, st.timeBaseDen}, earliest.dts,
                          AVRational{earliest.timeBaseNum, earliest.timeBaseDen}) < 0)
            earliest = st;
    }
    std::map<uint32_t, const Sample*> first;   // of each track in decoding order
    for (const Sample& s : samples) {
        const Sample*& f = first[s.track];
        if (!f || s.dts < f->dts)
            f = &s;
    }
    std::map<uint32_t, int64_t> firstAt;   // where it lies: the samples are sorted next
    for (const auto& [track, s] : first)
        firstAt[track] = s->pos;

    showingTimes(samples);
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.pos < b.pos; });
    AVPacketPtr packet(av_packet_alloc());
    for (const Sample& s : samples) {
        auto stream = streamOfTrack.find(s.track);
        if (stream == streamOfTrack.end())
            continue;
        // The muxer takes each sample's place from where it is written.
        if (avio_seek(out->pb, s.pos, SEEK_SET) != s.pos)
            return false;
        const AVRational from = in->streams[stream->second]->time_base;
        const AVRational to = out->streams[stream->second]->time_base;
        // Back where it was captured (a start is negative for a reordering or a primed
        // encoder); the muxer turns the tracks' starts into edit lists.
        const FragmentJoin::StreamStart own = startOf(size_t(stream->second));
        const int64_t dts = av_rescale_q(s.dts, from, to);
        const int64_t back = firstAt[s.track] == s.pos
                                 ? av_rescale_q(own.dts, AVRational{own.timeBaseNum, own.timeBaseDen}, to) - dts
                                 : av_rescale_q(earliest.dts, AVRational{earliest.timeBaseNum, earliest.timeBaseDen}, to);
        av_packet_unref(packet.get());
        packet->data = const_cast<uint8_t*>(bytes + s.pos);
        packet->size = int(s.size);
        packet->stream_index = stream->second;
        packet->dts = dts + back;
        packet->pts = av_rescale_q(s.pts, from, to) + back;
        packet->duration = av_rescale_q(s.duration, from, to);
        packet->flags = s.key ? AV_PKT_FLAG_KEY : 0;
        if (av_write_frame(out.get(), packet.get()) < 0)
            return false;
    }
    packet->data = nullptr;
    packet->size = 0;
    if (avio_seek(out->pb, writer.keepFrom, SEEK_SET) != writer.keepFrom)
        return false;
    if (av_write_trailer(out.get()) < 0)
        return false;
    avio_flush(out->pb);
    return out->pb->error >= 0 && !writer.index.empty();
}

} // namespace

void FragmentJoin::setFailureForTest(FailurePoint point)
{
    s_failureForTest.store(point);
}

namespace {

bool join(const std::string& path, const std::string& muxer, const std::vector<FragmentJoin::StreamStart>& starts)
{
    std::unique_ptr<int, FdCloser> fd(new int(::open(path.c_str(), O_RDWR | O_CLOEXEC)));
    struct stat st = {};
    if (*fd < 0 || fstat(*fd, &st) != 0)
        return false;
    const int64_t fileSize = st.st_size;

    // ftyp, moov (with its fragment defaults), then moof + mdat pairs, with any other
    // box between them skipped; whatever follows the last complete fragment (the
    // fragment index, or a fragment cut short by a failed write) is replaced by the new
    // index.
    std::vector<Box> boxes;
    if (!topLevelBoxes(*fd, fileSize, boxes)) {
        EngineLog::write(2, "recording", "\"%s\" is not joined: a box of a size no box can have", path.c_str());
        return false;
    }
    if (boxes.size() < 2 || boxes[0].type != fourcc("ftyp") || boxes[1].type != fourcc("moov"))
        return false;
    const std::vector<uint8_t> moov = readBox(*fd, boxes[1]);
    const std::map<uint32_t, TrackDefaults> defaults = trackDefaults(moov);
    if (moov.empty() || defaults.empty())
        return false;   // not a fragmented file

    std::vector<Sample> samples;
    std::vector<int64_t> fragments;
    std::map<uint32_t, int64_t> nextDts;
    int64_t dataEnd = boxes[1].end();
    MediaSpace space;
    space.begin = boxes[1].end();
    space.fileSize = fileSize;
    space.maxSamples = size_t(fileSize);   // a sample takes a byte at least
    for (size_t i = 2; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        if (belongsInside(box.type)) {
            // Part of a fragment or of the header out in the open (a size in a header
            // above it is damaged): players read it wherever it stands, and the joined
            // file would not open.
            EngineLog::write(2, "recording", "\"%s\" is not joined: a box out of its place at %lld", path.c_str(),
                             (long long)box.offset);
            return false;
        }
        if (box.type == fourcc("moof")) {
            if (!fragmentSamples(readBox(*fd, box), box, space, defaults, nextDts, samples)) {
                // A damaged fragment: joining past it would lose the rest.
                EngineLog::write(2, "recording", "\"%s\" is not joined: a damaged fragment at %lld", path.c_str(),
                                 (long long)box.offset);
                return false;
            }
            fragments.push_back(box.offset);
        } else if (box.type == fourcc("mdat")) {
            if (box.toTheEnd) {
                // Its size is not written: the index appended after it would lie inside
                // it, where no player looks for one.
                EngineLog::write(2, "recording", "\"%s\" is not joined: its media box has no size", path.c_str());
                return false;
            }
            dataEnd = box.end();
        }
    }
    // Samples past the last complete media box were never written whole.
    samples.erase(std::remove_if(samples.begin(), samples.end(),
                                 [dataEnd](const Sample& s) { return s.pos + int64_t(s.size) > dataEnd; }),
                  samples.end());
    if (samples.empty() || fragments.empty())
        return false;

    IndexWriter writer;
    writer.keepFrom = dataEnd;
    if (!writeIndex(path, muxer, *fd, fileSize, samples, starts, writer))
        return false;   // nothing was written: the file plays as fragments, as before

    // The new header: the muxer's file type and one free box over the old index.
    const int64_t headerEnd = boxes[1].end();
    const uint32_t ftypSize = Fields(writer.head, 4).u32();
    const bool muxerType = std::memcmp(writer.head + 4, "ftyp", 4) == 0;
    std::vector<uint8_t> header(size_t(headerEnd), 0);
    if (muxerType && ftypSize >= 8 && ftypSize <= sizeof writer.head && int64_t(ftypSize) + 8 <= headerEnd) {
        std::memcpy(header.data(), writer.head, ftypSize);
    } else {
        // Keep the file's own type box.
        if (!readAt(*fd, 0, header.data(), size_t(boxes[0].size)))
            return false;
    }
    const uint32_t typeSize = Fields(header.data(), 4).u32();
    const uint32_t freeSize = uint32_t(headerEnd - typeSize);
    const uint8_t freeBox[8] = {uint8_t(freeSize >> 24), uint8_t(freeSize >> 16), uint8_t(freeSize >> 8),
                                uint8_t(freeSize), 'f', 'r', 'e', 'e'};
    std::memcpy(header.data() + typeSize, freeBox, sizeof freeBox);

    // What the rewrite replaces, kept to put back if a write fails: the old header and
    // everything after the last complete fragment. (The fragment headers only change
    // their type, which is put back by name.)
    std::vector<uint8_t> oldHeader(static_cast<size_t>(headerEnd));
    std::vector<uint8_t> oldTail(static_cast<size_t>(fileSize - dataEnd));
    if (!readAt(*fd, 0, oldHeader.data(), oldHeader.size()) ||
        (!oldTail.empty() && !readAt(*fd, dataEnd, oldTail.data(), oldTail.size())))
        return false;
    if (s_failureForTest.load() == FragmentJoin::FailAfterIndex)
        return false;

    // The index goes after the media first: until the header is rewritten the file
    // still plays as fragments. Then the header, then each fragment header becomes free
    // space.
    static const uint8_t kFree[4] = {'f', 'r', 'e', 'e'};
    static const uint8_t kMoof[4] = {'m', 'o', 'o', 'f'};
    bool ok = writeAt(*fd, dataEnd, writer.index.data(), writer.index.size()) &&
              ftruncate(*fd, dataEnd + int64_t(writer.index.size())) == 0 &&
              s_failureForTest.load() != FragmentJoin::FailWhileRewriting &&
              writeAt(*fd, 0, header.data(), header.size());
    for (size_t i = 0; ok && i < fragments.size(); ++i) {
        // A fragment header after the last complete media box (its media torn off) is
        // already overwritten by the new index.
        if (fragments[i] < dataEnd)
            ok = writeAt(*fd, fragments[i] + 4, kFree, sizeof kFree);
    }
    if (ok)
        return true;

    const int error = errno;
    bool restored = writeAt(*fd, 0, oldHeader.data(), oldHeader.size());
    for (size_t i = 0; i < fragments.size(); ++i) {
        if (fragments[i] < dataEnd)
            restored = writeAt(*fd, fragments[i] + 4, kMoof, sizeof kMoof) && restored;
    }
    restored = (oldTail.empty() || writeAt(*fd, dataEnd, oldTail.data(), oldTail.size())) && restored;
    restored = ftruncate(*fd, fileSize) == 0 && restored;
    EngineLog::write(2, "recording", "rewriting \"%s\" in place failed (errno %d); %s", path.c_str(), error,
                     restored ? "the fragments are kept as they were" : "putting the fragments back failed too");
    return false;
}

} // namespace

bool FragmentJoin::joinInPlace(const std::string& path, const std::string& muxer,
                               const std::vector<StreamStart>& starts)
{
    try {
        return join(path, muxer, starts);
    } catch (const std::bad_alloc&) {
        // Sizes read from a damaged file asked for more memory than there is; nothing
        // was written yet (the rewrite allocates nothing).
        EngineLog::write(2, "recording", "\"%s\" is not joined: out of memory reading its fragments", path.c_str());
        return false;
    }
}

} // namespace capengine
