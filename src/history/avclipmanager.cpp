/*
 * Forwards the preview dialog's player, trim, export and conversion requests to the engine objects
 * held by one AVManager. Creating either kind of player resets the other, so trim calls and
 * pausing go to whichever one is there. Exports and conversions only start here; their results
 * come back later through the callbacks that m_state owns. exportCancel deletes m_state and sets
 * it to null, which is why the methods that reach through it test the pointer first. Two static
 * lookups turn a file suffix or an audio format number into the engine's file type.
 */
#include "history/avclipmanager.h"

#include "core/recordparameter.h"
#include "history/avmanager.h"
#include "logging/ovlog.h"

#include <QFileInfo>
#include <QWidget>

AVClipManager::AVClipManager() : m_state(new AVManager) {}

AVClipManager::~AVClipManager()
{
    delete m_state;
}

// Expects the suffix without its dot, as QFileInfo::suffix gives it. "mov" selects MOV, while
// "MOV" or an empty suffix ends at the MP4 default.
OutputVideoFileType AVClipManager::videoTypeForSuffix(const QString& suffix)
{
    // Exact and case-sensitive: anything else is MP4.
    if (suffix == QLatin1String("mov"))
        return OutputVideo_MOV;
    if (suffix == QLatin1String("m4v"))
        return OutputVideo_M4V;
    if (suffix == QLatin1String("gif"))
        return OutputVideo_GIF;
    return OutputVideo_MP4;
}

namespace {
struct AudioFormatRow
{
    int format;   // RP_Format
    const char* extension;
    OutputAudioFileType type;
};
// Searched by the format field, so gaps and order do not matter to the search. The fallback in
// audioRow does use a position: the MP3 row has to stay at index 2.
constexpr AudioFormatRow kAudioFormats[] = {
    {4, "m4a", OutputAudio_M4A}, {5, "caf", OutputAudio_CAF},   {6, "mp3", OutputAudio_MP3},
    {7, "ogg", OutputAudio_OGG}, {8, "opus", OutputAudio_OPUS}, {9, "flac", OutputAudio_FLAC},
    {10, "wma", OutputAudio_WMA},
};
// Format 7 finds the "ogg" row; a number outside the table, such as 3, gets the MP3 row. Extension
// and type are both read from the row found here, so they agree for unknown formats too.
const AudioFormatRow& audioRow(int format)
{
    for (const AudioFormatRow& row : kAudioFormats)
        if (row.format == format)
            return row;
    return kAudioFormats[2];   // MP3
}
} // namespace

QString AVClipManager::audioExtension(int audioFormat)
{
    return QString::fromLatin1(audioRow(audioFormat).extension);
}

OutputAudioFileType AVClipManager::audioType(int audioFormat)
{
    return audioRow(audioFormat).type;
}

void AVClipManager::createVideoPlayer(QString path, QWidget* view)
{
    if (!m_state)
        return;
    // The converted path is a temporary that lives until the end of this statement, so its pointer
    // is good for the duration of the call only.
    m_state->m_videoPlayer = CreateAVPlayer(m_state->m_statusCallback, path.toLocal8Bit().constData(), view);
    m_state->m_audioPlayer.reset();
}

void AVClipManager::createAudioPlayer(QWidget* view)
{
    if (!m_state)
        return;
    m_state->m_videoPlayer.reset();
    m_state->m_audioPlayer = CreateAudioPlayer(m_state->m_statusCallback, view);
}

namespace {
// Runs op on the video player if there is one, otherwise on the audio player (both have
// the same trim calls); false without either or without the engine state.
template <class Op>
bool onPlayer(AVManager* state, Op op)
{
    // The engine calls report success as 0, which becomes true here.
    if (!state)
        return false;
    if (state->m_videoPlayer)
        return op(state->m_videoPlayer.get()) == 0;
    if (state->m_audioPlayer)
        return op(state->m_audioPlayer.get()) == 0;
    return false;
}
} // namespace

bool AVClipManager::beginTrimming()
{
    // The lambda is generic because onPlayer passes it one of two different player types.
    return onPlayer(m_state, [](auto* player) { return player->BeginTrimming(); });
}

