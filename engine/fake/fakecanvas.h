// Fake drawing canvas of a fake screen recorder or image capture. Its callbacks go
// through its owner's gate, and any use after the owner's Release is reported.
#pragma once

#include "engine/fake/fakeobject.h"

class FakeCanvas final : public CScreenCanvasObject, public FakeObject
{
public:
    FakeCanvas(FakeEngine* engine, FakeObject* owner, CScreenCanvasEvent* events);

    void Start(int shape, ColorRef first, ColorRef second, const char* fontFamily,
               double size) override;
    void Stop() override;
    void Redo() override;
    void Undo() override;
    void Clear() override;
    void SetNumber(int n) override;

    CScreenCanvasEvent* events() const { return m_events; }
    void setEvents(CScreenCanvasEvent* events) { m_events = events; }
    bool isDrawing() const { return m_drawing; }
    int shape() const { return m_shape; }

    void fire(std::function<void(CScreenCanvasEvent*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_events, std::move(fn), how);
    }

private:
    CScreenCanvasEvent* m_events;
    bool m_drawing = false;
    int m_shape = 0;
};
