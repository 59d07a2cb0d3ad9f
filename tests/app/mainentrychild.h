// One run of the test launcher mainentry_child (main_entry in a process of its own)
// for the tests of main_entry, and the settings file it reads: see mainentry_child.cpp
// for the environment that steers it. GUI thread of the test.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

inline QString configDir()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/ScreenRecorder/ScreenRecorder";
}

inline QString settingsFile()
{
    return configDir() + "/settings.ini";
}

// Asks a child started with OVTEST_WINDOW_FILE = path to do `word` to its window. The
// child reads the file as soon as it exists, so it appears whole (renamed into place):
// a file created first and written after could be read, and taken, empty.
inline bool askWindow(const QString& path, const QByteArray& word)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(word) == word.size() && f.commit();
}

// One run of the test launcher.
struct Child {
    QProcess process;
    QString report;
    QString ready;
    QString quit;

    Child(const QTemporaryDir& dir, const QString& name, const QMap<QString, QString>& extra = {},
          const QStringList& arguments = {})
    {
        report = dir.filePath(name + ".json");
        ready = dir.filePath(name + ".ready");
        quit = dir.filePath(name + ".quit");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OVTEST_REPORT", report);
        env.insert("OVTEST_READY_FILE", ready);
        env.insert("OVTEST_QUIT_FILE", quit);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationDirPath() + "/mainentry_child", arguments);
    }

    bool waitReady(int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (QFile::exists(ready))
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
        return false;
    }

    void askToQuit()
    {
        QFile f(quit);
        f.open(QIODevice::WriteOnly);
    }

    QJsonObject finish(int ms = 20000)
    {
        if (!process.waitForFinished(ms))
            process.kill();
        QFile f(report);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    void crash()
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }
};

} // namespace
