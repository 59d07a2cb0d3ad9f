#include "engine/recording/outputfile.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/codectable.h"
#include "engine/mediainfo/ffmpegdeleters.h"
#include "engine/recording/fragmentjoin.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace capengine {

namespace {

std::atomic<int64_t> s_writeLimitForTest{-1};
constexpr int kIoBufferSize = 64 * 1024;

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

void OutputFile::setWriteLimitForTest(int64_t bytes)
{
    s_writeLimitForTest.store(bytes);
}

OutputFile::OutputFile() = default;

OutputFile::~OutputFile()
{
    stopKeeper();
    if (m_format) {
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    closeIo();
}

bool OutputFile::create(OutputVideoFileType container, const std::string& path)
{
    const char* muxer = CodecTable::muxerName(container);
    if (!muxer)
        return false;
    m_container = container;
    m_path = path;
    if (avformat_alloc_output_context2(&m_format, nullptr, muxer, nullptr) < 0 || !m_format) {
        EngineLog::write(2, "recording", "no %s muxer", muxer);
        return false;
    }
    m_fragmented = container != OutputVideo_GIF;
    m_writeLimit = s_writeLimitForTest.load();
    m_muxer = muxer;
    return true;
}

bool OutputFile::createWithMuxer(const char* muxer, const std::string& path)
{
    m_path = path;
    m_muxer = muxer;
    if (avformat_alloc_output_context2(&m_format, nullptr, muxer, nullptr) < 0 || !m_format) {
        EngineLog::write(2, "recording", "no %s muxer", muxer);
        return false;
    }
    m_fragmented = false;
    m_clustered = std::strcmp(muxer, "matroska") == 0;
    m_writeLimit = s_writeLimitForTest.load();
    return true;
}

bool OutputFile::needsGlobalHeader() const
{
    return m_format && (m_format->oformat->flags & AVFMT_GLOBALHEADER);
}

int OutputFile::addStream(const AVCodecContext* encoder)
{
    AVStream* stream = avformat_new_stream(m_format, nullptr);
    if (!stream)
        return -1;
    if (avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        return -1;
    stream->time_base = encoder->time_base;
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO)
        stream->avg_frame_rate = encoder->framerate;
    m_starts.emplace_back();
    m_packetsIn.push_back(0);
    m_packetsOnDisk.push_back(0);
    m_waiting.emplace_back();
    m_started.push_back(false);
    return stream->index;
}

bool OutputFile::open()
{
    // Read and write: a recording whose file was deleted is copied out of it at the end.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        EngineLog::write(2, "recording", "cannot create \"%s\" (errno %d)", m_path.c_str(), errno);
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    m_io = avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &OutputFile::writeCallback,
                              &OutputFile::seekCallback);
    if (!m_io) {
        av_free(buffer);
        closeIo();
        return false;
    }
    m_format->pb = m_io;
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVOptionsDict options;
    if (m_fragmented) {
        // Fragments are cut by the wall clock (see writePacket), each with its own index,
        // so a cut file plays to its last complete fragment.
        options.set("movflags", "frag_custom+empty_moov+default_base_moof");
    }
    if (m_clustered) {
        // The muxer's default holds 5 s in memory before a cluster goes out: a crash in
        // the first seconds would leave a file without a single readable block.
        options.set("cluster_time_limit", "1000");
    }
    const int result = avformat_write_header(m_format, options.out());
    if (result < 0) {
        EngineLog::write(2, "recording", "cannot write the header of \"%s\": %s", m_path.c_str(),
                         errorText(result).c_str());
        closeIo();
        return false;
    }
    avio_flush(m_io);
    m_open = true;
    if (m_fragmented)
        m_keeper = std::thread([this] { keepFragmentsShort(); });
    return true;
}

bool OutputFile::writePacket(int stream, AVPacket* packet, AVRational encoderTimeBase)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open || m_failed.load()) {
        av_packet_unref(packet);
        return false;
    }
    const bool isVideo = m_format->streams[stream]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    packet->stream_index = stream;
    const AVRational timeBase = m_format->streams[stream]->time_base;
    av_packet_rescale_ts(packet, encoderTimeBase, timeBase);
    Start& start = m_starts[size_t(stream)];
    if (!start.known) {
        start.known = true;
        start.at = {packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts, timeBase.num, timeBase.den};
    }
    // A fragmented file takes each packet as it comes: the muxer keeps each track's samples
    // apart within a fragment anyway, and waiting to interleave them held the picture's
    // packets for as long as the sound lagged. Each packet carries its length (the
    // encoders' own, or the distance to the next one), which is what a fragment cut
    // before the next packet came gives its last sample.
    if (m_fragmented) {
        ++m_packetsIn[size_t(stream)];
        AVPacketPtr& waiting = m_waiting[size_t(stream)];
        if (waiting) {
            if (waiting->dts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && packet->dts > waiting->dts)
                waiting->duration = packet->dts - waiting->dts;
            const AVPacketPtr before = std::move(waiting);
            if (!writeToMuxerLocked(before.get()))
                return false;
        }
        if (isVideo && packet->duration <= 0) {
            waiting.reset(av_packet_alloc());
            if (!waiting)
                return false;
            av_packet_move_ref(waiting.get(), packet);
        } else if (!writeToMuxerLocked(packet)) {
            return false;
        }
        if (m_holding && Clock::now() - m_heldSince >= std::chrono::milliseconds(kMaxHoldMs) && !flushHeldLocked())
            return false;
    } else if (!writeToMuxerLocked(packet)) {
        return false;
    }
    // A cluster the muxer completed sits in the writer's buffer: put it on disk now, so a
    // crash loses at most the cluster being written. (Between clusters the muxer holds
    // packets itself, so the buffer only fills when a cluster is written.)
    if (m_clustered && m_format->pb->buf_ptr != m_format->pb->buffer)
        avio_flush(m_io);
    // A deleted folder is noticed (and made again) while the recording runs, so a
    // folder that cannot come back is reported at once. One fstat a frame.
    if (isVideo && !keepFolder()) {
        m_failed.store(true);
        return false;
    }
    return true;
}

