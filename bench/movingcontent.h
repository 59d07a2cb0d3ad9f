// A full-screen window that repaints changing content (moving gradients, shapes and
// scrolling text) at a fixed rate, so a screen recorder has real work to encode.
// GUI thread only. The picture depends only on the time since the window was shown.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class MovingContent : public QWidget
{
public:
    explicit MovingContent(int fps);

    // Whether the window has painted at least once (the screen shows the content).
    bool hasPainted() const { return m_painted; }
    int paintedFrames() const { return m_frames; }
    // Stops repainting: the picture painted last stays (a still desktop).
    void freeze() { m_timer.stop(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_painted = false;
    int m_frames = 0;
};
