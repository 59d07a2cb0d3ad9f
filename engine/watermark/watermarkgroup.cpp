#include "engine/watermark/watermarkgroup.h"

#include "engine/core/enginelog.h"

namespace capengine {

WatermarkGroup::WatermarkGroup() : EngineGroup("watermark") {}

// Not provided yet: each function logs "not available" once and gives its failure result.

void WatermarkGroup::SetWatermark(const char* pngPath, int left, int top, int width, int height)
{
    EngineLog::notAvailable("SetWatermark");
}

} // namespace capengine
