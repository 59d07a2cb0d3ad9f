#include "platform/scriptrunner.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// How far down the marker may stand: after the interpreter line and a
// comment or two, never in the body.
constexpr int kMarkerSearchLines = 5;

constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

} // namespace

namespace ScriptRunner {

bool requiresRoot(const QString& script)
{
    QFile file(script);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (int i = 0; i < kMarkerSearchLines && !file.atEnd(); ++i) {
        if (file.readLine().trimmed() == kRequiresRootMarker)
            return true;
    }
    return false;
}

int run(const QString& script, const QStringList& args)
{
    if (!QFileInfo(script).isFile())
        return kStatusNotRun;

    const bool root = requiresRoot(script);
    QStringList arguments{script};
    arguments += args;
    QString program = QStringLiteral("/bin/sh");
    if (root) {
        arguments.prepend(program);
        program = QStringLiteral("pkexec");
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return kStatusNotRun;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return kStatusNotRun;

    const int code = process.exitCode();
    if (root && (code == kPkexecDismissed || code == kPkexecNotAuthorised))
        return kStatusRefused;
    return (code & 0xff) * 256;
}

} // namespace ScriptRunner
