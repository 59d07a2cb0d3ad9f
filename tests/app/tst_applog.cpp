// The two log sinks start-up installs: the Qt message filter and the
// framework's log callback.
#include "app/applog.h"

#include "logging/ovlog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Captures what a call writes to standard output.
template <typename F>
QByteArray captureStdout(F&& call)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("out.txt"));
    // Text stdio still holds from before must reach the real output first, or it would be flushed
    // into the file and counted as captured.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    call();
    // The buffer has to be emptied while descriptor 1 still points at the file; flushed after the
    // restore, the text would miss the capture.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(fd);
    ::close(saved);
    QFile f(QString::fromLocal8Bit(path));
    f.open(QIODevice::ReadOnly);
    // Read before `dir` goes out of scope, which deletes the folder and the file in it.
    return f.readAll();
}

} // namespace

class TestAppLog : public QObject {
    Q_OBJECT
private slots:
    void messageFilter_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("printed");
        QTest::newRow("plain") << "QWidget::setLayout: already has a layout" << true;
        // The libpng text is matched anywhere in the message, but with its exact case and colon:
        // the next two rows each miss one of these and must be printed.
        QTest::newRow("libpng inside") << "x libpng warning: iCCP: known incorrect sRGB profile" << false;
        QTest::newRow("libpng upper case passes") << "LIBPNG WARNING: something" << true;
        QTest::newRow("libpng without colon passes") << "libpng warning something" << true;
        QTest::newRow("unknown columns property") << "Unknown property columns" << false;
        QTest::newRow("other unknown property") << "Unknown property qproperty-foo" << true;
        QTest::newRow("empty") << "" << true;
    }
    void messageFilter()
    {
        QFETCH(QString, message);
        QFETCH(bool, printed);
        const QByteArray out = captureStdout([&] {
            myMessageOutput(QtWarningMsg, QMessageLogContext(), message);
        });
        // A dropped message leaves no bytes at all, while the empty one still prints its newline:
        // "" gives "\n".
        QCOMPARE(out, printed ? message.toLocal8Bit() + "\n" : QByteArray());
    }

    // Every message type goes the same way, and installed as Qt's handler it
    // receives qDebug/qWarning output.
    void installedHandlerPrintsEveryType()
    {
        const QByteArray out = captureStdout([] {
            const QtMessageHandler previous = qInstallMessageHandler(myMessageOutput);
            qDebug("debug line");
            qWarning("warning line");
            // Sent as info, not warning, so the filter is seen to go by text and not by type.
            qInfo("libpng warning: dropped");
            qInstallMessageHandler(previous);
        });
        QCOMPARE(out, QByteArray("debug line\nwarning line\n"));
    }

    void frameworkCallbackWritesTextVerbatim()
    {
        LogResetForTest();
        QTemporaryDir dir;
        const QString path = dir.filePath("qz.log");
        SetLogfile(QFile::encodeName(path).constData());
        // Used as a printf format or given to QString::arg, these placeholders would be altered or
        // read missing arguments.
        char text[] = "settings file %d %s %1 100%";
        FrameworkCallBackLog(text);
        LogResetForTest();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray line = f.readAll();
        // Only the end is compared, so whatever precedes the level letter is left open.
        QVERIFY2(line.endsWith(" I [Framework] settings file %d %s %1 100%\n"), line.constData());
    }
};

QTEST_GUILESS_MAIN(TestAppLog)
#include "tst_applog.moc"