bool AVClipManager::setTrimmBegin(double seconds)
{
    return onPlayer(m_state, [seconds](auto* player) { return player->SetTrimBegin(seconds); });
}

bool AVClipManager::setTrimmEnd(double seconds)
{
    return onPlayer(m_state, [seconds](auto* player) { return player->SetTrimEnd(seconds); });
}

void AVClipManager::pause()
{
    // The flag records the request, even when there is no player to pause.
    m_paused = true;
    // onPlayer compares a result with 0, so the lambda supplies one of its own; the outcome is not
    // used.
    onPlayer(m_state, [](auto* player) { player->Pause(); return 0; });
}

void AVClipManager::resume()
{
    m_paused = false;
    onPlayer(m_state, [](auto* player) { player->Resume(); return 0; });
}

bool AVClipManager::isPause() const
{
    return m_paused;
}

bool AVClipManager::Seek(double seconds)
{
    if (m_state && m_state->m_audioPlayer)
        m_state->m_audioPlayer->Seek(seconds);
    return false;
}

void AVClipManager::SetMicVolume(float volume)
{
    // The first argument of SetVolume picks the track: 1 for the microphone here, 0 in
    // SetRanderVolume.
    if (m_state && m_state->m_audioPlayer)
        m_state->m_audioPlayer->SetVolume(1, volume);
}

void AVClipManager::SetRanderVolume(float volume)
{
    if (m_state && m_state->m_audioPlayer)
        m_state->m_audioPlayer->SetVolume(0, volume);
}

void AVClipManager::setControlsStyle(contralsStyle style)
{
    if (m_state && m_state->m_videoPlayer)
        m_state->m_videoPlayer->SetControlsStyle(style);
}

bool AVClipManager::exportToFile(QString path)
{
    if (!m_state || !m_state->m_videoPlayer)
        return false;
    const OutputVideoFileType type = videoTypeForSuffix(QFileInfo(path).suffix());
    // A true result means only that the export began. Its outcome is reported later through
    // m_exportCallback, so m_state has to live until then.
    return m_state->m_videoPlayer->Export(path.toLocal8Bit().constData(), type, m_state->m_exportCallback) == 0;
}

double AVClipManager::getExportProgress()
{
    if (!m_state || !m_state->m_videoPlayer)
        return 0.0;
    return m_state->m_videoPlayer->ExportProgress();
}

qint64 AVClipManager::getExportFileSize()
{
    if (!m_state || !m_state->m_videoPlayer)
        return 0;
    return m_state->m_videoPlayer->ExportFileSize();
}

void AVClipManager::exportCancel()
{
    if (!m_state)
        return;
    // The running export is stopped while its player still exists; deleting m_state then releases
    // the player, the converter and the callbacks together.
    if (m_state->m_videoPlayer)
        m_state->m_videoPlayer->CancelExport();
    delete m_state;
    // Null marks the engine state as gone: later calls return early, and the destructor's delete
    // does nothing.
    m_state = nullptr;
}

QString AVClipManager::AudioExport(QString base)
{
    const int format = static_cast<int>(RecordParameter::instance()->usedAudioFmt());
    // The extension comes without a dot, so base has to bring it: "rec_clip." with format 7 gives
    // "rec_clip.ogg".
    const QString path = base + audioExtension(format);
    if (!m_state || !m_state->m_audioPlayer)
        return QString();
    // The converter reads the recording the player holds: let go of it first.
    m_state->m_audioPlayer.reset();
    m_state->m_audioConverter = scAudioConvert(m_state->m_convertCallback, path.toLocal8Bit().constData(),
                                               audioType(format),
                                               static_cast<int>(RecordParameter::instance()->getAudioQuality()));
    // The audio player has already been released at this point, so another call on the same object
    // returns "" at the player test above.
    if (!m_state->m_audioConverter) {
        Log("AVClipManager", 2, "audio conversion not started: %s", qUtf8Printable(path));
        return QString();
    }
    return path;
}

double AVClipManager::getAudioConvertProgress()
{
    if (!m_state || !m_state->m_audioConverter)
        return 0.0;
    return m_state->m_audioConverter->Progress();
}

void AVClipManager::deleteTempFile()
{
    // Does not touch m_state, so the dialog can call it after exportCancel.
    DeleteAudioRecordTempFiles();
}
