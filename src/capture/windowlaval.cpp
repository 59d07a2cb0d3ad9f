#include "capture/windowlaval.h"

#include "logging/ovlog.h"

#include <QApplication>
#include <QWidget>

namespace {

const char* const kModule = "windowLaval";

// The window that stands for the application: its main window when one is
// shown, else the first other visible top-level window.
QWidget* applicationWindow()
{
    QWidget* fallback = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip
            || w->windowType() == Qt::Desktop)
            continue;
        if (w->inherits("OvMainWindowBase"))
            return w;
        if (!fallback)
            fallback = w;
    }
    return fallback;
}

} // namespace

windowLaval* windowLaval::s_pInstance = nullptr;

windowLaval* windowLaval::instance()
{
    if (!s_pInstance)
        s_pInstance = new windowLaval;
    return s_pInstance;
}

void windowLaval::release()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

windowLaval::~windowLaval() = default;

void windowLaval::onActiveAPP()
{
    // Activating another of our windows would take the focus from the one
    // the user is in.
    if (QApplication::activeWindow())
        return;
    QWidget* window = applicationWindow();
    if (!window)
        return;
    window->raise();
    window->activateWindow();   // _NET_ACTIVE_WINDOW on X11
}

void windowLaval::startObservingSpaceChanges()
{
    if (!m_pObserver)
        m_pObserver = std::make_unique<FullScreenObserver>();
    m_pObserver->setCallback(this);
    m_pObserver->startObservingFullScreenChanges();
}

void windowLaval::onFullScreenChanged(bool fullScreen)
{
    emit fullScreenChanged(fullScreen);
    Log(kModule, 1, "onFullScreenChanged");
}
