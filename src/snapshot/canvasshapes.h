// The drawing tools and line sizes shared by the palette, the screenshot dialog and
// the recorder's canvas calls, and the pen width of each tool at each size. Any thread.
#pragma once

#include <cstdint>

// Tool codes handed to the engine's canvas. Append-only: the engine and its callers
// agree on these numbers.
enum CanvasShapes : int {
    Shape_None = 0,
    Shape_Rectangle = 1,
    Shape_Ellipse = 2,
    Shape_Arrow = 3,
    Shape_Brush = 4,
    Shape_Line = 5,
    Shape_AirBrush = 6,
    Shape_Callout = 7,
    Shape_Text = 8,
    Shape_Eraser = 9,
    Shape_EraserBox = 10,
    Shape_Blur = 11,
    Shape_BlurBox = 12,
};

// Append-only, as the tool codes.
enum Line_Size : int {
    Line_Slim = 0,
    Line_Middle = 1,
    Line_Thick = 2,
    Line_Large = 3,
};

// Pen width in pixels of a tool at a size step; 1 for a size outside 0-3.
int32_t getLineSize(CanvasShapes shape, Line_Size size);
