#include "engine/imagecapture/imagecapturegroup.h"

#include "engine/core/enginelog.h"

namespace capengine {

ImageCaptureGroup::ImageCaptureGroup() : EngineGroup("imagecapture") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

CBasePtr<CImageCaptureObject> ImageCaptureGroup::CreateImageCapture(CImageCaptureCallback* cb)
{
    EngineLog::notAvailable("CreateImageCapture");
    return {};
}

void ImageCaptureGroup::SetZoomTipsFormat(const char* utf8Format)
{
    EngineLog::notAvailable("SetZoomTipsFormat");
}

void ImageCaptureGroup::SetScreenSelColors(LineColors lines)
{
    EngineLog::notAvailable("SetScreenSelColors");
}

void ImageCaptureGroup::SetImageBoxColors(LineColors lines)
{
    EngineLog::notAvailable("SetImageBoxColors");
}

void ImageCaptureGroup::SetImageCropBoxColors(LineColors lines, AnchorColors anchors)
{
    EngineLog::notAvailable("SetImageCropBoxColors");
}

} // namespace capengine
