#include "engine/mediainfo/audiorecordstate.h"

#include "engine/core/enginelog.h"
#include "engine/core/enginepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

#include <unistd.h>

namespace capengine {

namespace {

struct Registry
{
    std::mutex operations;   // begin, restore and drop one at a time
    std::mutex mutex;        // guards current only, so readers never wait for file work
    std::shared_ptr<AudioRecording> current;
};

Registry& registry()
{
    static Registry* r = new Registry;   // never destroyed: the files must outlive the process
    return *r;
}

// Recording folders in the data folder, newest first.
QStringList recordingFolders(const QString& parent)
{
    QStringList names = QDir(parent).entryList({QStringLiteral("rec-*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                               QDir::Name | QDir::Reversed);
    for (QString& name : names)
        name = parent + QLatin1Char('/') + name;
    return names;
}

std::shared_ptr<AudioRecording> takeCurrent(Registry& r, std::shared_ptr<AudioRecording> next = nullptr)
{
    std::lock_guard<std::mutex> lock(r.mutex);
    std::shared_ptr<AudioRecording> previous = std::move(r.current);
    r.current = std::move(next);
    return previous;
}

} // namespace

std::shared_ptr<AudioRecording> AudioRecordState::begin(bool systemSound, bool microphone, const QString& suffix)
{
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
    if (!systemSound && !microphone) {
        EngineLog::write(2, "mediainfo", "audio recording: no track asked for");
        return nullptr;
    }
    if (!plainSuffix.match(suffix).hasMatch()) {
        EngineLog::write(2, "mediainfo", "audio recording: bad file suffix \"%s\"", qUtf8Printable(suffix));
        return nullptr;
    }
    const QString parent = engineDataFolder();
    if (parent.isEmpty())
        return nullptr;   // logged by engineDataFolder

    Registry& r = registry();
    std::lock_guard<std::mutex> operations(r.operations);
    std::shared_ptr<AudioRecording> rec = AudioRecording::create(parent, systemSound, microphone, suffix);
    if (!rec)
        return nullptr;

    // The new recording replaces the engine's one current recording: the previous one of
    // this process, and those earlier processes left behind.
    if (std::shared_ptr<AudioRecording> previous = takeCurrent(r, rec))
        previous->markDropped();
    for (const QString& folder : recordingFolders(parent)) {
        if (folder == rec->folder())
            continue;
        bool dropped = false;
        if (std::shared_ptr<AudioRecording> leftover = AudioRecording::adopt(folder, &dropped)) {
            leftover->markDropped();
        } else {
            // Not ours to read (a newer format, no manifest) but nobody holds it either.
            const int fd = AudioRecording::tryLock(folder);
            if (fd >= 0) {
                QDir(folder).removeRecursively();
                ::close(fd);
            }
        }
    }
    EngineLog::write(1, "mediainfo", "audio recording %s begun", qUtf8Printable(rec->id()));
    return rec;
}

std::shared_ptr<AudioRecording> AudioRecordState::current()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.current;
}

double AudioRecordState::currentDuration()
{
    const std::shared_ptr<AudioRecording> rec = current();
    return rec ? rec->duration() : 0;
}

bool AudioRecordState::restore()
{
    const QString parent = engineDataFolder();
    if (parent.isEmpty())
        return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> operations(r.operations);
    if (current()) {
        EngineLog::write(1, "mediainfo", "restore: this process already has an audio recording");
        return false;
    }
    for (const QString& folder : recordingFolders(parent)) {
        bool dropped = false;
        std::shared_ptr<AudioRecording> rec = AudioRecording::adopt(folder, &dropped);
        if (!rec)
            continue;   // held by a living process, or not a manifest this build reads
        if (dropped)
            continue;   // removed when rec goes
        // Complete what a crashed recorder could not write: durations measured from the
        // files, the recording marked finished.
        if (rec->duration() <= 0) {
            EngineLog::write(2, "mediainfo", "restore: audio recording %s holds no readable sound",
                             qUtf8Printable(rec->id()));
            continue;   // left as it is; the next recording sweeps it away
        }
        rec->finish();
        takeCurrent(r, rec);
        EngineLog::write(1, "mediainfo", "restored audio recording %s (%.3f s)", qUtf8Printable(rec->id()),
                         rec->duration());
        return true;
    }
    EngineLog::write(1, "mediainfo", "restore: no audio recording left by an earlier process");
    return false;
}

void AudioRecordState::drop()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> operations(r.operations);
    if (std::shared_ptr<AudioRecording> previous = takeCurrent(r)) {
        EngineLog::write(1, "mediainfo", "audio recording %s dropped", qUtf8Printable(previous->id()));
        previous->markDropped();
    }
}

void AudioRecordState::forgetForTest()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> operations(r.operations);
    takeCurrent(r);
}

} // namespace capengine
