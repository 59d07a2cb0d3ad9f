/*
 * Keeps one recording as a folder of track files plus a JSON manifest, and holds a flock on a file
 * in that folder while the object lives. A recording starts either as a new folder or by locking
 * and loading an existing one. Setters change fields under m_mutex and then rewrite the whole
 * manifest. The mutex is not recursive, so code holding it must not call members that lock it;
 * anything that may have to read a sound file runs without it. A dropped recording's folder is
 * deleted when its last user lets go.
 */
#include "engine/mediainfo/audiorecording.h"

#include "engine/core/enginelog.h"
#include "engine/mediainfo/mediaprobe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace capengine {

namespace {

const char* const kManifestName = "recording.json";
const char* const kLockName = "owner.lock";
// Indexed by track number. The names are written to the manifest but not read back; loading goes
// by the number.
const char* const kSourceNames[AudioRecording::kTrackCount] = {"system", "microphone"};

bool validTrack(int track)
{
    return track >= 0 && track < AudioRecording::kTrackCount;
}

QString manifestPath(const QString& folder)
{
    return folder + QLatin1Char('/') + QLatin1String(kManifestName);
}

} // namespace

// Takes ownership of lockFd, which must already hold the folder's lock; the destructor closes it.
AudioRecording::AudioRecording(const QString& folder, int lockFd)
    : m_folder(folder), m_id(QFileInfo(folder).fileName()), m_lockFd(lockFd)
{
}

AudioRecording::~AudioRecording()
{
    bool dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped = m_dropped;
    }
    if (dropped) {
        // Removed while still locked, so no other process can adopt it half-deleted.
        if (QDir(m_folder).removeRecursively())
            EngineLog::write(1, "mediainfo", "audio recording %s removed", qUtf8Printable(m_id));
        else
            EngineLog::write(2, "mediainfo", "cannot remove the audio recording %s", qUtf8Printable(m_folder));
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);   // also ends the flock
}

// The returned descriptor is the lock itself, so the caller must keep it open as long as it uses
// the folder. The folder must exist; the owner file is made if needed. A file that cannot be
// opened gives -1 just like one that is locked.
int AudioRecording::tryLock(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(kLockName));
    // O_CLOEXEC keeps the descriptor out of programs this process starts; a copy there would hold
    // the lock even after it is closed here.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // Locks belong to the open file, so a second open in this same process does not get
    // the lock either: a folder this process still uses is never taken twice.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::shared_ptr<AudioRecording> AudioRecording::create(const QString& parent, bool systemSound, bool microphone,
                                                       const QString& suffix)
{
    static std::atomic<int> counter{0};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Two processes differ in the process id, and two calls within one millisecond in the counter:
    // the fourth call in process 812 gets a name ending in -812-003.
    const QString id = QStringLiteral("rec-%1-%2-%3")
                           .arg(now.toString(QStringLiteral("yyyyMMdd-HHmmsszzz")))
                           .arg(::getpid())
                           .arg(counter.fetch_add(1) % 1000, 3, 10, QLatin1Char('0'));
    const QString folder = parent + QLatin1Char('/') + id;
    if (!QDir().mkpath(folder)) {
        EngineLog::write(2, "mediainfo", "cannot create the audio recording folder %s", qUtf8Printable(folder));
        return nullptr;
    }
    // Locked before the manifest is written, so by the time adopt() could find one here the folder
    // already has its owner.
    const int fd = tryLock(folder);
    if (fd < 0) {
        EngineLog::write(2, "mediainfo", "cannot lock the audio recording folder %s", qUtf8Printable(folder));
        QDir(folder).removeRecursively();
        return nullptr;
    }
    // make_shared cannot reach the private constructor.
    std::shared_ptr<AudioRecording> rec(new AudioRecording(folder, fd));
    // Declared after rec, so that an early return unlocks the mutex before rec's destructor locks
    // it again. In the other order the destructor would wait for its own thread.
    std::lock_guard<std::mutex> lock(rec->m_mutex);
    rec->m_created = now.toString(Qt::ISODateWithMs);
    const bool wanted[kTrackCount] = {systemSound, microphone};
    for (int t = 0; t < kTrackCount; ++t) {
        rec->m_tracks[t].recorded = wanted[t];
        // With the suffix m4a the microphone's file is track1.m4a. Only the name is set here; no
        // sound file is created.
        if (wanted[t])
            rec->m_tracks[t].file = QStringLiteral("track%1.%2").arg(t).arg(suffix);
    }
    if (!rec->saveLocked()) {
        rec->m_dropped = true;   // unusable: the destructor removes the folder
        return nullptr;
    }
    return rec;
}

