#include "engine/recording/recordinggroup.h"

#include "engine/core/enginelog.h"

namespace capengine {

RecordingGroup::RecordingGroup() : EngineGroup("recording") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

void RecordingGroup::SetHEVC10BITEnabled(bool enabled)
{
    EngineLog::notAvailable("SetHEVC10BITEnabled");
}

void RecordingGroup::SetMouseHighLightColor(ColorRef color)
{
    EngineLog::notAvailable("SetMouseHighLightColor");
}

void RecordingGroup::SetMouseNormalColor(ColorRef color)
{
    EngineLog::notAvailable("SetMouseNormalColor");
}

void RecordingGroup::SetRecordBoxColor(LineColors lines)
{
    EngineLog::notAvailable("SetRecordBoxColor");
}

void RecordingGroup::SetPauseBoxColor(LineColors lines)
{
    EngineLog::notAvailable("SetPauseBoxColor");
}

CBasePtr<CScreenRecoderObject> RecordingGroup::scVideoRecord(CRecoderCallback* cb,
                                                             OutputVideoFileType type,
                                                             const char* path, VideoOpt video,
                                                             AudioOpt audio, MouseOpt mouse,
                                                             bool showBoundary,
                                                             WindowListOption option,
                                                             const uint32_t* excludeIds,
                                                             int excludeCount,
                                                             const uint32_t* includeIds,
                                                             int includeCount)
{
    EngineLog::notAvailable("scVideoRecord");
    return {};
}

CBasePtr<CAudioRecoderObject> RecordingGroup::scAudioRecord(CRecoderCallback* cb, bool systemSound,
                                                            bool microphone, int channels,
                                                            const char* reserved)
{
    EngineLog::notAvailable("scAudioRecord");
    return {};
}

} // namespace capengine
