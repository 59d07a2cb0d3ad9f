/*
 * Routes the trimming calls through answer(), with 0 as their default, and the remaining
 * operations through op(), under their own names.
 */
#include "engine/fake/fakeaudioplayer.h"

FakeAudioPlayer::FakeAudioPlayer(FakeEngine* engine, CAVPlayerCallback* cb, QWidget* view)
    : FakeEngineObject<CAudioPlayerObject>(engine, "CAudioPlayerObject"), m_callback(cb), m_view(view)
{
}

int FakeAudioPlayer::BeginTrimming() { return answer<int>("BeginTrimming", {}, 0); }
int FakeAudioPlayer::SetTrimBegin(double seconds) { return answer<int>("SetTrimBegin", {seconds}, 0); }
int FakeAudioPlayer::SetTrimEnd(double seconds) { return answer<int>("SetTrimEnd", {seconds}, 0); }
void FakeAudioPlayer::Pause() { op("Pause"); }
void FakeAudioPlayer::Resume() { op("Resume"); }
void FakeAudioPlayer::Seek(double seconds) { op("Seek", {seconds}); }
// Widening keeps the float's exact value: 0.5f gives 0.5, but 0.1f does not equal the double 0.1.
void FakeAudioPlayer::SetVolume(int track, float volume) { op("SetVolume", {track, double(volume)}); }
