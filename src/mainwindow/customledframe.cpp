/*
 * Draws sound levels as a row of bars. The constructor and relayout fix where the bars stand,
 * setVolume moves only their tops and bottoms and asks for a repaint, and paintEvent fills them
 * with the gradient. The finished flag joins all meters: once it is set, sample blocks are ignored
 * until startRecord or a repaint clears it.
 */
#include "mainwindow/customledframe.h"

#include "core/uihelper.h"
#include "mainwindow/mainwindow.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBars = 56;
constexpr int kFirstLeft = 5;

// Shared by every meter: set by finishRecord, cleared by startRecord and by the next
// repaint of any meter.
bool g_bFinished = false;

} // namespace

CustomLEDFrame::CustomLEDFrame(QWidget* parent) : QFrame(parent)
{
    m_lstRects.append(QRect(kFirstLeft, 0, m_nVolumeWidth, 0));
    for (int i = 1; i < kBars; ++i)
        m_lstRects.append(QRect(m_lstRects.at(i - 1).left() + m_nVolumeSpacing, 0, m_nVolumeWidth, 0));
}

CustomLEDFrame::~CustomLEDFrame() = default;

// right() of a QRect is left + width - 1, so with width 4 and spacing 2 the bars start at 5, 10,
// 15. Heights fall back to 0 here, so the bars stay empty until the next setVolume.
void CustomLEDFrame::relayout()
{
    while (m_lstRects.size() < kBars)
        m_lstRects.append(QRect());
    m_lstRects[0] = QRect(kFirstLeft, 0, m_nVolumeWidth, 0);
    for (int i = 1; i < m_lstRects.size(); ++i)
        m_lstRects[i] = QRect(m_lstRects.at(i - 1).right() + m_nVolumeSpacing, 0, m_nVolumeWidth, 0);
}

void CustomLEDFrame::setVolume(int count, float* block)
{
    if (!block || g_bFinished)
        return;
    const int h = height();
    for (int i = 0; i < kBars; ++i) {
        if (g_bFinished)
            return;
        const int index = 2 * i;
        double level = 0;
        // A missing, NaN or infinite sample leaves the level at 0. The gain of 5 makes 0.2 a full
        // bar; at a height of 80, a sample of 0.125 gives level 0.625, top 30 and bottom 78.
        if (index < count && std::isfinite(block[index]))
            level = std::min(5.0 * std::fabs(double(block[index])), 1.0);
        QRect& bar = m_lstRects[i];
        const int top = int(h - level * h);
        bar.setTop(top);
        if (int(level * h) > 0)
            bar.setBottom(top + int(level * h - 1) - 1);
        else
            bar.setBottom(top - 1);
    }
    update();
}

void CustomLEDFrame::startRecord()
{
    g_bFinished = false;
}

void CustomLEDFrame::finishRecord()
{
    g_bFinished = true;
}

void CustomLEDFrame::setMainWindow(MainWindow* window)
{
    m_pMainWindow = window;
    UIHelper::moveParentWidgetCenter(this, window, true);
}

QString CustomLEDFrame::rectColor() const
{
    return m_lstRectColor.isEmpty() ? QString() : m_lstRectColor.last().name(QColor::HexRgb);
}

// Each call adds to the list, and paintEvent uses the colours only while there are as many of them
// as stops, so the two properties must list equal counts.
void CustomLEDFrame::setRectColor(const QString& colors)
{
    for (const QString& part : colors.split(QLatin1Char(','))) {
        QColor color;
        color.setNamedColor(part);
        m_lstRectColor.append(color);
    }
}

QString CustomLEDFrame::colorGradient() const
{
    return m_lstColorGradient.isEmpty() ? QStringLiteral("1") : QString::number(m_lstColorGradient.last(), 'g', 6);
}

void CustomLEDFrame::setColorGradient(const QString& stops)
{
    for (const QString& part : stops.split(QLatin1Char(',')))
        m_lstColorGradient.append(part.toFloat());
}

void CustomLEDFrame::setVolumeSpacing(const QString& spacing)
{
    m_nVolumeSpacing = spacing.toInt();
    relayout();
}

void CustomLEDFrame::setVolumeWidth(const QString& width)
{
    m_nVolumeWidth = width.toInt();
    relayout();
}

void CustomLEDFrame::paintEvent(QPaintEvent* event)
{
    {
        // The painter must be gone before QFrame::paintEvent opens its own on the same widget.
        QPainter painter(this);
        const bool stops = !m_lstRectColor.isEmpty() && m_lstRectColor.size() == m_lstColorGradient.size();
        for (const QRect& bar : std::as_const(m_lstRects)) {
            if (g_bFinished) {
                g_bFinished = false;
                break;
            }
            // The gradient runs from the bar's foot to the top of the widget, not of the bar, so a
            // low bar shows only the first stops. Without stops Qt blends black to white.
            QLinearGradient gradient(bar.left(), bar.bottom(), bar.left(), 0);
            if (stops) {
                for (int j = 0; j < m_lstRectColor.size(); ++j)
                    gradient.setColorAt(m_lstColorGradient.at(j), m_lstRectColor.at(j));
            }
            painter.fillRect(bar, gradient);
        }
    }
    QFrame::paintEvent(event);
}

void CustomLEDFrame::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
}
