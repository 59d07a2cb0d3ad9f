// The preview-and-trim dialog's one handle on the engine's players, trimming interface,
// export and audio conversion. Main thread only. After exportCancel() the engine state is
// gone for good: every operation but deleteTempFile() and the paused flag does nothing
// and returns false, 0 or "".
#pragma once

#include "engine/capengine.h"

#include <QString>

class AVManager;
class QWidget;

class AVClipManager
{
public:
    AVClipManager();
    ~AVClipManager();
    AVClipManager(const AVClipManager&) = delete;
    AVClipManager& operator=(const AVClipManager&) = delete;

    // A player of path drawn into view; replaces any player of either kind.
    void createVideoPlayer(QString path, QWidget* view);
    // A player of the engine's current audio recording; replaces any player.
    void createAudioPlayer(QWidget* view);

    bool beginTrimming();
    bool setTrimmBegin(double seconds);
    bool setTrimmEnd(double seconds);
    void pause();
    void resume();
    bool isPause() const;
    // Moves the audio player only; always false.
    bool Seek(double seconds);
    void SetMicVolume(float volume);
    void SetRanderVolume(float volume);
    void setControlsStyle(contralsStyle style);

    // Starts the export of the kept range to path (type by the path's suffix); true when
    // it started, and then exactly one OnExportCompleted follows.
    bool exportToFile(QString path);
    double getExportProgress();
    qint64 getExportFileSize();
    // Stops any export and lets go of every engine object (and so of the file).
    void exportCancel();

    // base ends with its final dot; the audio format of the settings gives the extension.
    // Releases the audio player and starts the conversion; the output path, or "" when
    // nothing was started.
    QString AudioExport(QString base);
    double getAudioConvertProgress();
    void deleteTempFile();

    // The tables the bridge uses, exposed for the dialog and its tests.
    static OutputVideoFileType videoTypeForSuffix(const QString& suffix);
    static QString audioExtension(int audioFormat);
    static OutputAudioFileType audioType(int audioFormat);

private:
    AVManager* m_state;
    bool m_paused = true;
};
