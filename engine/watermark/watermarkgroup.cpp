#include "engine/watermark/watermarkgroup.h"

#include "engine/core/enginelog.h"
#include "engine/watermark/watermarkstore.h"

namespace capengine {

WatermarkGroup::WatermarkGroup() : EngineGroup("watermark") {}

// A null or empty path clears the watermark; recorders created afterwards use the result.
void WatermarkGroup::SetWatermark(const char* pngPath, int left, int top, int width, int height)
{
    if (!pngPath || !*pngPath) {
        WatermarkStore::clear();
        return;
    }
    if (WatermarkStore::set(pngPath, left, top, width, height))
        EngineLog::write(1, "watermark", "watermark set at (%d,%d) %dx%d", left, top, width, height);
}

} // namespace capengine
