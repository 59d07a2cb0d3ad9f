// Starting and ending the capture engine for the whole process, and the engine's colour
// value made from a Qt colour. GUI thread (qColor2ColorRef: any thread).
#pragma once

#include "engine/capengine.h"

#include <QColor>

// Starts the engine; false when it cannot run (no X11 session, no sound server).
bool initZizidezeve();
// Ends the region box and the recorder, then the engine. Call it once, last.
void uninitZizidezeve();

// 0xAARRGGBB from the colour's 8-bit channels.
ColorRef qColor2ColorRef(const QColor& color);
