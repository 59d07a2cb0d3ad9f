/*
 * Plays decoded media inside a widget, driven by a 10 ms timer: a tick feeds sound to the output,
 * works out the clock, takes the picture due at that time and refreshes the controls. The clock is
 * m_base plus what has played since, measured by the sound that has left the output or, without
 * sound, by m_wall. Play, pause and seek therefore set or keep m_base and restart what is counted
 * from it. The trimming bar calls back into seek() while a handle is dragged, and passes the
 * chosen range to its owner on OK.
 */
#include "engine/player/playerview.h"

#include "engine/player/soundoutput.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace capengine {

namespace {
constexpr int kControlsHeight = 36;
constexpr int kTrimHeight = 52;
// Samples are 16-bit, hence two bytes for each channel.
constexpr int kBytesPerFrame = AudioReader::kChannels * 2;

// Seconds are cut, not rounded, and minutes run on past an hour: 125.9 gives 02:05 and 3725 gives
// 62:05. Negative times show as 00:00.
QString clockText(double seconds)
{
    const int s = std::max(0, int(seconds));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

// The sound output is fed from the decoder at every tick, as much as it has room for;
// only the sound really written counts for the clock.
class SoundPipe
{
public:
    // Both pointers are borrowed, so a pipe must be gone before its decoder or output is.
    SoundPipe(PlaybackDecoder* decoder, SoundOutput* output) : m_decoder(decoder), m_output(output) {}
    qint64 framesTaken() const { return m_taken; }
    void feed()
    {
        // The free bytes are rounded down to whole frames, and the cap of 4800 frames bounds the
        // work done in one tick.
        const int frames = int(std::min<qint64>(m_output->bytesFree() / kBytesPerFrame, 4800));
        if (frames <= 0)
            return;
        m_buffer.resize(size_t(frames) * AudioReader::kChannels);
        const int got = m_decoder->takeSound(m_buffer.data(), frames);
        if (got <= 0)
            return;
        const qint64 written = m_output->write(reinterpret_cast<const char*>(m_buffer.data()), qint64(got) * kBytesPerFrame);
        if (written > 0)
            m_taken += written / kBytesPerFrame;
    }

private:
    PlaybackDecoder* m_decoder;
    SoundOutput* m_output;
    std::vector<int16_t> m_buffer;
    qint64 m_taken = 0;
};

// ---- PlayerView ----------------------------------------------------------------------------

PlayerView::PlayerView(QWidget* target, std::unique_ptr<PlaybackDecoder> decoder)
    : CoveringWidget(target), m_decoder(std::move(decoder))
{
    setObjectName(QStringLiteral("ovPlayerView"));
    // Qt does not clear the background first, so paintEvent() has to fill the whole picture area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("ovPlayerControls"));
    m_controls->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(m_controls);
    row->setContentsMargins(8, 4, 8, 4);
    m_playButton = new QPushButton(m_controls);
    m_playButton->setObjectName(QStringLiteral("ovPlayButton"));
    m_playButton->setFocusPolicy(Qt::NoFocus);
    m_playButton->setFixedWidth(36);
    m_position = new QSlider(Qt::Horizontal, m_controls);
    m_position->setObjectName(QStringLiteral("ovPositionSlider"));
    // The slider counts in milliseconds: a duration of 12.5 s gives a range up to 12500.
    m_position->setRange(0, int(m_decoder->duration() * 1000));
    m_time = new QLabel(m_controls);
    m_time->setObjectName(QStringLiteral("ovTimeLabel"));
    m_volume = new QSlider(Qt::Horizontal, m_controls);
    m_volume->setObjectName(QStringLiteral("ovVolumeSlider"));
    m_volume->setRange(0, 100);
    m_volume->setValue(100);
    m_volume->setFixedWidth(80);
    row->addWidget(m_playButton);
    row->addWidget(m_position, 1);
    row->addWidget(m_time);
    row->addWidget(m_volume);
    QObject::connect(m_playButton, &QPushButton::clicked, this, [this] { m_playing ? pause() : play(); });
    QObject::connect(m_position, &QSlider::sliderPressed, this, [this] { m_sliderHeld = true; });
    QObject::connect(m_position, &QSlider::sliderReleased, this, [this] {
        m_sliderHeld = false;
        seek(m_position->value() / 1000.0);
    });
    QObject::connect(m_position, &QSlider::sliderMoved, this, [this](int ms) { seek(ms / 1000.0); });
    // The output is first created when sound starts. Until then the slider just keeps the value,
    // and startSound() reads it.
    QObject::connect(m_volume, &QSlider::valueChanged, this, [this](int v) {
        if (m_output)
            m_output->setVolume(v / 100.0);
    });

    // Dragging a trim handle seeks to its time, so the picture there can be shown while choosing.
    m_trimBar = new TrimBar(this, m_decoder->duration(), [this](double t) { seek(t); });
    m_trimBar->hide();

    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer->start(10);

    m_decoder->start();
    layoutChildren();
    updateControls();
    // Lowered before it is shown, so sibling widgets stay above the player.
    lower();
    show();
}

PlayerView::~PlayerView()
{
    shutdown();
}

// The timer stops first, so that no tick meets half-removed parts. The pipe holds plain pointers
// to the output and the decoder, so it is deleted before the output is freed and the decoder is
// stopped.
void PlayerView::shutdown()
{
    if (m_timer)
        m_timer->stop();
    delete m_pipe;
    m_pipe = nullptr;
    m_output.reset();
    if (m_decoder)
        m_decoder->stop();
    m_playing = false;
}

// Values outside the range are clamped: 5 acts as 2, and -1 as 0. The layout is redone because the
// picture area depends on whether the controls are visible.
void PlayerView::setControlsStyle(int style)
{
    m_style = std::clamp(style, 0, 2);
    m_controls->setVisible(m_style > 0);
    m_position->setVisible(m_style >= 2);
    m_time->setVisible(m_style >= 2);
    m_volume->setVisible(m_style >= 2);
    layoutChildren();
}

void PlayerView::setWaveform(std::vector<float> peaks)
{
    m_peaks = std::move(peaks);
    update();
}

double PlayerView::duration() const
{
    return m_decoder ? m_decoder->duration() : 0;
}

// While paused this is m_base itself. On the sound clock it adds the frames written less those
// still queued: with 9600 frames written and 4800 queued, 4800 have been played, so the time is
// m_base + 4800 / kRate. The result never passes the duration, even when the wall clock runs on.
double PlayerView::position() const
{
    double t = m_base;
    if (m_playing) {
        if (m_soundClock && m_output && m_pipe) {
            const double buffered = double(m_output->bytesQueued()) / kBytesPerFrame;
            t = m_base + std::max(0.0, (double(m_pipe->framesTaken()) - buffered) / AudioReader::kRate);
        } else {
            t = m_base + m_wall.elapsed() / 1000.0;
        }
    }
    return std::min(t, duration());
}

// Expects m_base and the decoder to be at the same position already. A fresh pipe starts counting
// at zero, so the sound clock begins exactly at m_base. If the output cannot start, m_soundClock
// stays false and position() uses m_wall. The first feed happens here, without waiting for the
// next tick, so the output's buffer starts to fill at once.
void PlayerView::startSound()
{
    if (!m_decoder->hasAudio()) {
        m_soundClock = false;
        return;
    }
    if (!m_output) {
        m_output = std::make_unique<SoundOutput>(AudioReader::kRate, AudioReader::kChannels);
        m_output->setVolume(m_volume->value() / 100.0);
    }
    delete m_pipe;
    m_pipe = new SoundPipe(m_decoder.get(), m_output.get());
    m_soundClock = m_output->start(AudioReader::kRate / 10 * kBytesPerFrame);   // 100 ms
    if (m_soundClock)
        m_pipe->feed();
}

void PlayerView::play()
{
    if (m_playing || !m_decoder)
        return;
    // The margin covers the slider's millisecond steps: with a duration of 10.0005 s its right end
    // seeks to 10.0, which still counts as the end.
    if (m_base >= duration() - 1e-3)
        seek(0);   // from the end, play again from the start
    m_playing = true;
    m_wall.restart();
    startSound();
    updateControls();
}

void PlayerView::pause()
{
    if (!m_playing)
        return;
    // Must be read before the two steps below. With m_playing false position() would return the
    // old m_base, and once the output is stopped its queue counts as empty, so the clock would
    // jump ahead by sound that was never heard.
    m_base = position();
    m_playing = false;
    if (m_output)
        m_output->stop();
    // What was decoded ahead of the pause point is taken again from there.
    m_decoder->seek(m_base);
    updateControls();
}

// Stopping the output drops sound queued for the old position. The base and the decoder are moved
// before startSound(), which takes sound from the decoder immediately. A paused player stays
// paused but still moves its decoder, so the next tick can fetch the picture there.
void PlayerView::seek(double seconds)
{
    if (!m_decoder)
        return;
    const bool wasPlaying = m_playing;
    if (m_output)
        m_output->stop();
    m_base = std::clamp(seconds, 0.0, duration());
    m_decoder->seek(m_base);
    m_wall.restart();
    if (wasPlaying)
        startSound();
    updateControls();
}

void PlayerView::tick()
{
    if (!m_decoder)
        return;
    if (m_playing && m_soundClock && m_output && m_pipe)
        m_pipe->feed();
    const double t = position();
    PlaybackDecoder::Picture picture;
    // Runs while paused too, which is how a seek or a dragged trim handle gets its picture on
    // screen.
    if (m_decoder->takePicture(t, &picture) && !picture.image.isNull()) {
        m_picture = picture.image;
        update(pictureRect());
    }
    if (m_playing) {
        // m_soundClock is set only after m_output exists, so the output needs no null check here.
        // Sound still queued when the decoder runs dry goes on playing.
        if (m_soundClock && (m_decoder->audioDrained() || !m_output->playing())) {
            // The sound has ended, or the sound server has gone: the pictures go on by
            // the wall clock.
            m_base = position();
            // The base was taken from the sound clock just above, while m_soundClock was still
            // set. Counting the wall clock from zero here makes the time go on without a jump.
            m_wall.restart();
            m_soundClock = false;
        }
        const bool videoDone = !m_decoder->hasVideo() || m_decoder->videoDrained();
        const bool audioDone = !m_decoder->hasAudio() || m_decoder->audioDrained();
        // Both streams must be used up and the clock within 50 ms of the end: for a 10 s file,
        // from 9.95 s. The base is then set to the exact duration, which makes the next play()
        // start over.
        if (videoDone && audioDone && t >= duration() - 0.05) {
            m_base = duration();
            m_playing = false;
            if (m_output)
                m_output->stop();
        }
        // The position line over the waveform moves with the clock, so it needs repainting even
        // when no new picture arrives.
        if (!m_peaks.empty())
            update(pictureRect());
    }
    updateControls();
}

void PlayerView::updateControls()
{
    m_playButton->setIcon(style()->standardIcon(m_playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    const double t = position();
    // While the user holds the handle the clock must not pull it away, because releasing it seeks
    // to the slider's value.
    if (!m_sliderHeld) {
        const QSignalBlocker blocker(m_position);
        m_position->setValue(int(t * 1000));
    }
    m_time->setText(clockText(t) + QStringLiteral(" / ") + clockText(duration()));
}

// A second call while the bar is open changes nothing, so the first caller's range and callbacks
// stay in force. The duration is the caller's own and becomes the exact value of the right end,
// whatever the decoder reports.
bool PlayerView::beginTrimming(double duration, double begin, double end, std::function<void(double, double)> ok,
                               std::function<void()> cancel)
{
    if (m_trimBar->isVisible())
        return false;
    pause();
    m_trimBar->open(duration, begin, end, std::move(ok), std::move(cancel));
    layoutChildren();
    return true;
}

bool PlayerView::isTrimming() const
{
    return m_trimBar->isVisible();
}

QRect PlayerView::pictureRect() const
{
    int bottom = height();
    if (m_controls->isVisible())
        bottom -= kControlsHeight;
    if (m_trimBar->isVisible())
        bottom -= kTrimHeight;
    return QRect(0, 0, width(), std::max(0, bottom));
}

// Stacks the bars from the bottom up and must agree with pictureRect(). At a height of 400 with
// both visible, the controls start at 364 and the trimming bar at 312, leaving 312 rows for the
// picture.
void PlayerView::layoutChildren()
{
    int y = height();
    if (m_controls->isVisible()) {
        y -= kControlsHeight;
        m_controls->setGeometry(0, y, width(), kControlsHeight);
    }
    if (m_trimBar->isVisible()) {
        y -= kTrimHeight;
        m_trimBar->setGeometry(0, y, width(), kTrimHeight);
        m_trimBar->raise();
    }
    update();
}

void PlayerView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void PlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = pictureRect();
    painter.fillRect(area, Qt::black);
    if (!m_picture.isNull() && area.width() > 0 && area.height() > 0) {
        // Fits the picture whole and centres it: 1920x1080 in an area of 800x600 becomes 800x450
        // with 75 black rows above and below.
        const QSize scaled = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2), scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
        ++m_painted;
    } else if (!m_peaks.empty() && area.width() > 0) {
        const int mid = area.center().y();
        const double half = area.height() * 0.4;
        painter.setPen(QColor(0x4a, 0x90, 0xe2));
        for (int x = 0; x < area.width(); ++x) {
            // Maps pixel columns evenly onto the peaks. With 1000 peaks and 500 columns, column
            // 499 reads peak 998; since x is below the width, the index stays below the size.
            const float peak = m_peaks[size_t(x) * m_peaks.size() / size_t(area.width())];
            const int h = int(peak * half);
            painter.drawLine(x, mid - h, x, mid + h);
        }
        // Guards the division below against media without a length.
        if (duration() > 0) {
            const int x = int(position() / duration() * (area.width() - 1));
            painter.setPen(QColor(0xff, 0xb5, 0x17));
            painter.drawLine(x, area.top(), x, area.bottom());
        }
        ++m_painted;
    }
}

// ---- TrimBar -------------------------------------------------------------------------------

TrimBar::TrimBar(QWidget* parent, double duration, std::function<void(double)> preview)
    : QWidget(parent), m_duration(duration), m_end(duration), m_preview(std::move(preview))
{
    setObjectName(QStringLiteral("ovTrimBar"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ovTrimOk"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ovTrimCancel"));
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { finish(true); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
}

void TrimBar::open(double duration, double begin, double end, std::function<void(double, double)> ok,
                   std::function<void()> cancel)
{
    m_duration = duration;
    m_begin = begin;
    m_end = end;
    m_onOk = std::move(ok);
    m_onCancel = std::move(cancel);
    show();
    update();
}

// The bar is hidden before the callback runs, so isTrimming() is already false inside it. The
// controls sit below the bar and do not move, so a repaint of the view is enough.
void TrimBar::finish(bool accepted)
{
    hide();
    if (QWidget* view = parentWidget())
        view->update();   // the picture takes the bar's room again
    if (accepted && m_onOk)
        m_onOk(m_begin, m_end);
    else if (!accepted && m_onCancel)
        m_onCancel();
}

// Reserves 180 pixels on the right for the buttons; Cancel ends 162 past the line. The minimum
// width of 10 keeps the divisor in timeAt() above zero.
QRect TrimBar::timelineRect() const
{
    return QRect(16, 14, std::max(10, width() - 16 - 180), 24);
}

void TrimBar::resizeEvent(QResizeEvent*)
{
    const QRect line = timelineRect();
    m_ok->setGeometry(line.right() + 16, 12, 70, 28);
    m_cancel->setGeometry(line.right() + 92, 12, 70, 28);
}

// The ends are returned as exact values, not computed ones. In between the scale is linear: on a
// line from 16 to 116 for 10 s, x = 66 gives 5 s.
double TrimBar::timeAt(int x) const
{
    const QRect r = timelineRect();
    if (x <= r.left())
        return 0.0;
    if (x >= r.right())
        return m_duration;
    return double(x - r.left()) / double(r.width() - 1) * m_duration;
}

// The reverse of timeAt(), rounded to the nearest pixel. Without a duration both handles rest at
// the left end.
int TrimBar::xOf(double seconds) const
{
    const QRect r = timelineRect();
    if (m_duration <= 0)
        return r.left();
    return r.left() + int(std::lround(seconds / m_duration * (r.width() - 1)));
}

void TrimBar::mousePressEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const int toBegin = std::abs(x - xOf(m_begin));
    const int toEnd = std::abs(x - xOf(m_end));
    m_dragging = 0;
    // A press within 12 pixels takes the nearer handle. When both lie on the same pixel, say 100,
    // a press at 100 or to its left takes the begin handle and one at 101 the end handle, so they
    // can be pulled apart.
    if (std::min(toBegin, toEnd) <= 12)
        m_dragging = toBegin < toEnd || (toBegin == toEnd && x < xOf(m_begin) + 1) ? 1 : 2;
}

void TrimBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const double t = timeAt(event->position().toPoint().x());
    // At least one hundredth of the whole stays kept, so begin < end always holds.
    const double gap = m_duration / 100.0;
    // For 60 s the gap is 0.6 s: with the end at 30, the begin handle stops at 29.4. Only the
    // dragged handle moves; the other one limits it.
    if (m_dragging == 1)
        m_begin = t <= 0.0 ? 0.0 : std::min(t, m_end - gap);
    else
        m_end = t >= m_duration ? m_duration : std::max(t, m_begin + gap);
    if (m_preview)
        m_preview(m_dragging == 1 ? m_begin : m_end);
    update();
}

void TrimBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Applies the release point as a last move, so the range matches where the button was let go.
    mouseMoveEvent(event);
    m_dragging = 0;
}

void TrimBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x26, 0x2a, 0x33));
    const QRect line = timelineRect();
    painter.fillRect(line, QColor(0x55, 0x5b, 0x66));
    const int a = xOf(m_begin);
    const int b = xOf(m_end);
    painter.fillRect(QRect(QPoint(a, line.top()), QPoint(b, line.bottom())), QColor(0x2f, 0x7c, 0xf6));
    painter.setBrush(Qt::white);
    painter.setPen(QColor(0xde, 0x62, 0x1e));
    painter.drawRect(QRect(a - 4, line.top() - 6, 8, line.height() + 12));
    painter.drawRect(QRect(b - 4, line.top() - 6, 8, line.height() + 12));
    painter.setPen(Qt::white);
    QFont f = painter.font();
    f.setPixelSize(10);
    painter.setFont(f);
    painter.drawText(QRect(line.left(), line.bottom() + 2, 80, 12), Qt::AlignLeft, clockText(m_begin));
    painter.drawText(QRect(line.right() - 80, line.bottom() + 2, 80, 12), Qt::AlignRight, clockText(m_end));
}

} // namespace capengine
