// The OS services: the installer-script runner (script chosen by the flags,
// argument vector with the application folder, system()-style status, pkexec
// only for scripts that ask for root, a stale launcher never run), moving
// files, opening files and folders, the process search over /proc, and the
// calls that have no counterpart here behaving predictably.
#include "core/osserviceutils.h"

#include "core/inputmethod.h"
#include "framework/ovtesthooks.h"
#include "platform/poweractions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every fake script appends "<name>|<first argument>" to $OVTEST_MARKS and
// exits with $FAKE_EXIT.
const char kScriptBody[] = "echo \"$(basename \"$0\")|$1\" >> \"$OVTEST_MARKS\"\nexit ${FAKE_EXIT:-0}\n";

// Stand-in for pkexec: logs its arguments, then is dismissed (126), refuses
// (127) or runs the command, as $FAKE_PKEXEC says.
const char kPkexec[] =
    "#!/bin/sh\n"
    "echo \"$*\" >> \"$OVTEST_PKEXEC_LOG\"\n"
    "case \"$FAKE_PKEXEC\" in\n"
    "  dismiss) exit 126 ;;\n"
    "  refuse) exit 127 ;;\n"
    "esac\n"
    "exec \"$@\"\n";

// Used for scripts and for plain content files alike, since the owner's execute bit does no harm
// to a clip. A folder that could not be created shows up as a failed open, so callers get false
// for both; an existing file is cut to nothing before the new text goes in.
bool writeExecutable(const QString& path, const QByteArray& text)
{
    // Needed because names such as "bin/pkexec" and "TaskXPC/install_TaskXPC.sh" lie in folders
    // that do not exist yet, and QFile does not create folders itself.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text);
    // Closing flushes the buffered text, so the file is complete before a shell or a test reads
    // it.
    f.close();
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// A file that cannot be opened gives an empty list, the same as an empty file, so "no log was
// written" and "nothing ran" are one answer to the tests.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Each mark ends in a newline, so a plain split of "a\n" would give "a" and an empty string.
    // Dropping empty parts makes the list length equal the number of marks.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. initTestCase runs once, init before every row, cleanupTestCase at the
// end. Rows share one temporary folder and the process environment, through which the fake scripts
// learn where to log and how to exit; a test that changes PATH has to put it back itself, as init
// does not.
class TstOSServiceUtils : public QObject
{
    Q_OBJECT

public slots:
    // Called by its name, which initTestCase passes as a string, so a rename here compiles and
    // fails only at run time. It is a public slot because Qt Test would take a private one for a
    // test.
    void openUrl(const QUrl& url) { m_opened.append(url); }

private:
    QTemporaryDir m_tmp;
    QString m_resources;   // with a blank in its path, as installed folders may have
    // Written by the fake scripts, not by this process. init deletes it, so a line found in it
    // comes from the current row.
    QString m_marks;
    QString m_pkexecLog;
    // PATH as it was before the fake bin folder was put in front; needed both to rebuild the test
    // PATH and to restore the original at the end.
    QByteArray m_path;
    // File URLs caught by openUrl since the last init, in the order they were opened.
    QList<QUrl> m_opened;

    // The marker line is a shell comment, so it changes how the runner starts the script but not
    // what the script does. A failed QVERIFY in here marks the test as failed but returns only
    // from this helper, so the calling test goes on.
    void writeScript(const QString& name, bool root)
    {
        QByteArray text = "#!/bin/sh\n";
        if (root)
            text += "# requires-root\n";
        text += kScriptBody;
        QVERIFY(writeExecutable(m_resources + QLatin1Char('/') + name, text));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_resources = m_tmp.filePath(QStringLiteral("App Resources"));
        m_marks = m_tmp.filePath(QStringLiteral("marks"));
        m_pkexecLog = m_tmp.filePath(QStringLiteral("pkexec.log"));
        QVERIFY(writeExecutable(m_tmp.filePath(QStringLiteral("bin/pkexec")), kPkexec));
        // Must be read before the next line overwrites it.
        m_path = qgetenv("PATH");
        // The fake folder goes first so that its pkexec is found before a real one. The old
        // entries stay because the scripts still need basename.
        qputenv("PATH", QFile::encodeName(m_tmp.filePath(QStringLiteral("bin"))) + ':' + m_path);
        qputenv("OVTEST_MARKS", QFile::encodeName(m_marks));
        qputenv("OVTEST_PKEXEC_LOG", QFile::encodeName(m_pkexecLog));
        // From here on opening a file URL adds to m_opened and starts no desktop application.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void init()
    {
        OvTest::reset();
        // Set again for every row because shippedAudioScripts points it at the real resources.
        OvTest::setResourcesPath(m_resources);
        // Removes the scripts of the row before, so that a test finds only those it wrote itself;
        // writeScript creates the folder again.
        QDir(m_resources).removeRecursively();
        QFile::remove(m_marks);
        QFile::remove(m_pkexecLog);
        // With the variable unset, the script's ${FAKE_EXIT:-0} falls back to exit code 0.
        qunsetenv("FAKE_EXIT");
        qunsetenv("FAKE_PKEXEC");
        m_opened.clear();
    }

    void cleanupTestCase()
    {
        // The handler points at this object, so it has to be taken back before the object goes.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qputenv("PATH", m_path);
        OvTest::reset();
    }

    // ---- the script runner ----

    void userExecute_choosesScript_data()
    {
        QTest::addColumn<int>("install");
        QTest::addColumn<bool>("audioDriver");
        QTest::addColumn<QString>("script");
        QTest::newRow("install audio") << 1 << true << QStringLiteral("install_AudioDriver.sh");
        QTest::newRow("any non-zero installs") << 7 << true << QStringLiteral("install_AudioDriver.sh");
        QTest::newRow("uninstall audio") << 0 << true << QStringLiteral("uninstall_AudioDriver.sh");
        QTest::newRow("install daemon") << 1 << false << QStringLiteral("TaskXPC/install_TaskXPC.sh");
        QTest::newRow("uninstall daemon") << 0 << false << QStringLiteral("TaskXPC/uninstall_TaskXPC.sh");
    }
    void userExecute_choosesScript()
    {
        QFETCH(int, install);
        QFETCH(bool, audioDriver);
        QFETCH(QString, script);
        // All four scripts are present in each row, so a wrong choice would run and leave a mark
        // under another name. For "uninstall daemon" the one expected line starts with
        // "uninstall_TaskXPC.sh|", as basename drops the TaskXPC folder.
        for (const char* name : {"install_AudioDriver.sh", "uninstall_AudioDriver.sh", "TaskXPC/install_TaskXPC.sh",
                                 "TaskXPC/uninstall_TaskXPC.sh"})
            writeScript(QString::fromLatin1(name), false);
        // The first argument is not where the scripts are found; they come from the resources
        // path. It is the folder in which userExecute_staleLauncherNeverRuns leaves its
        // command.sh.
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), install, audioDriver), 0);
        // The application folder arrives whole as the first argument, blanks and all.
        QCOMPARE(readLines(m_marks),
                 QStringList{QFileInfo(script).fileName() + QLatin1Char('|') + QCoreApplication::applicationDirPath()});
        // The fake pkexec logs before it decides anything, so an absent log proves it was not
        // called, not even to refuse.
        QVERIFY2(!QFile::exists(m_pkexecLog), "a script that does not ask for root runs as the user");
    }

    void userExecute_status_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<int>("status");
        // The status has the layout of a wait status, with the exit code in the second byte: exit
        // 1 gives 1 * 256 = 256 and exit 3 gives 3 * 256 = 768. Callers that compare it with a
        // plain exit code would go wrong.
        QTest::newRow("success") << QByteArray("0") << 0;
        QTest::newRow("failed") << QByteArray("1") << 256;
        QTest::newRow("exit 3") << QByteArray("3") << 768;
    }
    void userExecute_status()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(int, status);
        writeScript(QStringLiteral("install_AudioDriver.sh"), false);
        qputenv("FAKE_EXIT", exitCode);
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 1, true), status);
    }

    void userExecute_rootScriptThroughPkexec_data()
    {
        QTest::addColumn<QByteArray>("pkexecMode");
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("scriptRan");
        // An empty mode matches neither case in the fake pkexec, which then goes on to exec the
        // command it was given.
        QTest::newRow("granted, exit 0") << QByteArray() << QByteArray("0") << 0 << true;
        QTest::newRow("granted, exit 1") << QByteArray() << QByteArray("1") << 256 << true;
        // pkexec's own 126 and 127 are reported as 256, like a script that exits with 1, and not
        // as 126 * 256 or 127 * 256. The latter would be 32512, the status kept for having nothing
        // to run. The script's exit code is set to 0 here, so the 256 cannot stem from the script.
        QTest::newRow("prompt dismissed") << QByteArray("dismiss") << QByteArray("0") << 256 << false;
        QTest::newRow("not authorised") << QByteArray("refuse") << QByteArray("0") << 256 << false;
    }
    void userExecute_rootScriptThroughPkexec()
    {
        QFETCH(QByteArray, pkexecMode);
        QFETCH(QByteArray, exitCode);
        QFETCH(int, status);
        QFETCH(bool, scriptRan);
        writeScript(QStringLiteral("TaskXPC/install_TaskXPC.sh"), true);
        qputenv("FAKE_PKEXEC", pkexecMode);
        qputenv("FAKE_EXIT", exitCode);
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 1, false), status);
        const QString script = m_resources + QStringLiteral("/TaskXPC/install_TaskXPC.sh");
        // The log joins the arguments with blanks and so cannot show where one ends. The granted
        // rows settle that: were the path split at the blank in "App Resources", sh would not find
        // the script and no mark would appear.
        QCOMPARE(readLines(m_pkexecLog),
                 QStringList{QStringLiteral("/bin/sh ") + script + QLatin1Char(' ') + QCoreApplication::applicationDirPath()});
        QCOMPARE(!readLines(m_marks).isEmpty(), scriptRan);
    }

    void userExecute_nothingToRun_data()
    {
        QTest::addColumn<bool>("writeScript");
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("pkexecOnPath");
        // Two ways to have nothing to run: no script at all, or a root script with no pkexec to
        // start it. The second must not fall back to running the script as the user, which the
        // empty marks file confirms.
        QTest::newRow("missing script") << false << false << true;
        QTest::newRow("root script without pkexec") << true << true << false;
    }
    void userExecute_nothingToRun()
    {
        QFETCH(bool, writeScript);
        QFETCH(bool, root);
        QFETCH(bool, pkexecOnPath);
        // The fetched bool hides the member function of the same name, hence the explicit this.
        if (writeScript)
            this->writeScript(QStringLiteral("install_AudioDriver.sh"), root);
        // This folder is never created, so neither the fake pkexec nor one installed on the
        // machine can be found.
        if (!pkexecOnPath)
            qputenv("PATH", QFile::encodeName(m_tmp.filePath(QStringLiteral("empty"))));
        const int status = OSServiceUtils::UserExecute(m_tmp.path(), 1, true);
        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // the later tests with an unusable PATH.
        qputenv("PATH", QFile::encodeName(m_tmp.filePath(QStringLiteral("bin"))) + ':' + m_path);
        // 127 * 256, the shell's "command not found" exit code in wait status form.
        QCOMPARE(status, 32512);
        QVERIFY(readLines(m_marks).isEmpty());
    }

    // A launcher left in the (user-writable) folder by an earlier version is
    // removed and never run, whether or not the script itself exists.
    void userExecute_staleLauncherNeverRuns_data()
    {
        QTest::addColumn<bool>("scriptPresent");
        QTest::newRow("script present") << true;
        QTest::newRow("script missing") << false;
    }
    void userExecute_staleLauncherNeverRuns()
    {
        QFETCH(bool, scriptPresent);
        if (scriptPresent)
            writeScript(QStringLiteral("install_AudioDriver.sh"), false);
        // A folder of its own, so that the count of leftover files at the end sees nothing from
        // other tests.
        const QString dir = m_tmp.filePath(QStringLiteral("tmproot"));
        const QString launcher = dir + QStringLiteral("/command.sh");
        // Its mark starts with "launcher", while the fake scripts' marks start with their file
        // name, so the two can be told apart in the shared marks file.
        QVERIFY(writeExecutable(launcher, "#!/bin/sh\necho \"launcher|\" >> \"$OVTEST_MARKS\"\n"));
        const int status = OSServiceUtils::UserExecute(dir, 1, true);
        // The old launcher must not influence the result: the status is the same as it would be in
        // a clean folder.
        QCOMPARE(status, scriptPresent ? 0 : 32512);
        QVERIFY(!QFile::exists(launcher));
        for (const QString& line : readLines(m_marks))
            QVERIFY2(!line.startsWith(QLatin1String("launcher")), "the stale launcher ran");
        // Checks more than the launcher's removal: the runner must leave no file of its own behind
        // either, hidden ones included.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    // The shipped audio scripts: nothing to install, the sound server is asked.
    void shippedAudioScripts()
    {
        OvTest::setResourcesPath(QStringLiteral(OV_RESOURCES_DIR));
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 0, true), 0);
        // No sound server in this sandbox: install reports a failure for a re-check.
        qputenv("PULSE_SERVER", QFile::encodeName(m_tmp.filePath(QStringLiteral("no-server"))));
        QCOMPARE(OSServiceUtils::UserExecute(m_tmp.path(), 1, true), 256);
        qunsetenv("PULSE_SERVER");
    }

    // ---- files ----

    void moveFile_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("ok");
        QTest::newRow("into a missing folder") << QStringLiteral("a.mp4") << QStringLiteral("new/deep/b.mp4") << true;
        QTest::newRow("name with a leading dash") << QStringLiteral("-n.mp4") << QStringLiteral("out/-m.mp4") << true;
        // The target name itself is the switch: moveFile writes an old file first when it sees
        // "existing.mp4".
        QTest::newRow("replaces a target") << QStringLiteral("c.mp4") << QStringLiteral("existing.mp4") << true;
        // An empty source name means that no source file is created.
        QTest::newRow("missing source") << QString() << QStringLiteral("out/x.mp4") << false;
    }
    void moveFile()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString source = dir.filePath(from.isEmpty() ? QStringLiteral("missing.mp4") : from);
        if (!from.isEmpty())
            QVERIFY(writeExecutable(source, "content"));
        const QString target = dir.filePath(to);
        if (to == QLatin1String("existing.mp4"))
            QVERIFY(writeExecutable(target, "old"));
        // A replaced target is told by its text: the old file holds "old", the moved one
        // "content".
        QCOMPARE(OSServiceUtils::moveFile(source, target), ok);
        if (ok) {
            QVERIFY(!QFile::exists(source));
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("content"));
        } else {
            QVERIFY(!QFile::exists(target));
        }
    }

    void moveFile_failureKeepsSource()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("keep.mp4"));
        QVERIFY(writeExecutable(source, "x"));
        // The target's folder is a file: mv cannot succeed.
        QVERIFY(writeExecutable(dir.filePath(QStringLiteral("blocker")), "x"));
        QVERIFY(!OSServiceUtils::moveFile(source, dir.filePath(QStringLiteral("blocker/keep.mp4"))));
        QVERIFY(QFile::exists(source));
    }

    // The desktop's opener is xdg-open, watched to its end: only its failure (no
    // application for the file, or no opener at all) reaches the caller, and not once
    // the caller has gone.
    void openWithDesktop_reportsOnlyWhenNothingOpened_data()
    {
        QTest::addColumn<QString>("opener");   // "ok", "none" (exit 3 as xdg-open does), "missing"
        QTest::addColumn<bool>("contextGone");
        QTest::addColumn<bool>("reported");
        QTest::newRow("an application opened it") << "ok" << false << false;
        QTest::newRow("no application") << "none" << false << true;
        QTest::newRow("no opener at all") << "missing" << false << true;
        QTest::newRow("no application, caller gone") << "none" << true << false;
    }

    void openWithDesktop_reportsOnlyWhenNothingOpened()
    {
        QFETCH(QString, opener);
        QFETCH(bool, contextGone);
        QFETCH(bool, reported);
        const QString bin = m_tmp.filePath(QStringLiteral("opener-bin"));
        // The rows share this folder, so the opener of the row before has to go; otherwise the
        // "missing" row would still find one.
        QDir(bin).removeRecursively();
        QVERIFY(QDir().mkpath(bin));
        if (opener != QLatin1String("missing")) {
            const QByteArray exit = opener == QLatin1String("ok") ? "0" : "3";
            // The script uses shell builtins only, since PATH holds nothing but this folder when
            // it is started. Quoting $1 keeps the blank in the file name.
            QVERIFY(writeExecutable(bin + QStringLiteral("/xdg-open"),
                                    "#!/bin/sh\necho \"$1\" >> \"$OVTEST_MARKS\"\nexit " + exit + "\n"));
        }
        // Only the fake: the machine's own xdg-open must not answer for it.
        qputenv("PATH", QFile::encodeName(bin));
        const QString path = m_tmp.filePath(QStringLiteral("clip name.mp4"));
        // On the heap so that it can be destroyed between the call and the report.
        auto* context = new QObject;
        int reports = 0;
        bool finished = false;
        // The callbacks hold references to locals of this function, so the function must not
        // return while a run could still report. The waits below see to that.
        OSServiceUtils::openWithDesktop(path, context, [&] { ++reports; });
        // A second call without a context tells when the opener's runs are over.
        OSServiceUtils::openWithDesktop(path, nullptr, [&] { finished = true; });
        // Deleted before control goes back to the event loop, so the opener's failure is handled
        // when its context no longer exists.
        if (contextGone)
            delete context;
        qputenv("PATH", QFile::encodeName(m_tmp.filePath(QStringLiteral("bin"))) + ':' + m_path);
        // Both openers have run once both left their mark (an opener that works) or the
        // second call reported (one that fails): its report must not come after this case.
        if (opener == QLatin1String("ok"))
            QTRY_COMPARE(readLines(m_marks).size(), 2);
        else
            QTRY_VERIFY(finished);
        if (reported) {
            QTRY_COMPARE(reports, 1);
        } else {
            QTest::qWait(200);   // a report would have come by now
            QCOMPARE(reports, 0);
        }
        // Two calls hand over the path twice. Comparing whole lines also proves that "clip
        // name.mp4" arrived as one argument; split at the blank, the mark would end in "clip".
        const QStringList handed = opener == QLatin1String("missing") ? QStringList() : QStringList{path, path};
        QCOMPARE(readLines(m_marks), handed);
        // In the other rows the context was deleted above, and a second delete would be undefined
        // behaviour.
        if (!contextGone)
            delete context;
    }

    void openFileFolder_data()
    {
        QTest::addColumn<QString>("path");   // relative to a fresh folder holding "clip.mp4" and "sub/"
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("opened");  // "" = nothing opened
        // "." stands for the folder holding the file. Asking for a selection does not change which
        // folder is opened here, as the next row shows.
        QTest::newRow("file, select") << QStringLiteral("clip.mp4") << true << true << QStringLiteral(".");
        QTest::newRow("file") << QStringLiteral("clip.mp4") << false << true << QStringLiteral(".");
        QTest::newRow("folder") << QStringLiteral("sub") << false << true << QStringLiteral("sub");
        QTest::newRow("missing, checked") << QStringLiteral("gone.mp4") << true << true << QString();
        // Without the check a file that does not exist still leads to its parent folder.
        QTest::newRow("missing, unchecked") << QStringLiteral("gone.mp4") << false << false << QStringLiteral(".");
    }
    void openFileFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, select);
        QFETCH(bool, check);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        QVERIFY(writeExecutable(dir.filePath(QStringLiteral("clip.mp4")), "x"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        OSServiceUtils::openFileFolder(dir.filePath(path), select, check);
        if (opened.isEmpty()) {
            QVERIFY(m_opened.isEmpty());
        } else {
            // One call opens exactly one folder; init emptied the list before this row.
            QCOMPARE(m_opened.size(), 1);
            // absolutePath drops "." and a trailing slash, so the two spellings of the same folder
            // compare equal.
            QCOMPARE(QDir(m_opened.first().toLocalFile()).absolutePath(),
                     QDir(dir.filePath(opened)).absolutePath());
        }
    }

    // ---- processes ----

    void isRunningProcess_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("running");
        // Needs a rule of its own: an empty string is contained in every process name, so a plain
        // text search would report it as running.
        QTest::newRow("empty text matches nothing") << QString() << false;
        // The test's own process is the one program sure to be running while the search is made.
        QTest::newRow("own program") << QFileInfo(QCoreApplication::applicationFilePath()).fileName() << true;
        QTest::newRow("case-sensitive") << QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper()
                                        << false;
        QTest::newRow("no such program") << QStringLiteral("no-such-player-9f3a") << false;
    }
    void isRunningProcess()
    {
        QFETCH(QString, text);
        QFETCH(bool, running);
        QCOMPARE(OSServiceUtils::isRunningProcess(text), running);
    }

    void isRunningProcess_followsAPlayer()
    {
        // The name is 18 characters long, and the comm entry in /proc keeps 15, which would leave
        // "ovtest-player-7". The name check below therefore passes only if the full name is
        // returned.
        const QString player = m_tmp.filePath(QStringLiteral("ovtest-player-7c1e"));
        // A real copy, not a link: the path of a process started through a link would lead to the
        // original sleep program.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), player));
        QFile(player).setPermissions(QFile(player).permissions() | QFileDevice::ExeOwner);
        QProcess process;
        // Thirty seconds outlast the checks, and the process is killed well before that.
        process.start(player, {QStringLiteral("30")});
        QVERIFY(process.waitForStarted());
        QVERIFY(OSServiceUtils::isRunningProcess(QStringLiteral("ovtest-player-7c1e")));
        QCOMPARE(OSServiceUtils::getProcessPathWithPid(int(process.processId())), player);
        QCOMPARE(OSServiceUtils::getProcessNameWithPid(int(process.processId())), QStringLiteral("ovtest-player-7c1e"));
        process.kill();
        // Besides waiting, this collects the ended child. Until then it would stay in the process
        // table as a zombie and keep its entry in /proc.
        QVERIFY(process.waitForFinished());
        QVERIFY(!OSServiceUtils::isRunningProcess(QStringLiteral("ovtest-player-7c1e")));
        QVERIFY(OSServiceUtils::getProcessPathWithPid(0).isEmpty());
    }

    // ---- calls without a counterpart here ----

    void noCounterpart_predictable()
    {
        QVERIFY(!OSServiceUtils::isLaterThenMacOS10_15());

        QVERIFY(OSServiceUtils::dockIsHide());   // visible at start
        OSServiceUtils::setDockHide(false);
        QVERIFY(!OSServiceUtils::dockIsHide());
        OSServiceUtils::setDockHide(true);
        QVERIFY(OSServiceUtils::dockIsHide());

        // The panes are addressed by number, 0 to 4, and cast to the enum. The calls must return
        // without opening a folder, which the check on m_opened below covers together with the
        // desktop icon calls.
        for (int pane = 0; pane <= 4; ++pane)
            OSServiceUtils::openSetting(Privacy_Setting(pane));
        // Off X11 (this test runs offscreen) other windows cannot be
        // minimised: both calls are logged and do nothing.
        OSServiceUtils::setHideDesktopIcon(false);
        OSServiceUtils::setHideDesktopIcon(true);
        QVERIFY(m_opened.isEmpty());

        const QString file = m_tmp.filePath(QStringLiteral("visible.txt"));
        QVERIFY(writeExecutable(file, "x"));
        OSServiceUtils::setHiddenFile(file);
        // The file must still be there under its old name. Hiding it the Unix way would mean
        // renaming it to start with a dot, and paths stored elsewhere would then lead nowhere.
        QVERIFY(QFile::exists(file));

        QVERIFY(inputMethod::currentInputMethodIsABC());
        inputMethod::setInputMethodABC();
        QVERIFY(inputMethod::currentInputMethodIsABC());

        // The answer depends on the locale of the machine, so the test asks for one of the codes
        // in this list and not for a certain one.
        const QStringList known{"zh_CN", "zh_TW", "en", "fr", "de", "ja", "es", "pt"};
        QVERIFY(known.contains(OSServiceUtils::getLocalLanguage()));
        OSServiceUtils::beep();
    }

    void shutdown_goesToPowerActions()
    {
        // Has to come before the shutdown call, so that the request is recorded and not carried
        // out on the machine running the test.
        PowerActions::setDryRun(true);
        // The comparison below expects exactly one entry, so requests recorded earlier must be
        // gone.
        PowerActions::clearDryRunRequests();
        OSServiceUtils::shutdown();
        QCOMPARE(PowerActions::dryRunRequests(), QStringList{QStringLiteral("shutdown")});
        PowerActions::setDryRun(false);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it is included
// at the end, where the class is already known.
QTEST_MAIN(TstOSServiceUtils)
#include "tst_osserviceutils.moc"
