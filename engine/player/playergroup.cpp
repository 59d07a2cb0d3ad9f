#include "engine/player/playergroup.h"

#include "engine/core/enginelog.h"

namespace capengine {

PlayerGroup::PlayerGroup() : EngineGroup("player") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

CBasePtr<CAVPlayerObject> PlayerGroup::CreateAVPlayer(CAVPlayerCallback* cb, const char* path,
                                                      QWidget* view)
{
    EngineLog::notAvailable("CreateAVPlayer");
    return {};
}

CBasePtr<CAudioPlayerObject> PlayerGroup::CreateAudioPlayer(CAVPlayerCallback* cb, QWidget* view)
{
    EngineLog::notAvailable("CreateAudioPlayer");
    return {};
}

CBasePtr<CAudioConvertObject> PlayerGroup::scAudioConvert(CAudioConvertCallback* cb,
                                                          const char* outPath,
                                                          OutputAudioFileType type, int quality)
{
    EngineLog::notAvailable("scAudioConvert");
    return {};
}

void PlayerGroup::DeleteAudioRecordTempFiles()
{
    EngineLog::notAvailable("DeleteAudioRecordTempFiles");
}

} // namespace capengine
