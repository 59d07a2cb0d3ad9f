#include "snapshot/canvasshapes.h"

namespace {

constexpr int kFirstTabled = Shape_Arrow;
constexpr int kLastTabled = Shape_Blur;

// Rows: slim, middle, thick, large. Columns: tools 3 (arrow) to 11 (blur).
constexpr int32_t kWidths[4][kLastTabled - kFirstTabled + 1] = {
    {2, 1, 1, 4, 12, 1, 4, 1, 4},
    {4, 2, 2, 8, 18, 2, 8, 2, 8},
    {8, 4, 4, 16, 24, 4, 16, 4, 16},
    {16, 8, 8, 24, 32, 8, 24, 8, 24},
};

// Tools outside the table draw with the plain widths.
constexpr int32_t kPlainWidths[4] = {1, 2, 4, 8};

} // namespace

int32_t getLineSize(CanvasShapes shape, Line_Size size)
{
    const int step = size;
    if (step < Line_Slim || step > Line_Large)
        return 1;
    const int tool = shape;
    if (tool < kFirstTabled || tool > kLastTabled)
        return kPlainWidths[step];
    return kWidths[step][tool - kFirstTabled];
}
