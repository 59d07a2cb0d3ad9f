/*
 * Logs the drawing calls and keeps the drawing flag and the last shape started; Stop clears the
 * flag and leaves the shape.
 */
#include "engine/fake/fakecanvas.h"

#include "engine/fake/fakerecords.h"

FakeCanvas::FakeCanvas(FakeEngine* engine, FakeObject* owner, CScreenCanvasEvent* events)
    : FakeObject(engine, "CScreenCanvasObject"), m_events(events)
{
    setOwner(owner);
}

void FakeCanvas::Start(int shape, ColorRef first, ColorRef second, const char* fontFamily, double size)
{
    // A null font family is logged as an invalid variant, which keeps it apart from an empty name.
    op("Start", {shape, uint(first), uint(second),
                 fontFamily ? QVariant(QString::fromUtf8(fontFamily)) : QVariant(), size});
    m_drawing = true;
    m_shape = shape;
}

void FakeCanvas::Stop()
{
    op("Stop");
    m_drawing = false;
}

void FakeCanvas::Redo() { op("Redo"); }
void FakeCanvas::Undo() { op("Undo"); }
void FakeCanvas::Clear() { op("Clear"); }
void FakeCanvas::SetNumber(int n) { op("SetNumber", {n}); }
