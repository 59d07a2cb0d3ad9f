// Fake window preview from scCreateWindowCompositedImage: records what it was asked to show.
#pragma once

#include "engine/fake/fakeobject.h"

class FakeCompositedImage final : public FakeEngineObject<CWindowCompositedImageObject>
{
public:
    FakeCompositedImage(FakeEngine* engine, QWidget* view);

    void Show(WindowListOption option, const uint32_t* ids, int count) override;

    QWidget* view() const { return m_view; }

private:
    QWidget* m_view;
};
