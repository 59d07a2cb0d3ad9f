// The widget a canvas draws in: it takes the mouse (and typing, for text) while a tool is
// active, shows the drawing being made and the finished drawings, and renders them for a
// picture. Inside an image capture it is a child of the selection overlay, over the
// selection; over a recording it is a window of its own (see ScreenCanvas). GUI thread.
#pragma once

#include "engine/imagecapture/canvashistory.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace capengine {

class CanvasView : public QWidget
{
public:
    explicit CanvasView(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CanvasView() override;

    // The tool of the drawings to come; shape 0 stops drawing (the mouse passes on).
    void setTool(const CanvasStyle& style);
    bool isDrawing() const { return m_style.shape != 0; }
    // The drawings to show; the view repaints.
    void setDrawings(const CanvasHistory::Drawings& drawings);
    // A drawing was finished; the canvas takes it into its history.
    void setFinishedHandler(std::function<void(std::unique_ptr<CanvasShape>)> handler)
    {
        m_finished = std::move(handler);
    }
    // Device pixels of the canvas (picture and drawings so far) for the blur tools.
    void setUnderlayProvider(std::function<QImage()> provider) { m_underlay = std::move(provider); }
    // Called after every repaint-worthy change of the drawings on screen.
    void setChangedHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    bool isTyping() const { return m_current && m_current->takesTyping(); }
    // Ends the text being typed, if any, as a finished drawing.
    void finishText();

    // The drawings (and the one being made) on a transparent layer of scale × size pixels.
    QImage renderLayer(qreal scale) const;
    static QImage renderLayer(const CanvasHistory::Drawings& drawings, const CanvasShape* extra,
                              QSize units, qreal scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void finish();
    void notifyChanged();

    CanvasStyle m_style;
    CanvasHistory::Drawings m_drawings;
    std::unique_ptr<CanvasShape> m_current;   // being drawn or typed
    bool m_dragging = false;
    std::function<void(std::unique_ptr<CanvasShape>)> m_finished;
    std::function<QImage()> m_underlay;
    std::function<void()> m_changed;
};

} // namespace capengine
