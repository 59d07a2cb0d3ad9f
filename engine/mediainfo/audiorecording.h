// One audio recording in the engine's data folder: the files of its tracks (0 system
// sound, 1 microphone) and its manifest with durations, trim range and track volumes
// (layout in audiorecordstate.h). While an object exists its process owns the folder.
// Every member may be called from any thread; each change is written to the manifest at
// once, so it survives the process.
#pragma once

#include <QString>

#include <memory>
#include <mutex>

namespace capengine {

class AudioRecording
{
public:
    enum Track { SystemSound = 0, Microphone = 1 };
    static constexpr int kTrackCount = 2;
    static constexpr int kFormat = 1;   // manifest "format" this build writes and reads

    ~AudioRecording();   // removes the folder when the recording was dropped
    AudioRecording(const AudioRecording&) = delete;
    AudioRecording& operator=(const AudioRecording&) = delete;

    QString id() const { return m_id; }            // the folder's name
    QString folder() const { return m_folder; }
    bool hasTrack(int track) const;
    QString trackPath(int track) const;            // "" for a track that is not recorded

    // Seconds recorded on a track, pauses excluded: the manifest's value, else measured
    // from the file; 0 for a track that is not recorded or cannot be read.
    double trackDuration(int track) const;
    double duration() const;                       // the longest track
    bool isFinished() const;

    // For the recorder. Each returns false (logged) when the manifest cannot be written;
    // the value is kept in memory all the same.
    bool setTrackDuration(int track, double seconds);   // false also for a bad track
    bool finish();   // the files are complete; durations still unknown are measured now

    // The kept range, for players and the converter. trimEnd() is duration() while no end
    // is set, so an untouched range reports exactly 0 and the recording's duration.
    double trimBegin() const;
    double trimEnd() const;
    bool setTrim(double begin, double end);   // false unless 0 <= begin < end <= duration()
    bool resetTrim();                         // the whole recording again

    float volume(int track) const;             // 1.0 by default; 0 for a bad track
    bool setVolume(int track, float volume);   // clamped to 0..1; false for a bad track

private:
    friend class AudioRecordState;
    struct TrackEntry
    {
        bool recorded = false;
        QString file;
        double duration = -1;   // -1 = not known yet
    };

    AudioRecording(const QString& folder, int lockFd);

    // A new recording in a new folder under parent, locked by this process.
    static std::shared_ptr<AudioRecording> create(const QString& parent, bool systemSound, bool microphone,
                                                  const QString& suffix);
    // Takes over an existing folder if no living process holds it and its manifest is one
    // this build reads; nullptr otherwise. dropped is set when the folder was dropped.
    static std::shared_ptr<AudioRecording> adopt(const QString& folder, bool* dropped);
    // Locks a folder's owner file without blocking; -1 when another holder has it.
    static int tryLock(const QString& folder);

    void markDropped();
    bool loadLocked();    // reads the manifest into the fields (m_mutex held)
    bool saveLocked();    // writes the fields to the manifest (m_mutex held)
    double measure(const QString& path) const;

    const QString m_folder;
    const QString m_id;
    int m_lockFd = -1;

    mutable std::mutex m_mutex;
    QString m_created;
    bool m_finished = false;
    bool m_dropped = false;
    TrackEntry m_tracks[kTrackCount];
    double m_trimBegin = 0;
    double m_trimEnd = -1;   // -1 = to the end
    float m_volumes[kTrackCount] = {1.0f, 1.0f};
};

} // namespace capengine
