// The region box, the window list and window previews. GUI thread; the colour getters
// may be read from any thread (the recorder's boundary frame).
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

#include <atomic>
#include <memory>

namespace capengine {

class X11Windows;

class RegionGroup : public EngineGroup
{
public:
    RegionGroup();
    ~RegionGroup() override;

    bool start(const EngineContext& context) override;
    void stop() override;

    CBasePtr<CScreenCropBoxObject> scShowScreenCropBox(CScreenCropCallback* cb, CRect r,
                                                       bool keepRatio, int ratioWidth,
                                                       int ratioHeight);
    void SetScreenCropBoxColors(LineColors lines, AnchorColors anchors);
    void SetWindowCropBoxColors(LineColors lines, AnchorColors anchors);
    CBasePtr<CWindowListObject> scFindWindow(int flags);
    CRect GetWindowRect(uint32_t id);
    int IsWindowVisible(uint32_t id);
    CBasePtr<CWindowCompositedImageObject> scCreateWindowCompositedImage(QWidget* view);

    // The colours last set (defaults before any setter). Any thread.
    static LineColors screenCropBoxLines();
    static AnchorColors screenCropBoxAnchors();
    static LineColors windowCropBoxLines();     // frame round recorded windows
    static AnchorColors windowCropBoxAnchors();

private:
    std::unique_ptr<X11Windows> m_windows;   // on the engine's connection, while started

    static std::atomic<uint64_t> s_screenLines;
    static std::atomic<uint64_t> s_screenAnchors;
    static std::atomic<uint64_t> s_windowLines;
    static std::atomic<uint64_t> s_windowAnchors;
};

} // namespace capengine
