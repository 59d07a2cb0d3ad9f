/*
 * Passes preview requests to the engine: createPreview must come first, because
 * ShowCompositedImage returns at once without a handle, and the destructor drops the preview
 * before the window list it may show.
 */
#include "mainwindow/compositedimage.h"

#include <vector>

CompositedImage::~CompositedImage()
{
    m_pComposited = nullptr;
    m_pWindowList = nullptr;
}

void CompositedImage::createPreview(QWidget* view)
{
    m_pComposited = scCreateWindowCompositedImage(view);
}

void CompositedImage::ShowCompositedImage(int option, const QList<int>& ids)
{
    if (!m_pComposited)
        return;
    std::vector<uint32_t> array;
    array.reserve(ids.size());
    for (int id : ids)
        array.push_back(uint32_t(id));
    m_pComposited->Show(WindowListOption(option), array.empty() ? nullptr : array.data(), int(array.size()));
}
