/*
 * Keeps the overrides and counters in one State object behind one mutex. Plain getters and setters
 * go through readField and writeField, which take a pointer to a State member and hold the lock
 * for that one access. Operations that build on the old value or replace the whole object take the
 * lock themselves. Two calls in a row are not atomic together.
 */
#include "framework/ovteststate.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct State
{
    QString productFile;
    QString settingsFile;
    QString resourcesPath;
    double zoom = 0.0;
    bool popUrlStart = false;
    bool forcedUpdatePending = false;
    int uninitCount = 0;
    QList<OvTestState::Ceip> ceip;
};

QMutex& stateMutex()
{
    static QMutex mutex;
    return mutex;
}

State& state()
{
    static State s;
    return s;
}

// One field read or written under the mutex.
template <class T>
T readField(T State::*field)
{
    QMutexLocker locker(&stateMutex());
    // The result is copied before locker is destroyed, so the caller gets its own copy, made under
    // the lock.
    return state().*field;
}

template <class T, class V>
void writeField(T State::*field, const V& value)
{
    QMutexLocker locker(&stateMutex());
    state().*field = value;
}

} // namespace

QString OvTestState::productFile() { return readField(&State::productFile); }
void OvTestState::setProductFile(const QString& path) { writeField(&State::productFile, path); }

QString OvTestState::settingsFile() { return readField(&State::settingsFile); }
void OvTestState::setSettingsFile(const QString& path) { writeField(&State::settingsFile, path); }

QString OvTestState::resourcesPath() { return readField(&State::resourcesPath); }
void OvTestState::setResourcesPath(const QString& path) { writeField(&State::resourcesPath, path); }

double OvTestState::zoom() { return readField(&State::zoom); }
void OvTestState::setZoom(double zoom) { writeField(&State::zoom, zoom); }

bool OvTestState::popUrlStart() { return readField(&State::popUrlStart); }
void OvTestState::setPopUrlStart(bool on) { writeField(&State::popUrlStart, on); }

bool OvTestState::forcedUpdatePending() { return readField(&State::forcedUpdatePending); }
void OvTestState::setForcedUpdatePending(bool on) { writeField(&State::forcedUpdatePending, on); }

int OvTestState::uninitCount() { return readField(&State::uninitCount); }

void OvTestState::countUninit()
{
    QMutexLocker locker(&stateMutex());
    // Read and incremented under one lock: through readField and writeField two threads could both
    // read 3 and both store 4.
    ++state().uninitCount;
}

void OvTestState::appendCeip(const Ceip& event)
{
    QMutexLocker locker(&stateMutex());
    state().ceip.append(event);
}

QList<OvTestState::Ceip> OvTestState::ceipEvents() { return readField(&State::ceip); }

void OvTestState::reset()
{
    QMutexLocker locker(&stateMutex());
    // A default State supplies the start values, so a field added to the struct is reset too.
    state() = State();
}
