/*
 * Answers queries about files, disks and recordings. File size and free space come straight from
 * the operating system; the rest is handed to CodecTable, MediaProbe and AudioRecordState, whose
 * results are flattened into plain return values. The group adds no state of its own, and failures
 * come back as return values rather than exceptions.
 */
#include "engine/mediainfo/mediainfogroup.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/audiorecordstate.h"
#include "engine/mediainfo/codectable.h"
#include "engine/mediainfo/mediaprobe.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace capengine {

MediaInfoGroup::MediaInfoGroup() : EngineGroup("mediainfo") {}

const AVFormatCodecs* MediaInfoGroup::GetAVFormatCodecs(OutputVideoFileType container)
{
    return CodecTable::forContainer(container);
}

// Failure gives 0, the same as an empty file, so only the log tells them apart. Links are
// followed, so a link to a regular file gives its target's size.
int64_t MediaInfoGroup::GetFileSize(const char* path)
{
    if (!path || !*path) {
        EngineLog::write(2, "mediainfo", "GetFileSize: no path");
        return 0;
    }
    // stat, not a cached QFileInfo: the recorder may be writing the file right now.
    struct stat st;
    if (::stat(path, &st) != 0) {
        EngineLog::write(2, "mediainfo", "GetFileSize: %s: %s", path, std::strerror(errno));
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        EngineLog::write(2, "mediainfo", "GetFileSize: %s is not a file", path);
        return 0;
    }
    return int64_t(st.st_size);
}

// Failure is -1 here, because 0 is a real answer: a full disk.
int64_t MediaInfoGroup::GetFileSystemFreeSize(const char* folder)
{
    if (!folder || !*folder) {
        EngineLog::write(2, "mediainfo", "GetFileSystemFreeSize: no folder");
        return -1;
    }
    struct statvfs vfs;
    if (::statvfs(folder, &vfs) != 0) {
        EngineLog::write(2, "mediainfo", "GetFileSystemFreeSize: %s: %s", folder, std::strerror(errno));
        return -1;
    }
    // Blocks available to an ordinary user (not the ones kept for root), in fragment units.
    const unsigned long long blocks = vfs.f_bavail;
    const unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    constexpr unsigned long long kMax = std::numeric_limits<int64_t>::max();
    // Dividing first keeps the test itself from overflowing: with 4096-byte units, 2^51 blocks
    // would make 2^63, one past the maximum, so the result is capped.
    if (unit != 0 && blocks > kMax / unit)
        return int64_t(kMax);
    return int64_t(blocks * unit);
}

MediaFileInfo MediaInfoGroup::GetMediaFileInfo(const char* path)
{
    const MediaProbe::Media media = MediaProbe::probe(path);
    if (!media.readable)
        return MediaFileInfo{0, false, 0, 0};
    return MediaFileInfo{media.duration, media.hasVideo, media.width, media.height};
}

GIFFileInfo MediaInfoGroup::GetGIFFileInfo(const char* path)
{
    const MediaProbe::Gif gif = MediaProbe::probeGif(path);
    // A GIF damaged partway still counts as readable and reports the frames before the damage.
    if (!gif.readable)
        return GIFFileInfo{0, 0, 0};
    return GIFFileInfo{gif.duration, gif.width, gif.height};
}

double MediaInfoGroup::GetAudioRecordDuration()
{
    return AudioRecordState::currentDuration();
}

// Also false when this process already has a current recording, which stays in place.
bool MediaInfoGroup::RestoreAudioRecordTempFiles()
{
    return AudioRecordState::restore();
}

} // namespace capengine
