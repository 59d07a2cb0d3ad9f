// Fake region box from scShowScreenCropBox: keeps its rectangle and records SetRect.
#pragma once

#include "engine/fake/fakeobject.h"

class FakeCropBox final : public FakeEngineObject<CScreenCropBoxObject>
{
public:
    // The ratio settings are fixed here; of the stored values, just the rectangle can change
    // later.
    FakeCropBox(FakeEngine* engine, CScreenCropCallback* cb, CRect rect, bool keepRatio,
                int ratioWidth, int ratioHeight);

    void SetRect(double left, double top, double right, double bottom) override;

    CScreenCropCallback* callback() const { return m_callback; }
    CRect rect() const { return m_rect; }
    bool keepRatio() const { return m_keepRatio; }
    int ratioWidth() const { return m_ratioWidth; }
    int ratioHeight() const { return m_ratioHeight; }

    // With the default Posted delivery fn may run after this returns, so what it captures must
    // live that long.
    void fire(std::function<void(CScreenCropCallback*)> fn, FakeDelivery how = FakeDelivery::Posted)
    {
        fireTo(m_callback, std::move(fn), how);
    }

private:
    // Borrowed from the caller of scShowScreenCropBox; this class does not delete it.
    CScreenCropCallback* m_callback;
    CRect m_rect;
    bool m_keepRatio;
    int m_ratioWidth;
    int m_ratioHeight;
};
