#include "engine/mediainfo/mediainfogroup.h"

#include "engine/core/enginelog.h"

namespace capengine {

MediaInfoGroup::MediaInfoGroup() : EngineGroup("mediainfo") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

const AVFormatCodecs* MediaInfoGroup::GetAVFormatCodecs(OutputVideoFileType container)
{
    EngineLog::notAvailable("GetAVFormatCodecs");
    return nullptr;
}

int64_t MediaInfoGroup::GetFileSize(const char* path)
{
    EngineLog::notAvailable("GetFileSize");
    return 0;
}

int64_t MediaInfoGroup::GetFileSystemFreeSize(const char* folder)
{
    EngineLog::notAvailable("GetFileSystemFreeSize");
    return -1;
}

MediaFileInfo MediaInfoGroup::GetMediaFileInfo(const char* path)
{
    EngineLog::notAvailable("GetMediaFileInfo");
    return MediaFileInfo{0, false, 0, 0};
}

GIFFileInfo MediaInfoGroup::GetGIFFileInfo(const char* path)
{
    EngineLog::notAvailable("GetGIFFileInfo");
    return GIFFileInfo{0, 0, 0};
}

double MediaInfoGroup::GetAudioRecordDuration()
{
    EngineLog::notAvailable("GetAudioRecordDuration");
    return 0;
}

bool MediaInfoGroup::RestoreAudioRecordTempFiles()
{
    EngineLog::notAvailable("RestoreAudioRecordTempFiles");
    return false;
}

} // namespace capengine
