/*
 * Copies the window ids given to Show into a variant list for the log, and logs a null array as an
 * invalid variant.
 */
#include "engine/fake/fakecompositedimage.h"

FakeCompositedImage::FakeCompositedImage(FakeEngine* engine, QWidget* view)
    : FakeEngineObject<CWindowCompositedImageObject>(engine, "CWindowCompositedImageObject"), m_view(view)
{
}

void FakeCompositedImage::Show(WindowListOption option, const uint32_t* ids, int count)
{
    QVariantList list;
    for (int i = 0; ids && i < count; ++i)
        list.append(uint(ids[i]));
    op("Show", {int(option), ids ? QVariant(list) : QVariant(), count});
}
