// The watermark composited into screen recordings. GUI thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/enginegroup.h"

namespace capengine {

class WatermarkGroup : public EngineGroup
{
public:
    WatermarkGroup();

    void SetWatermark(const char* pngPath, int left, int top, int width, int height);
};

} // namespace capengine
