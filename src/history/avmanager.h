// The engine objects behind the preview-and-trim dialog and the three callbacks through
// which the engine reports back. The callbacks are called on engine threads; each one only
// emits its SignalsTransfer signal, which the dialog receives queued. AVManager is used
// on the main thread; its destructor releases the engine objects before it deletes the
// callbacks they call.
#pragma once

#include "engine/capengine.h"

class AVPlayerExportCallback : public CAVPlayerExportCallback
{
public:
    void OnExportCompleted(bool ok) override;
};

class AVPlayerStatusCallback : public CAVPlayerCallback
{
public:
    void OnStatueChanged(AVPlayerItemStatus status) override;
    void OnTrimCancel() override;
    void OnTrimOK(double begin, double end) override;
};

class AudioConvertCallback : public CAudioConvertCallback
{
public:
    void OnComplete(int code) override;
};

class AVManager
{
public:
    AVManager();
    ~AVManager();
    AVManager(const AVManager&) = delete;
    AVManager& operator=(const AVManager&) = delete;

    AVPlayerExportCallback* m_exportCallback;
    AVPlayerStatusCallback* m_statusCallback;
    AudioConvertCallback* m_convertCallback;
    CBasePtr<CAVPlayerObject> m_videoPlayer;
    CBasePtr<CAudioPlayerObject> m_audioPlayer;
    CBasePtr<CAudioConvertObject> m_audioConverter;
};
