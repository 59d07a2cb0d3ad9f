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

} // namespace

QString OvTestState::productFile()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    return s.productFile;
}

void OvTestState::setProductFile(const QString& path)
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    s.productFile = path;
}

QString OvTestState::settingsFile()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    return s.settingsFile;
}

void OvTestState::setSettingsFile(const QString& path)
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    s.settingsFile = path;
}

QString OvTestState::resourcesPath()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    return s.resourcesPath;
}

void OvTestState::setResourcesPath(const QString& path)
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    s.resourcesPath = path;
}

double OvTestState::zoom()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    return s.zoom;
}

void OvTestState::setZoom(double zoom)
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    s.zoom = zoom;
}

bool OvTestState::popUrlStart()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    return s.popUrlStart;
}

void OvTestState::setPopUrlStart(bool on)
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    s.popUrlStart = on;
}

bool OvTestState::forcedUpdatePending()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    return s.forcedUpdatePending;
}

void OvTestState::setForcedUpdatePending(bool on)
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    s.forcedUpdatePending = on;
}

int OvTestState::uninitCount()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    return s.uninitCount;
}

void OvTestState::countUninit()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    ++s.uninitCount;
}

void OvTestState::appendCeip(const Ceip& event)
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    s.ceip.append(event);
}

QList<OvTestState::Ceip> OvTestState::ceipEvents()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    return s.ceip;
}

void OvTestState::reset()
{
    QMutexLocker locker(&stateMutex());
    State& s = state();
    s = State();
}

