// Screen and audio recording: the recorders, their settings and the current audio
// recording. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

class RecordingGroup : public EngineGroup
{
public:
    RecordingGroup();

    void SetHEVC10BITEnabled(bool enabled);
    void SetMouseHighLightColor(ColorRef color);
    void SetMouseNormalColor(ColorRef color);
    void SetRecordBoxColor(LineColors lines);
    void SetPauseBoxColor(LineColors lines);
    CBasePtr<CScreenRecoderObject> scVideoRecord(CRecoderCallback* cb, OutputVideoFileType type,
                                                 const char* path, VideoOpt video, AudioOpt audio,
                                                 MouseOpt mouse, bool showBoundary,
                                                 WindowListOption option,
                                                 const uint32_t* excludeIds, int excludeCount,
                                                 const uint32_t* includeIds, int includeCount);
    CBasePtr<CAudioRecoderObject> scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                                bool microphone, int channels,
                                                const char* reserved);
};

} // namespace capengine
