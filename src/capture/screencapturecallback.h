// Runs the full-screen area selection that lets the user drag out a new recording
// region, and owns it. Part of ScreenRegion. GUI thread only: the engine posts these
// callbacks to the GUI thread's event loop.
#pragma once

#include "engine/capengine.h"

class ScreenRegion;

class ScreenCaptureCallback : public CImageCaptureCallback
{
public:
    explicit ScreenCaptureCallback(ScreenRegion* region) : m_pRegion(region) {}
    // Releases the selection first, so no callback can reach a deleted object.
    ~ScreenCaptureCallback() override;

    void OnClose() override;
    // Hands the region on and ends the selection (false: the engine removes it).
    bool OnScreenSelCompleted(CRect r) override;
    void OnBeginResize() override {}
    void OnSizeChanged(CRect) override {}
    void OnEndResize() override {}

    // Starts a new selection; a running one is replaced and released.
    void startSelection();
    void releaseSelection();
    bool isSelecting() const { return bool(m_selection); }

private:
    CBasePtr<CImageCaptureObject> m_selection;
    ScreenRegion* m_pRegion;
};
