// Nine-slice scaling of a popup background: corners unscaled, edges stretched
// along one axis, the centre along both. Any thread (pixmaps: GUI thread).
#pragma once

#include <QPixmap>

// A width x height pixmap made of source cut into corners of borderX x
// borderY, the edges between them and the centre. A null source, or one too
// small to hold two corners across, gives a transparent pixmap.
QPixmap NinePatch(QPixmap* source, int borderX, int borderY, int width, int height);