bool OutputFile::writeToMuxerLocked(AVPacket* packet)
{
    int result = 0;
    if (m_fragmented) {
        if (!m_holding) {
            m_holding = true;
            m_heldSince = Clock::now();
            m_keeperWake.notify_one();
        }
        // The muxer moves every track by the earliest time it sees first (the picture's
        // reordering delay, the sound's priming), so the first packets go through its
        // interleaving until each stream has one (or the sound is late, see
        // flushHeldLocked); afterwards each goes in as it comes.
        if (m_allStarted) {
            result = av_write_frame(m_format, packet);
            av_packet_unref(packet);
        } else {
            m_started[size_t(packet->stream_index)] = true;
            m_pictureStarted = m_pictureStarted ||
                               m_format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            result = av_interleaved_write_frame(m_format, packet);
            m_allStarted = std::all_of(m_started.begin(), m_started.end(), [](bool started) { return started; });
            if (result >= 0 && m_allStarted)
                result = av_interleaved_write_frame(m_format, nullptr);
            m_keeperWake.notify_one();
        }
    } else {
        result = av_interleaved_write_frame(m_format, packet);
    }
    if (result < 0 || m_io->error < 0) {
        EngineLog::write(2, "recording", "writing \"%s\" failed: %s", m_path.c_str(),
                         errorText(result < 0 ? result : m_io->error).c_str());
        m_failed.store(true);
        return false;
    }
    return true;
}

bool OutputFile::flushHeldLocked()
{
    if (!m_holding)
        return true;
    if (!m_allStarted) {
        // A stream that has not begun is not waited for longer, but the picture is: its
        // first packets come earliest in time (its reordering delay), and a track moved by
        // a later start would go back before it. Without a picture there is nothing to
        // keep yet.
        if (!m_pictureStarted)
            return true;
        m_allStarted = true;
        if (av_interleaved_write_frame(m_format, nullptr) < 0) {
            m_failed.store(true);
            return false;
        }
    }
    m_holding = false;
    // A packet-less write asks the muxer to end its fragment here.
    const int result = av_write_frame(m_format, nullptr);
    avio_flush(m_io);
    if (result < 0 || m_io->error < 0) {
        EngineLog::write(2, "recording", "writing a fragment of \"%s\" failed: %s", m_path.c_str(),
                         errorText(result < 0 ? result : m_io->error).c_str());
        m_failed.store(true);
        return false;
    }
    for (size_t i = 0; i < m_packetsIn.size(); ++i)
        m_packetsOnDisk[i] = m_packetsIn[i] - (m_waiting[i] ? 1 : 0);
    const int64_t held =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_heldSince).count();
    m_longestHoldMs = std::max(m_longestHoldMs, held);
    return true;
}

void OutputFile::keepFragmentsShort()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_keeperStop) {
        if (!m_holding || !m_open || m_failed.load() || !m_pictureStarted) {
            m_keeperWake.wait(lock);
            continue;
        }
        const auto due = m_heldSince + std::chrono::milliseconds(kMaxHoldMs);
        if (Clock::now() < due) {
            m_keeperWake.wait_until(lock, due);
            continue;
        }
        flushHeldLocked();
    }
}

