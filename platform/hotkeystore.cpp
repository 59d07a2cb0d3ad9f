/*
 * Stores hotkeys in an ini file, one group per key with its key code and modifier flags. Each read
 * or change opens its own QSettings under one process-wide mutex; write and remove then announce
 * the key through changed. That signal is queued, so the record may have changed again by the time
 * it arrives.
 */
#include "platform/hotkeystore.h"

#include "logging/ovlog.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char kKeyCode[] = "KeyCode";
const char kModifierFlags[] = "ModifierFlags";

QMutex& storeMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

HotkeyStore::HotkeyStore()
{
    // Delivered on the main thread whoever writes.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

HotkeyStore* HotkeyStore::instance()
{
    static HotkeyStore* store = new HotkeyStore; // never destroyed: queued notices may still arrive at exit
    return store;
}

QString HotkeyStore::fileName() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
           + QStringLiteral("/hotkeys.ini");
}

std::optional<HotkeyRecord> HotkeyStore::read(const QString& key) const
{
    if (key.isEmpty())
        return std::nullopt;
    QMutexLocker locker(&storeMutex());
    QSettings settings(fileName(), QSettings::IniFormat);
    settings.beginGroup(key);
    // The key code decides whether a record exists. Modifiers alone do not count, while missing
    // modifiers read as 0.
    if (!settings.contains(QLatin1String(kKeyCode)))
        return std::nullopt;
    bool ok = false;
    HotkeyRecord record;
    record.keyCode = settings.value(QLatin1String(kKeyCode)).toInt(&ok);
    // Text that is no number reads as -1, the value clear stores, so the record still counts as
    // present.
    if (!ok)
        record.keyCode = -1;
    record.modifierFlags = settings.value(QLatin1String(kModifierFlags), 0).toInt();
    return record;
}

bool HotkeyStore::contains(const QString& key) const
{
    return read(key).has_value();
}

void HotkeyStore::write(const QString& key, const HotkeyRecord& record)
{
    if (key.isEmpty())
        return;
    {
        QMutexLocker locker(&storeMutex());
        QSettings settings(fileName(), QSettings::IniFormat);
        settings.beginGroup(key);
        settings.setValue(QLatin1String(kKeyCode), record.keyCode);
        settings.setValue(QLatin1String(kModifierFlags), record.modifierFlags);
        settings.endGroup();
        // Written out now, so that the status checked next covers the access to the file.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            Log("HotKey", 2, "hotkey file %s cannot be written", qPrintable(fileName()));
    }
    notify(key);
}

void HotkeyStore::clear(const QString& key)
{
    // The record stays in the file with key code -1, so contains still returns true; after remove
    // it returns false.
    write(key, HotkeyRecord{-1, 0});
}

void HotkeyStore::remove(const QString& key)
{
    if (key.isEmpty())
        return;
    {
        QMutexLocker locker(&storeMutex());
        QSettings settings(fileName(), QSettings::IniFormat);
        // Removes the whole group, both values included.
        settings.remove(key);
        settings.sync();
    }
    notify(key);
}

void HotkeyStore::notify(const QString& key)
{
    // Queued even when called on the main thread, so listeners do not run inside write or remove.
    QMetaObject::invokeMethod(this, [this, key] { emit changed(key); }, Qt::QueuedConnection);
}
