// Call log and scripted answers shared by the fake engine and its fake objects.
// Thread-safe: calls may come from the GUI thread or, for the functions the engine
// allows there, from any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

struct FakeCall
{
    QString function;    // "UseDisplay", or "CScreenRecoderObject::Start" for an object
    QVariantList args;   // texts as QString (nullptr: an invalid QVariant), records as values
};

class FakeScript
{
public:
    using Handler = std::function<QVariant(const QVariantList& args)>;

    // The answer to every later call of function (until replaced or cleared).
    void script(const QString& function, const QVariant& result);
    // The answer to the next call only; several queue up in order and win over script().
    void scriptOnce(const QString& function, const QVariant& result);
    // Computes the answer from the arguments; wins over script(), not over scriptOnce().
    void onCall(const QString& function, Handler handler);
    void clearScript(const QString& function);
    void clearScripts();

    QList<FakeCall> calls() const;
    QList<QVariantList> calls(const QString& function) const;   // the arguments, in order
    int callCount(const QString& function) const;
    QStringList callNames() const;                              // every call, in order
    void clearCalls();

    // Records a call and returns the scripted answer, if there is one.
    std::optional<QVariant> record(const QString& function, const QVariantList& args);
    // Only records.
    void log(const QString& function, const QVariantList& args);

private:
    mutable std::mutex m_mutex;
    QList<FakeCall> m_calls;
    std::map<QString, std::deque<QVariant>> m_once;
    std::map<QString, Handler> m_handlers;
    std::map<QString, QVariant> m_results;
};