std::shared_ptr<AudioRecording> AudioRecording::adopt(const QString& folder, bool* dropped)
{
    *dropped = false;
    // The lock comes first, because until it is held another owner may still be changing the
    // manifest.
    const int fd = tryLock(folder);
    if (fd < 0)
        return nullptr;
    std::shared_ptr<AudioRecording> rec(new AudioRecording(folder, fd));
    std::lock_guard<std::mutex> lock(rec->m_mutex);
    if (!rec->loadLocked())
        return nullptr;   // unlocked again by the destructor, the folder left as it is
    *dropped = rec->m_dropped;
    // A dropped recording is returned as well: its m_dropped is set, so letting go of it deletes
    // the folder and completes the removal.
    return rec;
}

// Fails only when the manifest cannot be opened, is not a JSON object or has an unsupported
// format. Bad single values are replaced by defaults or skipped, so the rest of the recording
// stays usable.
bool AudioRecording::loadLocked()
{
    QFile file(manifestPath(m_folder));
    if (!file.open(QIODevice::ReadOnly)) {
        EngineLog::write(2, "mediainfo", "audio recording %s has no manifest", qUtf8Printable(m_id));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        EngineLog::write(2, "mediainfo", "audio recording %s: unreadable manifest (%s)", qUtf8Printable(m_id),
                         qUtf8Printable(error.errorString()));
        return false;
    }
    const QJsonObject root = doc.object();
    // A missing or non-numeric format reads as 0 and is refused.
    const int format = root.value(QLatin1String("format")).toInt(0);
    if (format < 1 || format > kFormat) {
        EngineLog::write(2, "mediainfo", "audio recording %s: manifest format %d is not read by this build",
                         qUtf8Printable(m_id), format);
        return false;
    }
    // Fields are set only from here on, so a refused manifest leaves m_dropped false and the
    // destructor keeps the folder.
    m_created = root.value(QLatin1String("created")).toString();
    m_finished = root.value(QLatin1String("finished")).toBool(false);
    m_dropped = root.value(QLatin1String("dropped")).toBool(false);
    // A track without an entry stays unrecorded. If two valid entries carry the same number, the
    // later one wins.
    for (const QJsonValue& value : root.value(QLatin1String("tracks")).toArray()) {
        const QJsonObject entry = value.toObject();
        const int track = entry.value(QLatin1String("track")).toInt(-1);
        const QString name = entry.value(QLatin1String("file")).toString();
        // Only a plain name inside the folder: the manifest never points elsewhere.
        if (!validTrack(track) || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
            || name == QLatin1String(".")) {
            EngineLog::write(2, "mediainfo", "audio recording %s: bad track entry skipped", qUtf8Printable(m_id));
            continue;
        }
        const double duration = entry.value(QLatin1String("duration")).toDouble(-1);
        m_tracks[track].recorded = true;
        m_tracks[track].file = name;
        // With -1 trackDuration() measures the file instead of trusting a missing, negative or
        // non-finite value.
        m_tracks[track].duration = std::isfinite(duration) && duration >= 0 ? duration : -1;
    }
    const double begin = root.value(QLatin1String("trimBegin")).toDouble(0);
    const double end = root.value(QLatin1String("trimEnd")).toDouble(-1);
    m_trimBegin = std::isfinite(begin) && begin >= 0 ? begin : 0;
    // An end that is not after the begin counts as no end: begin 5 with end 3 becomes 5 and -1,
    // which runs to the end of the recording.
    m_trimEnd = std::isfinite(end) && end > m_trimBegin ? end : -1;
    const QJsonArray volumes = root.value(QLatin1String("volumes")).toArray();
    for (int t = 0; t < kTrackCount; ++t) {
        // Reading past the end of the array gives an undefined value, so a missing or short list
        // leaves volume 1.0.
        const double v = volumes.at(t).toDouble(1.0);
        m_volumes[t] = std::isfinite(v) ? float(std::clamp(v, 0.0, 1.0)) : 1.0f;
    }
    return true;
}

