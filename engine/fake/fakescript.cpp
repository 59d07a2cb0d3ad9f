/*
 * Keeps one log of calls and three tables of answers by function name, all under one mutex.
 * record() is where they meet: it logs the call, then looks for a queued answer, a handler and a
 * standing result, in that order. Readers get copies, so a test can go through them while other
 * threads keep logging.
 */
#include "engine/fake/fakescript.h"

void FakeScript::script(const QString& function, const QVariant& result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results[function] = result;
}

void FakeScript::scriptOnce(const QString& function, const QVariant& result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_once[function].push_back(result);
}

void FakeScript::onCall(const QString& function, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[function] = std::move(handler);
}

// Drops queued answers, handler and standing result alike; the call log stays.
void FakeScript::clearScript(const QString& function)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results.erase(function);
    m_once.erase(function);
    m_handlers.erase(function);
}

void FakeScript::clearScripts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results.clear();
    m_once.clear();
    m_handlers.clear();
}

QList<FakeCall> FakeScript::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

QList<QVariantList> FakeScript::calls(const QString& function) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QVariantList> result;
    for (const FakeCall& call : m_calls)
        if (call.function == function)
            result.append(call.args);
    return result;
}

int FakeScript::callCount(const QString& function) const
{
    // Takes no lock here: calls() locks the mutex, which is not recursive.
    return int(calls(function).size());
}

QStringList FakeScript::callNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList names;
    for (const FakeCall& call : m_calls)
        names.append(call.function);
    return names;
}

void FakeScript::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void FakeScript::log(const QString& function, const QVariantList& args)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append(FakeCall{function, args});
}

std::optional<QVariant> FakeScript::record(const QString& function, const QVariantList& args)
{
    // A copy, so the handler can run after the lock is gone even if it is replaced or cleared
    // meanwhile.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append(FakeCall{function, args});
        auto once = m_once.find(function);
        // A used-up queue stays in the map, so its size is checked too. With A and B queued and C
        // standing, four calls give A, B, C, C.
        if (once != m_once.end() && !once->second.empty()) {
            QVariant result = once->second.front();
            once->second.pop_front();
            return result;
        }
        auto h = m_handlers.find(function);
        if (h != m_handlers.end())
            handler = h->second;
        else {
            auto r = m_results.find(function);
            if (r != m_results.end())
                return r->second;
            return std::nullopt;
        }
    }
    // Outside the lock: a handler may look at the call log.
    return handler(args);
}
