// Framework start and end as the launcher runs them: init builds the one
// application object on copies of argc/argv named after the product file,
// installs a modal watcher requested before it, and refuses a second call;
// log lines wait for the callback; uninit is idempotent and counted.
// This program's main() calls Framework::init instead of making a QApplication.
#include "framework/framework.h"
#include "framework/ovga.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>

namespace {

// Lines received by collect, oldest first. It fills only while Framework::m_pLog points there, and
// tests clear it before they check for an exact set of lines.
QStringList g_delivered;

// The text is converted into a QString at once, so the caller's buffer need not outlive the call.
void collect(char* line)
{
    g_delivered << QString::fromUtf8(line);
}

// Filled by main from the real argv before init runs, as the reference for
// QCoreApplication::arguments().
QStringList g_expectedArguments;

// init gets argc by value in a frame that is gone when it returns, as in main_entry.
__attribute__((noinline)) bool initFromShortLivedFrame(int argc, char** argv)
{
    // QApplication takes argc by reference and needs it for its whole life. The volatile local and
    // the noinline attribute keep this count in a stack frame of its own that ends on return, so
    // an init that held on to it would be left with a dead reference.
    volatile int localArgc = argc;
    return Framework::init(0, localArgc, argv);
}

// Overwrites the stack where init's frame was.
__attribute__((noinline)) int scribbleOverStack()
{
    // Volatile storage and the returned byte keep the array from being optimised away; it has to
    // be large enough to cover the ended frame.
    volatile char junk[8192];
    std::memset(const_cast<char*>(junk), 0x7f, sizeof junk);
    return junk[100];
}

} // namespace

// Qt Test runs the slots in declaration order, and here the order matters because they share one
// process and one application object. The refused init leaves a log line that
// log_linesBeforeTheCallbackComeFirstInOrder expects, and that test sets the callback which the
// later ones rely on. uninit comes last.
class TstOvFrameworkInit : public QObject
{
    Q_OBJECT

private slots:
    void init_createdTheApplicationNamedAfterTheProduct()
    {
        QVERIFY(qobject_cast<QApplication*>(QCoreApplication::instance()));
        const OvProductInfo* product = OvProductInfo::instance();
        QCOMPARE(QCoreApplication::organizationName(), product->organizationName());
        QCOMPARE(QCoreApplication::applicationName(), product->applicationName());
        QCOMPARE(QCoreApplication::applicationVersion(), product->programVersion());
        QCOMPARE(QGuiApplication::desktopFileName(), product->bundleIdentifier());

        // The settings path follows the product's names, not this program's file name.
        const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/')
                                 + product->organizationName() + QLatin1Char('/') + product->applicationName()
                                 + QStringLiteral("/settings.ini");
        // The variable XDG_CONFIG_HOME must be set for the run; unset, it reads as empty and the
        // expected path would start at the root directory.
        QCOMPARE(OvSettings::instance()->fileName(), expected);
    }

    void init_argumentsOutliveTheCallersFrame()
    {
        // If the application object still referred to the count in the ended frame, it would now
        // read overwritten memory. The second round repeats the check after a first successful
        // read.
        scribbleOverStack();
        QCOMPARE(QCoreApplication::arguments(), g_expectedArguments);
        scribbleOverStack();
        QCOMPARE(QCoreApplication::arguments(), g_expectedArguments);
    }

    void init_secondCallDoesNothing()
    {
        QCoreApplication* app = QCoreApplication::instance();
        char name[] = "again";
        char* argv[] = { name, nullptr };
        // The arguments are valid, so the refusal comes from the existing application object. The
        // name again must not show up in arguments() afterwards.
        QVERIFY(!Framework::init(0, 1, argv));
        QCOMPARE(QCoreApplication::instance(), app);
        QCOMPARE(QCoreApplication::arguments(), g_expectedArguments);
    }

    void watcherRequestedBeforeInit_answersQtsOwnBox()
    {
        // The answer is queued first because the static warning call blocks until the box closes.
        // main asked for the watcher before init, and this box is Qt's own and not a framework
        // one.
        OvTest::queueAnswers({ QMessageBox::Ok });
        const QString product = OvProductInfo::instance()->productName();
        const auto result = QMessageBox::warning(nullptr, product, QStringLiteral("%1 is running").arg(product),
                                                 QMessageBox::Ok, QMessageBox::NoButton);
        QCOMPARE(result, QMessageBox::Ok);
        // The count of 1 holds only while no earlier test runs a modal dialog, as nothing resets
        // the log between tests.
        QCOMPARE(OvTest::execLog().size(), 1);
        QCOMPARE(OvTest::execLog().constLast().text, QStringLiteral("%1 is running").arg(product));
    }

