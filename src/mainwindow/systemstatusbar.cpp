#include "mainwindow/systemstatusbar.h"

SystemStatusBar* SystemStatusBar::instance()
{
    static SystemStatusBar* bar = new SystemStatusBar;
    return bar;
}

void SystemStatusBar::setActionEnable(bool enable)
{
    m_actionsEnabled = enable;
}
