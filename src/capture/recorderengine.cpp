#include "capture/recorderengine.h"

#include "capture/screenrecorder.h"
#include "capture/screenregion.h"

bool initZizidezeve()
{
    return scInitialize() == 0;
}

void uninitZizidezeve()
{
    // The region box and the recorder are engine objects: they go before the engine.
    ScreenRegion::release();
    ScreenRecorder::release();
    scUninitialize();
}

ColorRef qColor2ColorRef(const QColor& color)
{
    return (ColorRef(color.alpha() & 255) << 24) | (ColorRef(color.red() & 255) << 16)
           | (ColorRef(color.green() & 255) << 8) | ColorRef(color.blue() & 255);
}