    void log_linesBeforeTheCallbackComeFirstInOrder()
    {
        QVERIFY(g_delivered.isEmpty());
        Framework::m_pLog = collect;
        // The held lines have arrived by the time this new line is logged, and they come ahead of
        // it.
        OVGA::instance()->startService(4);

        // Oldest first: init's line, the refused second init, then the new line.
        const QString all = g_delivered.join(QLatin1Char('|'));
        QVERIFY2(g_delivered.size() >= 3, qPrintable(all));
        const OvProductInfo* product = OvProductInfo::instance();
        const qsizetype initAt = g_delivered.indexOf(
            QStringLiteral("init %1 %2").arg(product->productName(), product->programVersion()));
        const qsizetype refusedAt = g_delivered.indexOf(QStringLiteral("init: the application object exists already"));
        QVERIFY2(initAt >= 0 && refusedAt > initAt, qPrintable(all));
        // Second to last: nothing may be logged between the refused init and the startService
        // line.
        QCOMPARE(refusedAt, g_delivered.size() - 2);
        QCOMPARE(g_delivered.constLast(), QStringLiteral("OVGA startService 4"));

        // Later lines go straight through.
        g_delivered.clear();
        OVGA::instance()->startOneceTimeCheck();
        QCOMPARE(g_delivered, QStringList{ QStringLiteral("OVGA startOneceTimeCheck") });
    }

    void log_keepsTheNewest64LinesWhileUnset()
    {
        Framework::m_pLog = nullptr;
        // Seventy lines, L0 to L69, meet a limit of 64, so L0 to L5 drop out and L6 becomes the
        // oldest. With the final line that makes 65, and L69 sits at index 63.
        for (int i = 0; i < 70; ++i)
            OVGA::instance()->CEIP(QStringLiteral("cat"), QStringLiteral("act"), 1, QStringLiteral("L%1").arg(i), i);
        g_delivered.clear();
        Framework::m_pLog = collect;
        OVGA::instance()->CEIP(QStringLiteral("cat"), QStringLiteral("act"), 1, QStringLiteral("final"), 0);

        QCOMPARE(g_delivered.size(), 65);
        QVERIFY2(g_delivered.first().contains(QStringLiteral("label[L6]")), qPrintable(g_delivered.first()));
        QVERIFY(g_delivered.at(63).contains(QStringLiteral("label[L69]")));
        QVERIFY(g_delivered.last().contains(QStringLiteral("label[final]")));
        // The limit applies to held log lines only: all 70 events and the final one are recorded.
        QCOMPARE(OvTest::ceipEvents().size(), 71);
        QCOMPARE(OvTest::ceipEvents().constLast().label, QStringLiteral("final"));
    }

    void logText_isPassedUnformatted()
    {
        g_delivered.clear();
        // The percent sequences must come out as typed. If the line were used as a printf format,
        // they would call for arguments that were never passed.
        OVGA::instance()->CEIP(QStringLiteral("%d%s"), QStringLiteral("%n"), 2, QString(), 0);
        QVERIFY(g_delivered.constLast().contains(QStringLiteral("category[%d%s] action[%n]")));
    }

    void startupAnswers()
    {
        QCOMPARE(Framework::isAppUsedToPopUrl(), false);
        // True means that startup may go on; a pending forced update turns it to false, as checked
        // below.
        QCOMPARE(Framework::forceUpdatedCheck(nullptr), true);
        OvTest::setPopUrlStart(true);
        OvTest::setForcedUpdatePending(true);
        QCOMPARE(Framework::isAppUsedToPopUrl(), true);
        QCOMPARE(Framework::forceUpdatedCheck(nullptr), false);
        // The switches outlast this test, so they are put back by hand, as is the about icon
        // setting below.
        OvTest::setPopUrlStart(false);
        OvTest::setForcedUpdatePending(false);

        QCOMPARE(Framework::aboutIcnShow(), true);
        Framework::setAboutIcnShow(false);
        QCOMPARE(Framework::aboutIcnShow(), false);
        Framework::setAboutIcnShow(true);

        g_delivered.clear();
        Framework::startService();
        QCOMPARE(g_delivered, QStringList{ QStringLiteral("startService") });
    }

    void uninit_isIdempotentAndCounted()
    {
        // Compared with a starting value, since main has already called uninit once.
        const int before = OvTest::uninitCount();
        g_delivered.clear();
        Framework::uninit();
        QCOMPARE(OvTest::uninitCount(), before + 1);
        QCOMPARE(g_delivered.count(QStringLiteral("uninit")), 1);

        Framework::uninit();
        // The counter rises with every call, while the log line appears only when there was
        // something to end.
        QCOMPARE(OvTest::uninitCount(), before + 2);
        QCOMPARE(g_delivered.count(QStringLiteral("uninit")), 1); // the second call did nothing
        QVERIFY(QCoreApplication::instance()); // the application object stays
        // Ending the framework does not make a new init possible, because the application object
        // still exists.
        QVERIFY(!Framework::init(0, 0, nullptr));
    }
};

int main(int argc, char** argv)
{
    // Copied into strings before init sees argv, so the reference does not depend on what init
    // does with it.
    for (int i = 0; i < argc; ++i)
        g_expectedArguments << QString::fromLocal8Bit(argv[i]);

    // Before init, as a test launcher does; init installs the watcher.
    OvTest::watchAllModals(true);
    OvTest::setStrict(true);

    Framework::uninit(); // before init: counted, does nothing
    // The failures here end the program with code 1 and a line on stderr, because no test is
    // running yet to report them.
    if (OvTest::uninitCount() != 1) {
        fprintf(stderr, "uninit before init was not counted\n");
        return 1;
    }
    if (!initFromShortLivedFrame(argc, argv)) {
        fprintf(stderr, "Framework::init failed\n");
        return 1;
    }
    TstOvFrameworkInit tc;
    // qExec creates no application object of its own; the tests run on the one that init made.
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_ovframeworkinit.moc"
