// The five global hotkeys, stored apart from the application's parameters in
// "hotkeys.ini" in the application's config folder: one group per key with
// "KeyCode" (-1 = no key) and "ModifierFlags". A group that is absent was
// never stored; a group holding -1 and 0 was cleared by the user.
// Any thread may read or write (a fresh QSettings per call under one lock);
// changed() is delivered on the main thread, queued, after every write.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

struct HotkeyRecord
{
    int keyCode = -1;     // -1: no key
    int modifierFlags = 0; // raw as stored; readers mask what they accept
    bool operator==(const HotkeyRecord& o) const
    {
        return keyCode == o.keyCode && modifierFlags == o.modifierFlags;
    }
};

class HotkeyStore : public QObject
{
    Q_OBJECT

public:
    static HotkeyStore* instance();

    // The record under key, or nothing when the key was never stored (or the
    // stored group lacks "KeyCode").
    std::optional<HotkeyRecord> read(const QString& key) const;
    bool contains(const QString& key) const;
    void write(const QString& key, const HotkeyRecord& record);
    // Writes the record of a hotkey the user cleared (-1, 0).
    void clear(const QString& key);
    // Forgets the key, as if it had never been stored.
    void remove(const QString& key);

    QString fileName() const;

signals:
    void changed(const QString& key);

private:
    HotkeyStore();
    void notify(const QString& key);
};
