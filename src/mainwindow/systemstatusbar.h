// The menu-bar status item of the application. Main thread only; the one instance lives
// until the process ends.
#pragma once

#include <QObject>

class SystemStatusBar : public QObject
{
    Q_OBJECT

public:
    static SystemStatusBar* instance();

    // Enables or disables the actions of the status item's menu.
    void setActionEnable(bool enable);
    bool isActionEnabled() const { return m_actionsEnabled; }

signals:
    // The user asked from the status item to see the open preview-and-trim dialog.
    void sigShowPreview();

private:
    SystemStatusBar() = default;
    bool m_actionsEnabled = true;
};
