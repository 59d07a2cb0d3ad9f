// Screen and audio recording: the recorders, their settings and the current audio
// recording. GUI thread; the recorders do their work on their own threads.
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

    // The largest frame the recorder encodes; larger regions are scaled down to fit.
    static constexpr int kMaxOutputWidth = 3840;
    static constexpr int kMaxOutputHeight = 2160;

    bool start(const EngineContext& context) override;

private:
    bool m_hevc10Bit = false;
    ColorRef m_highlightColor = 0xFFFFFF00;
    ColorRef m_normalColor = 0x66FFFF00;
    LineColors m_recordBox = kDefaultLineColors;
    LineColors m_pauseBox = kDefaultLineColors;
    // The engine's X connection and root window: the root's size is asked at each
    // recording, so a screen grown or shrunk (RandR) since the start is seen.
    xcb_connection_t* m_xcb = nullptr;
    uint32_t m_root = 0;
    bool rootSize(int& width, int& height) const;
    // The recorded window's own size in device pixels; false when it is gone.
    bool windowSize(uint32_t window, int& width, int& height) const;
};

} // namespace capengine
