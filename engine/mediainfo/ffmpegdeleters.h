// Owning pointers for FFmpeg objects, so that no error path leaks a context, a packet
// or a dictionary. Header only; any thread (each object belongs to its caller).
// An input context is adopted after avformat_open_input succeeded (on failure FFmpeg
// has already freed it): AVFormatContext* raw = nullptr; open(&raw, ...); ptr.reset(raw).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

#include <memory>

namespace capengine {

struct AVInputContextDeleter
{
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using AVInputContextPtr = std::unique_ptr<AVFormatContext, AVInputContextDeleter>;

struct AVPacketDeleter
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using AVPacketPtr = std::unique_ptr<AVPacket, AVPacketDeleter>;

struct AVFrameDeleter
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using AVFramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;

struct AVCodecContextDeleter
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using AVCodecContextPtr = std::unique_ptr<AVCodecContext, AVCodecContextDeleter>;

// Options handed to FFmpeg calls that take AVDictionary** (they may replace the
// dictionary with the entries they did not use); freed whatever the call did.
class AVOptionsDict
{
public:
    AVOptionsDict() = default;
    ~AVOptionsDict() { av_dict_free(&m_dict); }
    AVOptionsDict(const AVOptionsDict&) = delete;
    AVOptionsDict& operator=(const AVOptionsDict&) = delete;

    bool set(const char* key, const char* value) { return av_dict_set(&m_dict, key, value, 0) >= 0; }
    AVDictionary** out() { return &m_dict; }

private:
    AVDictionary* m_dict = nullptr;
};

// Opens a local file for reading through the file protocol only (a path that looks like
// a URL or a protocol chain is taken literally); nullptr (logged under function) when it
// cannot be opened. Any thread.
AVInputContextPtr openLocalInput(const char* path, const AVInputFormat* format, const char* function);

} // namespace capengine
