// A global hotkey that follows one key of the hotkey store: registered from
// the stored value, and re-registered on the next event-loop turn after any
// change of the store. Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class MASShortcutUserDefaultsHotKey : public QObject
{
    Q_OBJECT

public:
    MASShortcutUserDefaultsHotKey(const QString& userDefaultsKey, std::function<void()> handler);
    ~MASShortcutUserDefaultsHotKey() override;

    const QString& userDefaultsKey() const { return m_userDefaultsKey; }
    // The registry text of the live registration; empty when none.
    const QString& monitor() const { return m_monitor; }

    void installHotKeyFromUserDefaults();
    // Any key changed (delivered queued): unregister, then register the
    // stored value again.
    void userDefaultsDidChange();

private:
    QString m_userDefaultsKey;
    std::function<void()> m_handler;
    QString m_monitor;
};