// Rewrites the complete manifest from the fields. The mutex held by the caller also keeps two
// threads from writing the same .new file at once.
bool AudioRecording::saveLocked()
{
    QJsonArray tracks;
    for (int t = 0; t < kTrackCount; ++t) {
        // Leaving the entry out is how an unrecorded track is stored, so each entry must carry its
        // number: its place in the array does not tell it.
        if (!m_tracks[t].recorded)
            continue;
        tracks.append(QJsonObject{{QLatin1String("track"), t},
                                  {QLatin1String("source"), QLatin1String(kSourceNames[t])},
                                  {QLatin1String("file"), m_tracks[t].file},
                                  {QLatin1String("duration"), m_tracks[t].duration}});
    }
    const QJsonObject root{{QLatin1String("format"), kFormat},
                           {QLatin1String("created"), m_created},
                           {QLatin1String("finished"), m_finished},
                           {QLatin1String("dropped"), m_dropped},
                           {QLatin1String("tracks"), tracks},
                           {QLatin1String("trimBegin"), m_trimBegin},
                           {QLatin1String("trimEnd"), m_trimEnd},
                           {QLatin1String("volumes"), QJsonArray{double(m_volumes[0]), double(m_volumes[1])}}};
    // Written aside and renamed over the old one, so a crash never leaves half a manifest.
    // Not forced onto the disk (QSaveFile does that): the tracks' sound is not either, and
    // beside a program writing much (a build) one forced write of this small file took up
    // to 0.9 s, three of them at every stop of a recording.
    const QString path = manifestPath(m_folder);
    // Kept in the same folder, since rename() cannot move a file to another file system.
    const QString aside = path + QStringLiteral(".new");
    QFile file(aside);
    const QByteArray text = QJsonDocument(root).toJson();
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    file.close();
    // close() flushes what QFile still buffers, so a full disk may show only now, after write()
    // has reported every byte as taken.
    ok = ok && file.error() == QFileDevice::NoError;
    // POSIX rename() replaces an existing target in one step, while QFile::rename() refuses to
    // overwrite.
    if (!ok || ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) != 0) {
        EngineLog::write(2, "mediainfo", "cannot write the manifest of audio recording %s: %s", qUtf8Printable(m_id),
                         ok ? strerror(errno) : qUtf8Printable(file.errorString()));
        QFile::remove(aside);
        return false;
    }
    return true;
}

// Deletes nothing itself: the files stay in place for present users, and the destructor removes
// them. The saved flag lets a later adopt() see that the folder was dropped.
void AudioRecording::markDropped()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropped = true;
    saveLocked();   // should the process end before the last user lets go
}

double AudioRecording::measure(const QString& path) const
{
    const MediaProbe::Media media = MediaProbe::probe(QFile::encodeName(path).constData());
    return media.readable ? media.duration : 0;
}

bool AudioRecording::hasTrack(int track) const
{
    if (!validTrack(track))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tracks[track].recorded;
}

QString AudioRecording::trackPath(int track) const
{
    if (!validTrack(track))
        return QString();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tracks[track].recorded ? m_folder + QLatin1Char('/') + m_tracks[track].file : QString();
}

