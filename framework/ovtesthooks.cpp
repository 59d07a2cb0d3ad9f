/*
 * Forwards test calls to the holders of the state they change: modal answers and run records go to
 * OvExecSeam, overridden paths, flags and counters to OvTestState. It keeps no state itself. The
 * product file is the special case, since changing or clearing its override is followed by a
 * reload.
 */
#include "framework/ovtesthooks.h"

#include "framework/ovexecseam.h"
#include "framework/ovframeworklog.h"
#include "framework/ovproductinfo.h"
#include "framework/ovteststate.h"

namespace OvTest {

void setExecHandler(ExecHandler handler)
{
    OvExecSeam::setHandler(std::move(handler));
}

void queueAnswers(const QList<int>& answers)
{
    OvExecSeam::queueAnswers(answers);
}

void setStrict(bool strict)
{
    OvExecSeam::setStrict(strict);
}

QList<ExecRecord> execLog()
{
    return OvExecSeam::log();
}

void watchAllModals(bool on)
{
    OvExecSeam::setWatchAllModals(on);
}

void reset()
{
    // Asked before the resets below, which empty the path. The reload comes last, so it runs with
    // the override gone; without an override it is skipped.
    const bool hadProductFile = !OvTestState::productFile().isEmpty();
    OvExecSeam::reset();
    OvTestState::reset();
    OvFrameworkLog::clearPending();
    if (hadProductFile)
        OvProductInfo::instance()->reload();
}

void setPopUrlStart(bool on)
{
    OvTestState::setPopUrlStart(on);
}

void setForcedUpdatePending(bool pending)
{
    OvTestState::setForcedUpdatePending(pending);
}

int uninitCount()
{
    return OvTestState::uninitCount();
}

QList<CeipEvent> ceipEvents()
{
    QList<CeipEvent> events;
    for (const OvTestState::Ceip& e : OvTestState::ceipEvents())
        events.append({ e.category, e.action, e.type, e.label, e.value });
    return events;
}

void setProductFile(const QString& path)
{
    // Stored before the reload, which would otherwise run with the previous path.
    OvTestState::setProductFile(path);
    OvProductInfo::instance()->reload();
}

void setSettingsFile(const QString& path)
{
    OvTestState::setSettingsFile(path);
}

void setResourcesPath(const QString& path)
{
    OvTestState::setResourcesPath(path);
}

void setZoom(double zoom)
{
    OvTestState::setZoom(zoom);
}

} // namespace OvTest
