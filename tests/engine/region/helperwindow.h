// A plain coloured window shown by a child process, so the tests have windows of
// "another process" with a known title, place and colour. The test program starts
// itself with --helper-window; the child prints "ready <id>" once its window is exposed
// and exits when its standard input closes.
#pragma once

#include <QApplication>
#include <QColor>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

inline int runHelperWindow(int argc, char** argv)
{
    // --helper-window <title> <x> <y> <w> <h> <#rrggbb>
    if (argc < 8)
        return 2;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(argv[2]));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(QString::fromLatin1(argv[7])));
    window.setPalette(palette);
    window.setGeometry(atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000))
        return 3;
    std::printf("ready %llu\n", (unsigned long long)window.winId());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    // Never outlive a test that died without closing the pipe.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

class HelperWindow
{
public:
    HelperWindow(const QString& title, const QRect& geometry, const QColor& color)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--helper-window"), title,
                         QString::number(geometry.x()), QString::number(geometry.y()),
                         QString::number(geometry.width()), QString::number(geometry.height()),
                         color.name()});
    }
    ~HelperWindow()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    // Waits for the child's window; its native id, 0 when it did not come.
    uint32_t waitReady()
    {
        if (!m_process.waitForStarted(5000))
            return 0;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return 0;
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("ready "))
            return 0;
        return uint32_t(line.mid(6).toULongLong());
    }

private:
    QProcess m_process;
};
