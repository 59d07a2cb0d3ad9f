// Interactive area selections (image captures), their overlay colours and the zoom tip's
// text. GUI thread (the colour and format getters: any thread).
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

#include <QString>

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

    static LineColors selectionLines();     // rubber band
    static LineColors imageBoxLines();      // frame of a completed selection
    static LineColors imageCropLines();     // handles' lines
    static AnchorColors imageCropAnchors(); // handles
    static QString zoomTipsFormat();

    // The zoom tip's text: the first four "%d" of the format take the values in order,
    // "%%" is one "%", and everything else (further "%d" included) stays as written.
    static QString formatZoomTip(const QString& format, int width, int height, int left, int top);
};

} // namespace capengine