// A measured value is not stored, so while the duration is unknown each call probes the file
// again; setTrackDuration() or finish() ends that.
double AudioRecording::trackDuration(int track) const
{
    if (!validTrack(track))
        return 0;
    QString path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const TrackEntry& entry = m_tracks[track];
        if (!entry.recorded)
            return 0;
        if (entry.duration >= 0)
            return entry.duration;
        path = m_folder + QLatin1Char('/') + entry.file;
    }
    return measure(path);   // outside the lock: reading a file may take a while
}

// Locks through trackDuration(), so call it without m_mutex. Tracks of 12.0 and 12.4 seconds give
// 12.4; no recorded track gives 0.
double AudioRecording::duration() const
{
    double longest = 0;
    for (int t = 0; t < kTrackCount; ++t)
        longest = std::max(longest, trackDuration(t));
    return longest;
}

bool AudioRecording::isFinished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

bool AudioRecording::setTrackDuration(int track, double seconds)
{
    if (!validTrack(track) || !std::isfinite(seconds) || seconds < 0) {
        EngineLog::write(2, "mediainfo", "audio recording %s: bad duration for track %d", qUtf8Printable(m_id), track);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_tracks[track].recorded) {
        EngineLog::write(2, "mediainfo", "audio recording %s has no track %d", qUtf8Printable(m_id), track);
        return false;
    }
    m_tracks[track].duration = seconds;
    return saveLocked();
}

bool AudioRecording::finish()
{
    // Measured before locking, because trackDuration() takes m_mutex itself and may spend a while
    // reading files.
    double measured[kTrackCount];
    for (int t = 0; t < kTrackCount; ++t)
        measured[t] = trackDuration(t);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested again under the lock: another thread may have set a duration meanwhile, and that
    // value is kept over the measured one. An unreadable file is stored as 0 and is not measured
    // again.
    for (int t = 0; t < kTrackCount; ++t)
        if (m_tracks[t].recorded && m_tracks[t].duration < 0)
            m_tracks[t].duration = measured[t];
    m_finished = true;
    return saveLocked();
}

double AudioRecording::trimBegin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trimBegin;
}

// The inner scope releases the mutex before duration() takes it again.
double AudioRecording::trimEnd() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_trimEnd >= 0)
            return m_trimEnd;
    }
    return duration();
}

bool AudioRecording::setTrim(double begin, double end)
{
    // Fetched before locking, as duration() locks too. With a length of 10, the range 2..10 is
    // accepted, while 4..4 and 2..10.5 are refused and leave the old trim in place.
    const double length = duration();
    if (!std::isfinite(begin) || !std::isfinite(end) || begin < 0 || begin >= end || end > length) {
        EngineLog::write(2, "mediainfo", "audio recording %s: trim %.3f..%.3f outside 0..%.3f", qUtf8Printable(m_id),
                         begin, end, length);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trimBegin = begin;
    m_trimEnd = end;
    return saveLocked();
}

bool AudioRecording::resetTrim()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trimBegin = 0;
    // Stored as -1 rather than the present duration, so trimEnd() follows a duration that is set
    // later.
    m_trimEnd = -1;
    return saveLocked();
}

float AudioRecording::volume(int track) const
{
    if (!validTrack(track))
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volumes[track];
}

bool AudioRecording::setVolume(int track, float volume)
{
    // Infinity is refused here rather than clamped, and NaN must be caught because std::clamp
    // would not bring it into range.
    if (!validTrack(track) || !std::isfinite(volume)) {
        EngineLog::write(2, "mediainfo", "audio recording %s: bad volume for track %d", qUtf8Printable(m_id), track);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // 1.5 is stored as 1.0 and -0.2 as 0; neither counts as an error.
    m_volumes[track] = std::clamp(volume, 0.0f, 1.0f);
    return saveLocked();
}

} // namespace capengine
