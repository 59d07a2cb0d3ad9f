/*
 * Runs the life of a fake object. op() reports misuse, logs the call with the engine and in the
 * object's own script, then returns the scripted answer, if any. Release normally just marks the
 * object and closes its gate, so the memory stays for later reports. Once orphan() has cut the
 * engine off, Release frees the object instead.
 */
#include "engine/fake/fakeobject.h"

#include "engine/fake/fakecanvas.h"
#include "engine/fake/fakeengine.h"

#include <thread>

FakeObject::FakeObject(FakeEngine* engine, const char* kind)
    : m_engine(engine), m_kind(kind), m_gate(capengine::CallbackGate::create(kind))
{
}

FakeObject::~FakeObject() = default;

void FakeObject::deliver(std::function<void()> fn, FakeDelivery how)
{
    deliverThrough(m_gate, std::move(fn), how);
}

void FakeObject::deliverThrough(const std::shared_ptr<capengine::CallbackGate>& gate,
                                std::function<void()> fn, FakeDelivery how)
{
    if (how == FakeDelivery::Posted) {
        gate->post(std::move(fn));
        return;
    }
    std::shared_ptr<capengine::CallbackGate> held = gate;
    std::thread worker([held, fn = std::move(fn)] { held->call(fn); });
    // The caller blocks here until fn has returned, so fn must not wait for the calling thread.
    worker.join();
}

std::optional<QVariant> FakeObject::op(const char* name, const QVariantList& args)
{
    const QString full = QStringLiteral("%1::%2").arg(QLatin1String(m_kind), QLatin1String(name));
    // A misused operation is reported, yet still logged and answered.
    if (m_released)
        report(full + QStringLiteral(" called after Release"));
    else if (m_owner && m_owner->m_released)
        report(full + QStringLiteral(" called after the Release of its ") + QLatin1String(m_owner->m_kind));
    if (m_engine)
        m_engine->m_script.log(full, args);
    return m_script.record(QLatin1String(name), args);
}

void FakeObject::report(const QString& what)
{
    if (m_engine)
        m_engine->reportViolation(what);
    else
        qWarning("FakeEngine: %s", qUtf8Printable(what));
}

void FakeObject::releaseObject()
{
    if (m_orphaned) {
        // The engine has ended; nobody else will free this object.
        m_gate->close();
        // No member may be touched after this, hence the immediate return.
        delete this;
        return;
    }
    const QString full = QLatin1String(m_kind) + QStringLiteral("::Release");
    if (m_released) {
        // A second Release is reported but adds no second "Release" entry to either log.
        report(QLatin1String(m_kind) + QStringLiteral(" released twice"));
        return;
    }
    m_released = true;
    m_gate->close();
    if (m_engine)
        m_engine->m_script.log(full, {});
    m_script.log(QStringLiteral("Release"), {});
}

void FakeObject::registerPart(FakeObject* part)
{
    if (m_engine)
        m_engine->registerObject(part, false);
}

FakeCanvas* FakeObject::giveCanvas(std::unique_ptr<FakeCanvas>& canvas, CScreenCanvasEvent* events)
{
    if (!canvas) {
        canvas.reset(new FakeCanvas(m_engine, this, events));
        registerPart(canvas.get());
    } else {
        canvas->setEvents(events);
    }
    return canvas.get();
}

void FakeObject::makeInert()
{
    m_gate->close();
}

void FakeObject::orphan()
{
    m_gate->close();
    // From here on op() logs only in the object itself and report() falls back to qWarning.
    m_engine = nullptr;
    m_orphaned = true;
}
