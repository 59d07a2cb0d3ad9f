// Reads one camera device on its own thread and hands every decoded picture (as a
// QImage in BGRX, Format_RGB32) to the camera objects that subscribed. A device is read
// by one reader per process, shared by every object that opened it, so a device opened
// twice keeps working. acquire() on the GUI thread; subscribers are called on the
// reader's thread.
#pragma once

#include "engine/camera/cameradevicelist.h"
#include "engine/mediainfo/ffmpegdeleters.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

struct SwsContext;

namespace capengine {

class CameraReader
{
public:
    using FrameFn = std::function<void(const QImage&)>;
    using ErrorFn = std::function<void()>;

    // The running reader of the device, or a new one; nullptr when the device cannot be
    // opened (gone, busy in another process, not a camera).
    static std::shared_ptr<CameraReader> acquire(const CameraSource& source);

    ~CameraReader();
    CameraReader(const CameraReader&) = delete;
    CameraReader& operator=(const CameraReader&) = delete;

    QSize size() const { return m_size; }
    int frameRate() const { return m_fps; }
    const std::string& uid() const { return m_source.uid; }

    // Adds a subscriber; error is called once, on the reader's thread, when the device
    // fails. unsubscribe() returns when no call of that subscriber runs any more.
    int subscribe(FrameFn frame, ErrorFn error);
    void unsubscribe(int id);

    // The newest picture; null before the first one.
    QImage latest() const;
    bool hasFailed() const { return m_failed.load(); }

    // Tests only: the device fails as if it had been unplugged.
    void failForTest() { m_failNow = true; }

private:
    explicit CameraReader(const CameraSource& source);
    bool open();
    void run();
    bool deliver(const AVFrame* frame);
    void fail(const char* why);

    struct Subscriber
    {
        FrameFn frame;
        ErrorFn error;
    };

    const CameraSource m_source;
    AVInputContextPtr m_input;
    AVCodecContextPtr m_decoder;
    int m_stream = -1;
    SwsContext* m_sws = nullptr;
    QSize m_size;
    int m_fps = 30;

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_failNow{false};

    std::mutex m_subscriberMutex;   // held while subscribers are called
    std::map<int, Subscriber> m_subscribers;
    int m_nextId = 1;

    mutable std::mutex m_latestMutex;
    QImage m_latest;
};

} // namespace capengine
