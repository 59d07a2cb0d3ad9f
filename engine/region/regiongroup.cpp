#include "engine/region/regiongroup.h"

#include "engine/core/enginelog.h"
#include "engine/region/windowlist.h"

namespace capengine {

RegionGroup::RegionGroup() : EngineGroup("region") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

CBasePtr<CScreenCropBoxObject> RegionGroup::scShowScreenCropBox(CScreenCropCallback* cb, CRect r,
                                                                bool keepRatio, int ratioWidth,
                                                                int ratioHeight)
{
    EngineLog::notAvailable("scShowScreenCropBox");
    return {};
}

void RegionGroup::SetScreenCropBoxColors(LineColors lines, AnchorColors anchors)
{
    EngineLog::notAvailable("SetScreenCropBoxColors");
}

void RegionGroup::SetWindowCropBoxColors(LineColors lines, AnchorColors anchors)
{
    EngineLog::notAvailable("SetWindowCropBoxColors");
}

CBasePtr<CWindowListObject> RegionGroup::scFindWindow(int flags)
{
    EngineLog::notAvailable("scFindWindow");
    // Never an empty handle: a list without windows.
    return CBasePtr<CWindowListObject>(new WindowList({}));
}

CRect RegionGroup::GetWindowRect(uint32_t id)
{
    EngineLog::notAvailable("GetWindowRect");
    return CRect{0, 0, 0, 0};
}

int RegionGroup::IsWindowVisible(uint32_t id)
{
    EngineLog::notAvailable("IsWindowVisible");
    return 0;
}

CBasePtr<CWindowCompositedImageObject> RegionGroup::scCreateWindowCompositedImage(QWidget* view)
{
    EngineLog::notAvailable("scCreateWindowCompositedImage");
    return {};
}

} // namespace capengine
