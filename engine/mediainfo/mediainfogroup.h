// File sizes, free space, media information, the current audio recording's length and the
// recordable codecs per container. Every function may be called from any thread and in
// every state of the engine (before scInitialize too); RestoreAudioRecordTempFiles is
// meant for the GUI thread but is safe elsewhere as well.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

class MediaInfoGroup : public EngineGroup
{
public:
    MediaInfoGroup();

    const AVFormatCodecs* GetAVFormatCodecs(OutputVideoFileType container);
    int64_t GetFileSize(const char* path);
    int64_t GetFileSystemFreeSize(const char* folder);
    MediaFileInfo GetMediaFileInfo(const char* path);
    GIFFileInfo GetGIFFileInfo(const char* path);
    double GetAudioRecordDuration();
    bool RestoreAudioRecordTempFiles();
};

} // namespace capengine
