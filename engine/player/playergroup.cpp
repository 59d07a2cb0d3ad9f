/*
 * These factory calls check the engine state and their arguments, log a refusal and return an
 * empty pointer, or else build the object and return it. The audio calls work on whatever
 * recording AudioRecordState holds at that moment.
 */
#include "engine/player/playergroup.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/audiorecordstate.h"
#include "engine/player/playerobjects.h"

namespace capengine {

PlayerGroup::PlayerGroup() : EngineGroup("player") {}

CBasePtr<CAVPlayerObject> PlayerGroup::CreateAVPlayer(CAVPlayerCallback* cb, const char* path, QWidget* view)
{
    if (!ready() || !cb || !path || !*path || !view) {
        EngineLog::write(2, "player", "CreateAVPlayer: %s", !ready() ? "the engine is not initialised"
                                                                     : "no callback, path or view");
        return {};
    }
    // A returned object is not yet known to be playable; the constructor reports that through the
    // callback's status.
    return CBasePtr<CAVPlayerObject>(new VideoPlayerObject(cb, path, view));
}

CBasePtr<CAudioPlayerObject> PlayerGroup::CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view)
{
    if (!ready() || !cb || !view) {
        EngineLog::write(2, "player", "CreateAudioPlayer: %s", !ready() ? "the engine is not initialised"
                                                                        : "no callback or view");
        return {};
    }
    // A missing recording is not refused here: the player is still built and reports that it
    // cannot play.
    return CBasePtr<CAudioPlayerObject>(new AudioPlayerObject(cb, AudioRecordState::current(), view));
}

CBasePtr<CAudioConvertObject> PlayerGroup::scAudioConvert(CAudioConvertCallback* cb, const char* outPath,
                                                          OutputAudioFileType type, int quality)
{
    std::shared_ptr<AudioRecording> recording = AudioRecordState::current();
    // Conversion, by contrast, needs a recording at once, as its worker thread reads the trim and
    // the tracks from it without a null test.
    if (!ready() || !cb || !outPath || !*outPath || type < OutputAudio_M4A || type > OutputAudio_WMA || !recording) {
        EngineLog::write(2, "player", "scAudioConvert refused: %s",
                         !ready() ? "the engine is not initialised"
                                  : !recording ? "no current audio recording" : "bad arguments");
        return {};
    }
    return CBasePtr<CAudioConvertObject>(new AudioConvertObject(cb, std::move(recording), outPath, type, quality));
}

void PlayerGroup::DeleteAudioRecordTempFiles()
{
    // Players and conversions already created hold their own shared reference to the recording.
    AudioRecordState::drop();
}

} // namespace capengine
