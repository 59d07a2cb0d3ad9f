/*
 * Holds the region box's rectangle, first the one it was opened with and then whatever SetRect
 * stores, with no check of edge order or ratio.
 */
#include "engine/fake/fakecropbox.h"

FakeCropBox::FakeCropBox(FakeEngine* engine, CScreenCropCallback* cb, CRect rect, bool keepRatio,
                         int ratioWidth, int ratioHeight)
    : FakeEngineObject<CScreenCropBoxObject>(engine, "CScreenCropBoxObject"),
      m_callback(cb),
      m_rect(rect),
      m_keepRatio(keepRatio),
      m_ratioWidth(ratioWidth),
      m_ratioHeight(ratioHeight)
{
}

void FakeCropBox::SetRect(double left, double top, double right, double bottom)
{
    op("SetRect", {left, top, right, bottom});
    m_rect = CRect{left, top, right, bottom};
}
