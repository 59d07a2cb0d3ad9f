#include "platform/scriptrunner.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

// How far down the marker may stand: after the interpreter line and a
// comment or two, never in the body.
constexpr int kMarkerSearchLines = 5;

constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

// The last non-empty line of what the script wrote to its standard error,
// without the "<script name>: " its messages start with.
QString lastMessage(const QByteArray& errorOutput, const QString& script)
{
    const QStringList lines = QString::fromUtf8(errorOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = it->trimmed();
        if (line.isEmpty())
            continue;
        const QString prefix = QFileInfo(script).fileName() + QStringLiteral(": ");
        if (line.startsWith(prefix))
            line.remove(0, prefix.size());
        return line;
    }
    return QString();
}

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

int run(const QString& script, const QStringList& args, QString* reason)
{
    if (reason)
        reason->clear();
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
    // Standard error is read here (and passed on below) for the reason.
    process.setProcessChannelMode(reason ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return kStatusNotRun;
    process.waitForFinished(-1);
    if (reason) {
        const QByteArray errorOutput = process.readAllStandardError();
        std::fwrite(errorOutput.constData(), 1, size_t(errorOutput.size()), stderr);
        *reason = lastMessage(errorOutput, script);
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return kStatusNotRun;

    const int code = process.exitCode();
    if (root && (code == kPkexecDismissed || code == kPkexecNotAuthorised))
        return kStatusRefused;
    return (code & 0xff) * 256;
}

} // namespace ScriptRunner
