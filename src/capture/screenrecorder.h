// Turns the recording settings into one engine recording (screen with sound, or sound
// only), owns the engine recorder while it runs and is the only place that starts,
// pauses, resumes and stops it. Also checks the temporary folder, names the temporary
// file, takes stills, estimates a GIF's size and drives the recorder's drawing canvas.
// A process-wide singleton of the GUI thread.
#pragma once

#include <QColor>
#include <QString>

class ScreenRecorderPrivate;
class ScreenCanvasEvent;

class ScreenRecorder
{
public:
    static ScreenRecorder* instance();
    // Stops a running recording (its file is finished) and deletes the recorder.
    static void release();

    // Makes sure the temporary folder exists, is writable and has room (at least 4 GB;
    // below 8 GB the user may go on). The user may choose another folder. False when the
    // user gives up; otherwise the temporary path is the folder plus a hidden file name.
    bool checkTempfilePath();
    // Prepares a screen recording from the settings into the temporary path plus the
    // container's extension; nothing is captured before start(). False when the
    // container has no video codec, one-window mode has no window, no temporary path
    // was checked, or the engine refuses.
    bool recordVideo();
    // Prepares a sound-only recording; the engine keeps the sound in its own files.
    bool recordAudio();

    void start();
    void pause();
    void resume();
    // Finishes the file; the temporary path stays readable afterwards.
    void stop();

    // The engine's last error; true when there was one.
    bool recordError(int& code);
    QString getTmpFilePath();
    // The recording prepared last records a rectangle around or following the mouse,
    // not the stored region. Kept after recordVideo has cleared the one-shot choices of
    // the settings, for whoever places things by the recorded area.
    bool isMouseRegion() const;
    // Bytes of sound recorded so far; 0 without a sound-only recording.
    qint64 getAudioTempFileSize();
    // Pixels x frames recorded so far; -1 once that reaches 1.5 GiB of frame data; 0
    // without a screen recording or without pixels.
    qint64 getGifSize();
    // A still of the recorded area in the screenshot folder; its path, or "" on failure.
    QString snapshot();

    // Drawing on the recording. Each does nothing without a running screen recording
    // whose canvas exists.
    bool isCanvas();
    void onStartCanvs(int shape, int textSize, int lineSize, QColor first, QColor second, const char* fontFamily,
                      int number);
    void onStopCanvs();
    void onRedo();
    void onUndo();
    void onClear();
    bool isCanUndo();
    bool isCanRedo();

private:
    friend class ScreenCanvasEvent;

    ScreenRecorder();
    ~ScreenRecorder();
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // The folder when it may be used, else "" (the user gave up); asks the user on the way.
    QString checkFolder(const QString& folder);
    // The warning with "Change path"; true when that was chosen.
    bool askChangePath(const QString& text, bool allowContinue);

    bool m_bCanUndo = false;
    bool m_bCanRedo = false;
    bool m_bMouseRegion = false;
    ScreenRecorderPrivate* m_pPrivate;
    ScreenCanvasEvent* m_pCanvasEvent;
    QString m_strTmpPath;
    // The checked folder plus the hidden file name, without extension: each preparation
    // adds its own extension to it.
    QString m_strTmpBase;
    QString m_strLastSnapshotTime;
    int m_nSnapshotCount = 0;

    static ScreenRecorder* s_pInstance;
};
