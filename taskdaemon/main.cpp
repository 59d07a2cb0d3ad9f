// VEZAdozAduzor: the user's task daemon (see taskdaemon.h), and its two client modes
// for the install scripts, --ping and --quit.
#include "logging/ovlog.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskframecodec.h"
#include "taskdaemon/taskdaemon.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>

#include <cstdio>

namespace {

const char* const kModule = "TaskDaemon";
constexpr int kClientDeadlineMs = 2000; // as long as the application waits for an answer

// One request to the daemon at socketPath; false when it is not there or does not answer.
bool request(const QString& socketPath, const char* selector, QJsonValue* result)
{
    QLocalSocket socket;
    // Connecting, writing and reading each have their own limit of kClientDeadlineMs, so together
    // they can take up to about 6 seconds before this gives up.
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kClientDeadlineMs))
        return false;
    // A connection carries one request, so the fixed id 1 is enough to recognise the answer.
    const QByteArray frame = TaskFrameCodec::encode(QJsonObject{
        {QStringLiteral("id"), 1},
        {QStringLiteral("sel"), QLatin1String(selector)},
        {QStringLiteral("args"), QJsonArray()},
    });
    socket.write(frame);
    if (!socket.waitForBytesWritten(kClientDeadlineMs))
        return false;

    TaskFrameCodec codec;
    // One deadline covers the whole answer; frames skipped below do not extend it.
    const QDeadlineTimer deadline(kClientDeadlineMs);
    for (;;) {
        QJsonObject message;
        // Buffered bytes are decoded before the socket is read again: one read can bring several
        // frames, or only a part of one.
        const TaskFrameCodec::Result r = codec.next(&message);
        if (r == TaskFrameCodec::Result::Bad)
            return false;
        if (r == TaskFrameCodec::Result::Frame) {
            // A message without an id reads as 0 here and is skipped.
            if (message.value(QStringLiteral("id")).toInteger() != 1)
                continue; // a call meant for a registered application
            if (message.contains(QStringLiteral("error")))
                return false;
            *result = message.value(QStringLiteral("result"));
            return true;
        }
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        codec.append(socket.readAll());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VEZAdozAduzor"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fires the scheduled recordings of the screen recorder."));
    parser.addHelpOption();
    const QCommandLineOption socketOption(QStringLiteral("socket"), QStringLiteral("Listen on <path>."),
                                          QStringLiteral("path"), TaskDaemonPaths::socketPath());
    const QCommandLineOption storeOption(QStringLiteral("store"), QStringLiteral("Keep the tasks in <path>."),
                                         QStringLiteral("path"), TaskDaemonPaths::storePath());
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Write the log to <path>."),
                                       QStringLiteral("path"), TaskDaemonPaths::logPath());
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run-power"),
                                          QStringLiteral("Only log shut-down and sleep requests."));
    const QCommandLineOption testHooksOption(QStringLiteral("test-hooks"),
                                             QStringLiteral("Answer the test selectors."));
    const QCommandLineOption pingOption(QStringLiteral("ping"),
                                        QStringLiteral("Exit 0 when a daemon answers, else 1."));
    const QCommandLineOption quitOption(QStringLiteral("quit"), QStringLiteral("Stop the running daemon."));
    // The defaults of the two waits come from a fresh TaskDaemonOptions, so the command line and
    // the struct cannot drift apart.
    const QCommandLineOption graceOption(QStringLiteral("client-grace-ms"),
                                         QStringLiteral("After a start, wait <ms> for a running application "
                                                        "before starting one for a due task."),
                                         QStringLiteral("ms"), QString::number(TaskDaemonOptions().clientGraceMs));
    const QCommandLineOption launchWaitOption(QStringLiteral("launch-wait-ms"),
                                              QStringLiteral("Give a started application <ms> to register."),
                                              QStringLiteral("ms"), QString::number(TaskDaemonOptions().launchWaitMs));
    parser.addOptions({socketOption, storeOption, logOption, dryRunOption, testHooksOption, pingOption, quitOption,
                       graceOption, launchWaitOption});
    // Ends the process itself for --help and for options it does not know, before the log file is
    // set or the lock is taken.
    parser.process(app);

    const QString socketPath = parser.value(socketOption);
    // Both client modes return before the log file is set and the lock is taken, so they touch
    // neither. The version has to match kVersion in taskdaemon.cpp: a daemon that answers another
    // one gives exit code 1, just like none at all.
    if (parser.isSet(pingOption)) {
        QJsonValue version;
        return request(socketPath, "getVersion:", &version) && version.toString() == QLatin1String("6.0") ? 0 : 1;
    }
    if (parser.isSet(quitOption)) {
        // Nothing running is as good as stopped.
        QJsonValue ignored;
        // Returns once the daemon has answered, which is before its process has ended; the lock
        // may still be held for a moment.
        request(socketPath, "daemon.quit", &ignored);
        return 0;
    }

    SetLogfile(QFile::encodeName(parser.value(logOption)).constData());
    // The lock file lies beside the socket, so the directory has to exist before either is
    // created.
    QDir().mkpath(QFileInfo(socketPath).absolutePath());

    // One daemon per socket. A lock left by a daemon that died is taken over (its process
    // is gone); a live one is never taken over however old its lock is.
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        // LockFailedError means another daemon holds the lock, so the user already has one and the
        // exit code is 0. Other errors, such as a directory without write permission, give 1.
        if (lock.error() == QLockFile::LockFailedError) {
            Log(kModule, 1, "already running");
            std::fprintf(stderr, "VEZAdozAduzor: already running\n");
            return 0;
        }
        Log(kModule, 2, "cannot create the lock file %s.lock", qUtf8Printable(socketPath));
        std::fprintf(stderr, "VEZAdozAduzor: cannot create the lock file %s.lock\n", qUtf8Printable(socketPath));
        return 1;
    }

    TaskDaemonOptions options;
    options.socketPath = socketPath;
    options.storePath = parser.value(storeOption);
    options.dryRunPower = parser.isSet(dryRunOption);
    options.testHooks = parser.isSet(testHooksOption);
    // Text that is no number reads as 0 and a negative number is raised to 0, so "abc" and "-5"
    // both mean no wait.
    options.clientGraceMs = qMax(0, parser.value(graceOption).toInt());
    options.launchWaitMs = qMax(0, parser.value(launchWaitOption).toInt());
    // Declared after lock and so destroyed before it: the server is closed before another daemon
    // can take the lock and, in its start(), remove the socket file.
    TaskDaemon daemon(options);
    QString error;
    if (!daemon.start(&error)) {
        Log(kModule, 2, "cannot listen on %s: %s", qUtf8Printable(socketPath), qUtf8Printable(error));
        std::fprintf(stderr, "VEZAdozAduzor: cannot listen on %s: %s\n", qUtf8Printable(socketPath),
                     qUtf8Printable(error));
        return 1;
    }
    return app.exec();
}
