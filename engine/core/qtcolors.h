// The engine's colour values (0xAARRGGBB, and pairs of them) as Qt colours, for the
// overlays that paint them. Any thread.
#pragma once

#include "engine/capengine.h"

#include <QColor>

namespace capengine {

inline QColor fromColorRef(ColorRef c)
{
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

// The first colour of a pair is held in the low 32 bits.
inline QColor firstOf(uint64_t pair) { return fromColorRef(ColorRef(pair & 0xFFFFFFFFu)); }
inline QColor secondOf(uint64_t pair) { return fromColorRef(ColorRef(pair >> 32)); }

} // namespace capengine
