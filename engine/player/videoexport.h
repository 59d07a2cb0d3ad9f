// The export of a kept range of a recording into a new file, frame-exact: the picture on
// screen at `begin` is the first frame, the last one is the frame that starts before
// `end`; the sound is cut to the same range and encoded again (AAC; PCM stays PCM in
// MOV). Pictures keep the source's codec where the container takes it: the whole
// key-frame intervals inside the range are copied as they are, and only the pictures
// before the first and after the last of them are encoded again, to fit the source's
// parameter sets (where they cannot, the whole range is encoded). A container that
// refuses the codec gets H.264; GIF gets the recorder's palette pictures, no sound.
// It runs on a thread of its own and writes to a temporary name beside the target,
// renamed into place when complete, so no partial file ever carries the target's name.
// Construction, cancel() and the destructor are for the GUI thread; progress() and
// bytesWritten() for any thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace capengine {

class ExportJob;

class VideoExport
{
public:
    // done(ok) runs on the export's thread once, unless cancel() came first.
    VideoExport(std::string source, std::string target, int containerType, double begin, double end,
                std::function<void(bool)> done);
    ~VideoExport();   // cancels and waits

    // False when the container type cannot be written (nothing starts).
    static bool supports(int containerType);
    // Why an export of [begin, end) of source into target cannot be made (a range that
    // is not one, the source itself as the target, under any spelling); nullptr when it
    // can. An export started anyway fails with nothing written.
    static const char* refusal(const std::string& source, const std::string& target, double begin, double end);

    void start();
    // Stops the export, removes what it wrote, and waits; no done() afterwards.
    void cancel();
    double progress() const { return m_progress.load(); }   // 0..1, never decreasing
    int64_t bytesWritten() const;

    // Tests only: a pause after each frame encoded, so a cancel or a kill lands mid-way.
    static void setFrameDelayForTest(int microseconds);

private:
    friend class ExportJob;
    bool run();
    bool cancelled() const { return m_cancel.load(); }
    void setProgress(double value);

    std::string m_source, m_target, m_temporary;
    int m_type;
    double m_begin, m_end;
    std::function<void(bool)> m_done;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<double> m_progress{0.0};
};

} // namespace capengine
