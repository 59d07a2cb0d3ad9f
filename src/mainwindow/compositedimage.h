// The window chooser's two engine handles: its snapshot of the window list and the live
// composite preview drawn into a view. Main thread only.
#pragma once

#include "engine/capengine.h"

#include <QList>

class QWidget;

class CompositedImage
{
public:
    CompositedImage() = default;
    // The preview first, then the list.
    ~CompositedImage();

    // A preview drawing into view; without one, drawing calls do nothing.
    void createPreview(QWidget* view);
    // Draws the windows for option (1 one window, 2 all but the listed, 3 only the listed).
    void ShowCompositedImage(int option, const QList<int>& ids);

    CBasePtr<CWindowListObject> m_pWindowList;
    CBasePtr<CWindowCompositedImageObject> m_pComposited;
};
