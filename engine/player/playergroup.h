// Players, trimming, export and audio conversion. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

// Entry point for making players and audio conversions. A refused Create or convert call gives an
// empty pointer, so callers must test it; an accepted player reports through its callback whether
// it can actually play.
class PlayerGroup : public EngineGroup
{
public:
    PlayerGroup();

    CBasePtr<CAVPlayerObject> CreateAVPlayer(CAVPlayerCallback* cb, const char* path,
                                             QWidget* view);
    CBasePtr<CAudioPlayerObject> CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view);
    CBasePtr<CAudioConvertObject> scAudioConvert(CAudioConvertCallback* cb, const char* outPath,
                                                 OutputAudioFileType type, int quality);
    void DeleteAudioRecordTempFiles();
};

} // namespace capengine
