// The recorder callback of ScreenRecorder: holds the engine's video or audio recorder of
// the current recording and turns the recorder's events into hub signals.
// OnError may come on an engine thread (it only stores the code and emits); the drag
// events and everything else run on the GUI thread.
#pragma once

#include "engine/capengine.h"

#include <atomic>

class ScreenRecorderPrivate : public CRecoderCallback
{
public:
    ScreenRecorderPrivate() = default;
    // Releases the video recorder, then the audio recorder.
    ~ScreenRecorderPrivate() override;

    void OnError(SRErrorCode code) override;
    void OnRecordingRegionBeginDrag() override;
    void OnRecordingRegionEndDrag(CRect screenRect) override;

private:
    friend class ScreenRecorder;

    // Drops the canvas and releases both recorders; each release finishes its file.
    void releaseRecorders();

    // The last SRErrorCode reported; 0 is set before each recorder is created. Written
    // by an engine thread, read by the GUI thread.
    std::atomic<int> m_nErrorCode{ 0 };
    CBasePtr<CScreenRecoderObject> m_videoRecorder;
    CBasePtr<CAudioRecoderObject> m_audioRecorder;
    // Belongs to the video recorder and lives until that is released; never released here.
    CScreenCanvasObject* m_pCanvas = nullptr;
};
