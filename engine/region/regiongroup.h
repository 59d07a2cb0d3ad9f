// The region box, the window list and window previews. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

class RegionGroup : public EngineGroup
{
public:
    RegionGroup();

    CBasePtr<CScreenCropBoxObject> scShowScreenCropBox(CScreenCropCallback* cb, CRect r,
                                                       bool keepRatio, int ratioWidth,
                                                       int ratioHeight);
    void SetScreenCropBoxColors(LineColors lines, AnchorColors anchors);
    void SetWindowCropBoxColors(LineColors lines, AnchorColors anchors);
    CBasePtr<CWindowListObject> scFindWindow(int flags);
    CRect GetWindowRect(uint32_t id);
    int IsWindowVisible(uint32_t id);
    CBasePtr<CWindowCompositedImageObject> scCreateWindowCompositedImage(QWidget* view);
};

} // namespace capengine
