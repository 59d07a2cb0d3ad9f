// Base of the fake engine's objects: each records its operations (in its own log and in
// the engine's, as "CCameraObject::Record"), answers from its own scripts, delivers
// callbacks through a callback gate, and reports any use after its Release to the
// engine. The fake engine owns the objects, so a use after Release is reported instead
// of crashing. Operations and deliver() from the GUI thread; a delivery may run its
// callback on a foreign thread.
#pragma once

#include "engine/capengine.h"
#include "engine/core/callbackgate.h"
#include "engine/fake/fakescript.h"

#include <QDebug>

#include <functional>
#include <memory>
#include <optional>

class FakeCanvas;
class FakeEngine;

// How a fired callback reaches the application: posted to the GUI thread's event loop,
// or called on a new std::thread (the call returns after that thread has finished).
enum class FakeDelivery { Posted, FromThread };

class FakeObject
{
public:
    FakeObject(FakeEngine* engine, const char* kind);
    virtual ~FakeObject();
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;

    const char* kind() const { return m_kind; }   // the interface name, "CCameraObject"
    bool isReleased() const { return m_released; }
    // Released, or still held after scUninitialize: no callback reaches the application.
    bool isInert() const { return !m_gate->isOpen(); }

    // Scripts and log of this object's operations, by operation name ("Record").
    void script(const QString& op, const QVariant& result) { m_script.script(op, result); }
    void scriptOnce(const QString& op, const QVariant& result) { m_script.scriptOnce(op, result); }
    void onCall(const QString& op, FakeScript::Handler h) { m_script.onCall(op, std::move(h)); }
    QList<QVariantList> calls(const QString& op) const { return m_script.calls(op); }
    int callCount(const QString& op) const { return m_script.callCount(op); }
    QStringList callNames() const { return m_script.callNames(); }

    // Runs fn as a callback of this object, unless the object is inert by then.
    void deliver(std::function<void()> fn, FakeDelivery how = FakeDelivery::Posted);
    // The same through any gate (the device listener's).
    static void deliverThrough(const std::shared_ptr<capengine::CallbackGate>& gate,
                               std::function<void()> fn, FakeDelivery how);

    const std::shared_ptr<capengine::CallbackGate>& gate() const { return m_gate; }

protected:
    // Records an operation and returns the scripted answer, if any. A use after Release
    // (of this object, or of the owner of a canvas) is reported to the engine.
    std::optional<QVariant> op(const char* name, const QVariantList& args = {});
    template <class T>
    T answer(const char* name, const QVariantList& args, T otherwise)
    {
        std::optional<QVariant> scripted = op(name, args);
        return scripted ? qvariant_cast<T>(*scripted) : otherwise;
    }
    template <class Callback>
    void fireTo(Callback* cb, std::function<void(Callback*)> fn, FakeDelivery how)
    {
        if (!cb) {
            qWarning("FakeEngine: %s has no callback to fire", m_kind);
            return;
        }
        deliver([cb, fn = std::move(fn)] { fn(cb); }, how);
    }
    void report(const QString& what);
    FakeEngine* engine() const { return m_engine; }

    // The body of Release: final, like the engine's. The object stays allocated (owned
    // by the engine) so that later uses can be reported.
    void releaseObject();
    // The object a canvas belongs to: the canvas delivers through the owner's gate, and
    // the owner's release ends the canvas too.
    void setOwner(FakeObject* owner)
    {
        m_owner = owner;
        m_gate = owner->m_gate;
    }
    // Lists a part this object owns (its canvas) among the engine's objects.
    void registerPart(FakeObject* part);
    // The one canvas this object gives out: made and listed as its part on first use,
    // later pointed at the newest events.
    FakeCanvas* giveCanvas(std::unique_ptr<FakeCanvas>& canvas, CScreenCanvasEvent* events);

private:
    friend class FakeEngine;
    void makeInert();    // scUninitialize
    void orphan();       // the engine ends while the application still holds this object

    FakeEngine* m_engine;
    const char* m_kind;
    FakeScript m_script;
    std::shared_ptr<capengine::CallbackGate> m_gate;
    FakeObject* m_owner = nullptr;
    bool m_released = false;
    bool m_orphaned = false;
};

// Joins an engine interface with the fake object base.
template <class Interface>
class FakeEngineObject : public Interface, public FakeObject
{
public:
    FakeEngineObject(FakeEngine* engine, const char* kind) : FakeObject(engine, kind) {}
    void Release() override { releaseObject(); }
};
