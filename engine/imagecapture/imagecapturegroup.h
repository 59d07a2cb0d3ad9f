// Interactive area selections (image captures) and their overlay colours. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

class ImageCaptureGroup : public EngineGroup
{
public:
    ImageCaptureGroup();

    CBasePtr<CImageCaptureObject> CreateImageCapture(CImageCaptureCallback* cb);
    void SetZoomTipsFormat(const char* utf8Format);
    void SetScreenSelColors(LineColors lines);
    void SetImageBoxColors(LineColors lines);
    void SetImageCropBoxColors(LineColors lines, AnchorColors anchors);
};

} // namespace capengine
