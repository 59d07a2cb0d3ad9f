/*
 * Logs each operation through the base, then answers from a script or keeps the value for a test
 * to read back. No operation here fires the callback.
 */
#include "engine/fake/fakeimagecapture.h"

#include "engine/fake/fakerecords.h"

#include <algorithm>

FakeImageCapture::FakeImageCapture(FakeEngine* engine, CImageCaptureCallback* cb)
    : FakeEngineObject<CImageCaptureObject>(engine, "CImageCaptureObject"), m_callback(cb)
{
}

FakeImageCapture::~FakeImageCapture() = default;

int FakeImageCapture::Save(int imageType, const char* path)
{
    return answer<int>("Save", {imageType, path ? QVariant(QString::fromUtf8(path)) : QVariant()}, 0);
}

int FakeImageCapture::Copy()
{
    return answer<int>("Copy", {}, 0);
}

void FakeImageCapture::SetBlur(int strength)
{
    op("SetBlur", {strength});
    // The log has the raw argument, the state the clamped one: SetBlur(50) logs 50 but blur()
    // gives 20, and SetBlur(0) gives 1.
    m_blur = std::clamp(strength, 1, 20);
}

void FakeImageCapture::SetSelection(double left, double top, double right, double bottom)
{
    op("SetSelection", {left, top, right, bottom});
    completeSelection(CRect{left, top, right, bottom});
}

CScreenCanvasObject* FakeImageCapture::GetCanvas(CScreenCanvasEvent* ev)
{
    // A script wins over m_complete both ways: true gives the canvas before a selection, false
    // withholds it after one.
    const bool give = answer<bool>("GetCanvas", {QVariant::fromValue(static_cast<void*>(ev))}, m_complete);
    if (!give)
        return nullptr;
    return giveCanvas(m_canvas, ev);
}

void FakeImageCapture::completeSelection(CRect selection)
{
    m_complete = true;
    m_selection = selection;
}
