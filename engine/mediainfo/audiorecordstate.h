// The engine's current audio recording: one per process, kept on disk in the engine's data
// folder so that it survives the process. The audio recorder creates it (begin), the
// players and the converter read it (current), DeleteAudioRecordTempFiles drops it, and
// RestoreAudioRecordTempFiles adopts one left by an earlier process. Any thread.
//
// Layout on disk. Persisted: names and keys are append-only, a value once written never
// changes meaning.
//
//   <application local data>/EngineAudio/          engineDataFolder()
//     rec-<yyyyMMdd>-<HHmmsszzz>-<pid>-<nnn>/      one folder per recording; the names sort
//                                                  by creation time (UTC)
//       recording.json                             the manifest (below), replaced atomically
//       owner.lock                                 empty; flock()ed exclusively by the
//                                                  process that owns the recording, so a
//                                                  folder nobody holds was left by a process
//                                                  that has ended
//       track0.<suffix>                            system sound (track 0), if recorded
//       track1.<suffix>                            microphone (track 1), if recorded
//
//   recording.json, UTF-8 JSON:
//     "format"     1 (a restore leaves a folder with a larger number alone)
//     "created"    creation time, ISO 8601 UTC with milliseconds
//     "finished"   false while the recorder writes; true after its Release, or after a
//                  restore completed what a crashed recorder left
//     "dropped"    true once dropped while a player or converter still used it: the
//                  folder goes when the last user lets go, and is never restored
//     "tracks"     array of {"track": 0 | 1, "source": "system" | "microphone",
//                  "file": file name inside the folder, "duration": seconds recorded,
//                  pauses excluded, or -1 while not known}
//     "trimBegin"  seconds, default 0
//     "trimEnd"    seconds, -1 = to the end (the default)
//     "volumes"    [system, microphone], 0.0 .. 1.0, default [1.0, 1.0]
//
// The track files may be of any container libavformat reads; the recorder should pick
// one that stays readable when the process dies mid-recording (WAV or Matroska audio), so
// that a restore finds the sound of a crashed session. A track whose duration is -1 is
// measured from its file.
#pragma once

#include "engine/mediainfo/audiorecording.h"

#include <QString>

#include <memory>

namespace capengine {

class AudioRecordState
{
public:
    // For the audio recorder (scAudioRecord): makes a new recording with the tracks it will
    // write (file names "track0.<suffix>", "track1.<suffix>"; the suffix is letters and
    // digits only) and makes it current. The previous current recording is dropped, and
    // so is every recording an earlier process left. nullptr (logged) when no track is
    // asked for, the suffix is bad, or the folder cannot be made.
    static std::shared_ptr<AudioRecording> begin(bool systemSound, bool microphone, const QString& suffix);

    // The current recording, or nullptr. Holding the pointer keeps the files: a drop
    // meanwhile removes them only when the last holder lets go.
    static std::shared_ptr<AudioRecording> current();

    // Seconds of the current recording (its longest track), 0 when there is none.
    static double currentDuration();

    // Adopts the newest recording an earlier process left (not dropped, with at least one
    // readable track) as the current one, completing the durations a crash left unknown.
    // False when there is none, or when this process already has a current recording
    // (which it keeps).
    static bool restore();

    // Drops the current recording (DeleteAudioRecordTempFiles). No-op when there is none.
    static void drop();

    // Tests only: lets go of the current recording without dropping it, as if the process
    // had ended.
    static void forgetForTest();
};

} // namespace capengine
