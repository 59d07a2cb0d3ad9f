// The small always-on-top bar that exists while a screen or audio recording runs: it
// prepares and starts the engine recorder, shows the elapsed time and the file size
// against the free disk space, offers pause, resume, stop, hide, a snapshot and the
// drawing palette, tests the stop conditions once a second and reacts to engine
// errors. Every stop request goes through onBtnStopClicked, which drops it during
// the first 4 seconds. Main thread only; engine errors, region drags and callout
// numbers arrive through queued hub signals.
#pragma once

#include "framework/ovdialogbase.h"

#include <functional>

class FfColor;
class MainWindowBase;
class QElapsedTimer;
class QFrame;
class QHBoxLayout;
class QLabel;
class QTimer;
class QToolButton;
class QVBoxLayout;

class Ui_VideoRecCtlWdg {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frameCenter = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnResume = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* btnHide = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblSize = nullptr;
    QToolButton* btnSnapshot = nullptr;
    QToolButton* btnEdit = nullptr;
    FfColor* frameEdit = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class VideoRecCtlWdg : public OvDialogBase
{
    Q_OBJECT

public:
    explicit VideoRecCtlWdg(QWidget* parent = nullptr);
    ~VideoRecCtlWdg() override;

    void setMainWindowBase(MainWindowBase* window) { m_pMainWindowBase = window; }

    // Empties and tests the temporary folder, then prepares the engine recorder.
    bool initRecord();
    void start();
    void pauseOrResume();

    Ui_VideoRecCtlWdg* form() const { return ui; }
    int elapsedSeconds() const { return m_nElapsed; }

    bool isDrawing() const { return m_bDrawing; }

    // Tests only: a monotonic millisecond clock in place of the real one, and the
    // free bytes of a folder's disk in place of the engine's answer. Empty functions
    // restore the real sources.
    static void setClockForTest(std::function<qint64()> clock);
    static void setFreeDiskSourceForTest(std::function<qint64(const QString&)> source);

public slots:
    void onShowMessage();
    void onBtnPauseClicked();
    void onBtnResumeClicked();
    void onBtnStopClicked();
    void onSnapshot();
    void onRedo();
    void onUndo();
    void onStartCanvs(int tool);
    void onStopCanvs(bool closePalette);
    void onClear();
    void onBtnEditClicked();
    void onRecordErrorOccur(int code);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The stop itself; forced stops (low disk, engine error) skip the 4-second lock.
    void stopRecording(bool forced);
    // Milliseconds of the current run segment.
    qint64 segmentMs() const;
    void restartSegment();
    qint64 freeDiskSize(const QString& path) const;
    void showPlayerWarning();
    bool isAudioOnlyRecording() const;

    Ui_VideoRecCtlWdg* ui = nullptr;
    QTimer* m_pTimer = nullptr;
    QElapsedTimer* m_pElapsedTimer = nullptr;
    int m_nSeconds = 0;
    bool m_bDrawing = false;
    int m_nElapsed = 0;
    qint64 m_nFreeDisk = 0;
    MainWindowBase* m_pMainWindowBase = nullptr;
    int m_nBarHeight = 44;
    int m_nEditHeight = 170;

    // Milliseconds recorded before the current run segment: whole seconds alone would
    // lose up to one second per pause.
    qint64 m_nRecordedMs = 0;
    qint64 m_nSegmentStartMs = 0;
    bool m_bPlayerWarned = false;
    bool m_bErrorHandled = false;
    // The recording under way is this bar's, until its stop. A stopped bar is deleted
    // later and may outlive the start of the next recording (a modal window after the
    // stop holds the deletion back): the shared recording flag is then the next bar's,
    // and this one must neither stop nor answer for that recording.
    bool m_bOwnsRecording = true;

    static std::function<qint64()> s_clock;
    static std::function<qint64(const QString&)> s_freeDiskSource;
};