void OutputFile::stopKeeper()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_keeperStop = true;
    }
    m_keeperWake.notify_all();
    if (m_keeper.joinable())
        m_keeper.join();
}

int64_t OutputFile::takeLongestHoldMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_longestHoldMs, 0);
}

int64_t OutputFile::packetsOnDisk(int stream) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return stream >= 0 && size_t(stream) < m_packetsOnDisk.size() ? m_packetsOnDisk[size_t(stream)] : 0;
}

bool OutputFile::isRemoved() const
{
    struct stat st = {};
    return m_fd >= 0 && fstat(m_fd, &st) == 0 && st.st_nlink == 0;
}

bool OutputFile::keepFolder()
{
    if (!isRemoved())
        return true;
    // The file (or its folder) was deleted under the recording. What was recorded is
    // still held by the open file and is written out at the end; the folder must be
    // there to receive it.
    if (!m_removedSeen) {
        m_removedSeen = true;
        EngineLog::write(2, "recording", "\"%s\" was removed while recording; it is written again at the end",
                         m_path.c_str());
    }
    const QString folder = QFileInfo(QString::fromStdString(m_path)).absolutePath();
    if (QDir().mkpath(folder))
        return true;
    EngineLog::write(2, "recording", "cannot re-create the folder \"%s\"", folder.toUtf8().constData());
    return false;
}

bool OutputFile::writeOutRemoved()
{
    if (!keepFolder())
        return false;
    const int to = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (to < 0) {
        EngineLog::write(2, "recording", "cannot create \"%s\" again (errno %d)", m_path.c_str(), errno);
        return false;
    }
    const off_t size = lseek(m_fd, 0, SEEK_END);
    off_t from = 0;
    bool ok = size >= 0;
    while (ok && from < size) {
        const ssize_t n = copy_file_range(m_fd, &from, to, nullptr, size_t(size - from), 0);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
    }
    ok = ::close(to) == 0 && ok;
    if (!ok) {
        EngineLog::write(2, "recording", "writing \"%s\" again failed (errno %d)", m_path.c_str(), errno);
        ::unlink(m_path.c_str());
        return false;
    }
    EngineLog::write(1, "recording", "\"%s\" written again from the open recording", m_path.c_str());
    return true;
}

bool OutputFile::finish()
{
    stopKeeper();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return false;
    m_open = false;
    for (AVPacketPtr& waiting : m_waiting) {
        if (waiting && !m_failed.load())
            writeToMuxerLocked(waiting.get());
        waiting.reset();
    }
    if (!m_failed.load()) {
        const int result = av_write_trailer(m_format);
        if (result < 0 || m_io->error < 0) {
            EngineLog::write(2, "recording", "finishing \"%s\" failed", m_path.c_str());
            m_failed.store(true);
        }
    }
    if (m_io)
        avio_flush(m_io);
    const bool placed = !isRemoved() || writeOutRemoved();
    closeIo();
    avformat_free_context(m_format);
    m_format = nullptr;
    if (!placed)
        return false;
    std::vector<FragmentJoin::StreamStart> starts;
    for (const Start& start : m_starts)
        starts.push_back(start.at);
    if (m_fragmented && !FragmentJoin::joinInPlace(m_path, m_muxer, starts))
        EngineLog::write(2, "recording", "\"%s\" is kept as fragments", m_path.c_str());
    return true;
}

void OutputFile::discard()
{
    stopKeeper();
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool opened = m_fd >= 0;
    m_open = false;
    closeIo();
    if (m_format) {
        avformat_free_context(m_format);
        m_format = nullptr;
    }
    if (opened)
        ::unlink(m_path.c_str());
}

void OutputFile::closeIo()
{
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int OutputFile::writeCallback(void* opaque, uint8_t* buf, int size)
{
    auto* self = static_cast<OutputFile*>(opaque);
    if (self->m_writeLimit >= 0 && self->m_written + size > self->m_writeLimit)
        return AVERROR(ENOSPC);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(self->m_fd, buf + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += int(n);
    }
    self->m_written += size;
    self->m_writtenTotal.store(self->m_written);
    return size;
}

int64_t OutputFile::seekCallback(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<OutputFile*>(opaque);
    if (whence == AVSEEK_SIZE) {
        const off_t here = lseek(self->m_fd, 0, SEEK_CUR);
        const off_t end = lseek(self->m_fd, 0, SEEK_END);
        lseek(self->m_fd, here, SEEK_SET);
        return end;
    }
    const off_t result = lseek(self->m_fd, offset, whence & ~AVSEEK_FORCE);
    return result < 0 ? AVERROR(errno) : result;
}

} // namespace capengine
