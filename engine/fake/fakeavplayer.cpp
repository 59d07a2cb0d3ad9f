/*
 * Logs the player's calls and gives back a scripted result or a fixed fallback. The state that
 * changes is the export callback: an Export answered with 0 stores it, CancelExport and fireExport
 * clear it, and isExporting is read from that pointer.
 */
#include "engine/fake/fakeavplayer.h"

FakeAVPlayer::FakeAVPlayer(FakeEngine* engine, CAVPlayerCallback* cb, const QString& path, QWidget* view)
    : FakeEngineObject<CAVPlayerObject>(engine, "CAVPlayerObject"), m_callback(cb), m_path(path), m_view(view)
{
}

int FakeAVPlayer::BeginTrimming() { return answer<int>("BeginTrimming", {}, 0); }
int FakeAVPlayer::SetTrimBegin(double seconds) { return answer<int>("SetTrimBegin", {seconds}, 0); }
int FakeAVPlayer::SetTrimEnd(double seconds) { return answer<int>("SetTrimEnd", {seconds}, 0); }
void FakeAVPlayer::Pause() { op("Pause"); }
void FakeAVPlayer::Resume() { op("Resume"); }
void FakeAVPlayer::SetControlsStyle(contralsStyle style) { op("SetControlsStyle", {int(style)}); }

int FakeAVPlayer::Export(const char* path, OutputVideoFileType type, CAVPlayerExportCallback* cb)
{
    const int result = answer<int>("Export",
                                   {path ? QVariant(QString::fromUtf8(path)) : QVariant(), int(type),
                                    QVariant::fromValue(static_cast<void*>(cb))},
                                   (path && cb) ? 0 : 1);
    // A refused Export leaves the callback of an export already running in place.
    if (result == 0)
        m_exportCallback = cb;
    return result;
}

double FakeAVPlayer::ExportProgress() { return answer<double>("ExportProgress", {}, 0.0); }
int64_t FakeAVPlayer::ExportFileSize() { return answer<qint64>("ExportFileSize", {}, 0); }

void FakeAVPlayer::CancelExport()
{
    op("CancelExport");
    m_exportCallback = nullptr;
}

void FakeAVPlayer::fireExport(bool ok, FakeDelivery how)
{
    // Kept in a local because the member is cleared before delivery, and a posted lambda may run
    // after this call has returned.
    CAVPlayerExportCallback* cb = m_exportCallback;
    if (!cb)
        return;
    m_exportCallback = nullptr;   // exactly one OnExportCompleted per export
    deliver([cb, ok] { cb->OnExportCompleted(ok); }, how);
}
