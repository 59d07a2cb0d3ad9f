// What a player shows inside the application's view: the picture (or, for sound alone,
// a waveform), its own controls (SetControlsStyle: 0 none, 1 play/pause, 2 also the
// position slider, the time and the volume) and the trimming bar with its two handles,
// OK and Cancel. It plays what its PlaybackDecoder decodes: sound through its own
// connection to the sound server (SoundOutput), pictures timed to the sound's clock (to
// a wall clock when there is no sound or no sound server). GUI thread only.
#pragma once

#include "engine/core/coveringwidget.h"
#include "engine/player/playbackdecoder.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace capengine {

class SoundOutput;
class SoundPipe;
class TrimBar;

class PlayerView : public CoveringWidget
{
public:
    // Fills target and follows its size; the decoder is started by the view.
    PlayerView(QWidget* target, std::unique_ptr<PlaybackDecoder> decoder);
    ~PlayerView() override;

    void setControlsStyle(int style);
    void setWaveform(std::vector<float> peaks);   // 0..1, shown when there is no picture

    void play();
    void pause();
    bool isPlaying() const { return m_playing; }
    void seek(double seconds);
    double position() const;
    double duration() const;

    // Opens the trimming bar over 0..duration with the handles at begin and end; false
    // when it is open already.
    bool beginTrimming(double duration, double begin, double end, std::function<void(double, double)> ok,
                       std::function<void()> cancel);
    bool isTrimming() const;
    TrimBar* trimBar() const { return m_trimBar; }

    // Stops playback and the decoder (the files are closed when it returns).
    void shutdown();

    // Diagnostics and tests.
    int paintedPictures() const { return m_painted; }
    QImage currentPicture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tick();
    void startSound();
    void layoutChildren();
    QRect pictureRect() const;
    void updateControls();

    std::unique_ptr<PlaybackDecoder> m_decoder;
    QTimer* m_timer = nullptr;
    std::unique_ptr<SoundOutput> m_output;
    SoundPipe* m_pipe = nullptr;
    bool m_playing = false;
    bool m_soundClock = false;     // the clock follows the sound output
    double m_base = 0;             // clock at the last start, seek or pause
    QElapsedTimer m_wall;          // runs while playing on the wall clock
    double m_pausedAt = 0;
    QImage m_picture;
    std::vector<float> m_peaks;
    int m_painted = 0;
    int m_style = 2;

    QWidget* m_controls = nullptr;
    QPushButton* m_playButton = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QSlider* m_volume = nullptr;
    TrimBar* m_trimBar = nullptr;
    bool m_sliderHeld = false;
};

// The trimming bar: a timeline with the kept range between two handles, OK and Cancel.
// A handle dragged to an end gives exactly 0 or exactly the duration.
class TrimBar : public QWidget
{
public:
    TrimBar(QWidget* parent, double duration, std::function<void(double)> preview);

    void open(double duration, double begin, double end, std::function<void(double, double)> ok,
              std::function<void()> cancel);
    double begin() const { return m_begin; }
    double end() const { return m_end; }
    QRect timelineRect() const;   // the handles move within it
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double timeAt(int x) const;
    int xOf(double seconds) const;
    void finish(bool accepted);

    double m_duration;
    double m_begin = 0;
    double m_end = 0;
    int m_dragging = 0;   // 0 none, 1 begin, 2 end
    std::function<void(double)> m_preview;
    std::function<void(double, double)> m_onOk;
    std::function<void()> m_onCancel;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace capengine
