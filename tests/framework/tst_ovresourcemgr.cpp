// Language, skin and resource paths: translations install and go with
// LanguageChange, a language without a file falls back to "en", repeating the
// current language sends nothing; an unknown skin falls back to the default;
// custom scroll-bar styling; and the real write probe of folders.
#include "framework/framework.h"
#include "framework/ovfileutils.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "framework/ovtesthooks.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Calls the resource manager and the folder helpers and checks what the running application then
// shows: translated text, the application style sheet, scroll-bar widths, stored settings and real
// folders. This widget counts the LanguageChange events that reach it, and hello() gives a text
// whose translation depends on the installed translators. init() resets the hooks and gives each
// test function a settings file of its own; cleanup() resets them again. Translators and the style
// sheet belong to the whole application, so the tests first put them into a known state or compare
// against a count taken just before.
class LanguageChangeCounter : public QWidget
{
public:
    // Never set back to zero; the tests remember a value and compare against it.
    int count = 0;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        QWidget::changeEvent(event);
    }
};

// Without a matching translator, translate() returns the source text, so "Hello" means that no
// translation is active for this context.
QString hello()
{
    return QCoreApplication::translate("TstOvResourceMgr", "Hello");
}

} // namespace

class TstOvResourceMgr : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Reads the setting itself and not the manager's current value, which shows that the choice
    // was also saved.
    QString storedLanguage()
    {
        return OvSettings::instance()->applicationParam(QStringLiteral("Framework/Language")).toString();
    }

private slots:
    void init()
    {
        OvTest::reset();
        // The name has no row part, so the rows of a data-driven test share one file:
        // paths_andZoom gets paths_andZoom.ini.
        OvTest::setSettingsFile(m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())));
    }
    void cleanup() { OvTest::reset(); }

    // The steps build on each other: each one starts from the language the step before it left, so
    // their order matters.
    void language_installsRemovesAndFallsBack()
    {
        QVERIFY2(QFile::exists(QStringLiteral(":/translations/ScreenRecorder_de.qm")), "fixture translation missing");
        LanguageChangeCounter widget;
        QCOMPARE(OvResourceMgr::currentLanguage(), QStringLiteral("en"));

        OvResourceMgr::setCurrentLanguage(QStringLiteral("de"));
        QCOMPARE(OvResourceMgr::currentLanguage(), QStringLiteral("de"));
        QCOMPARE(hello(), QStringLiteral("Hallo"));
        // Each translator that is installed may bring an event of its own, so the count has only a
        // lower bound.
        QTRY_VERIFY(widget.count >= 1); // Qt posts LanguageChange to every window
        QCOMPARE(storedLanguage(), QStringLiteral("de"));
        const QString qtbaseDe = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_de.qm"));
        // Qt's own German texts are not installed on every machine, so they are checked only where
        // the file exists.
        if (QFile::exists(qtbaseDe))
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));

        // The same language again: nothing happens, no event.
        QCoreApplication::processEvents();
        // Taken after the waiting events were delivered; a late one from the first switch would
        // otherwise count against the repeated call.
        const int afterFirst = widget.count;
        OvResourceMgr::setCurrentLanguage(QStringLiteral("de"));
        QCoreApplication::processEvents();
        QCOMPARE(widget.count, afterFirst);

        // No file for the language: the source texts, stored as "en".
        OvResourceMgr::setCurrentLanguage(QStringLiteral("xx"));
        QCOMPARE(OvResourceMgr::currentLanguage(), QStringLiteral("en"));
        QCOMPARE(hello(), QStringLiteral("Hello"));
        QTRY_VERIFY(widget.count > afterFirst);
        QCOMPARE(storedLanguage(), QStringLiteral("en"));

        QCoreApplication::processEvents();
        const int afterFallback = widget.count;
        // "en" is a repeat only because the fallback from "xx" made it the current language, so
        // this also checks what the fallback left behind.
        OvResourceMgr::setCurrentLanguage(QStringLiteral("en"));
        QCoreApplication::processEvents();
        QCOMPARE(widget.count, afterFallback);

        // uninit-style removal takes the translation away again.
        OvResourceMgr::setCurrentLanguage(QStringLiteral("de"));
        QCOMPARE(hello(), QStringLiteral("Hallo"));
        OvResourceMgr::removeTranslators();
        QCOMPARE(hello(), QStringLiteral("Hello"));
        QCOMPARE(OvResourceMgr::currentLanguage(), QStringLiteral("en"));
    }

    void skin_unknownFallsBackToDefaultAndIsStored()
    {
        // Starts without a sheet, so the text compared below must have been set by this call.
        qApp->setStyleSheet(QString());
        OvResourceMgr::setCurrentSkin(QStringLiteral("NoSuchSkin"));
        QCOMPARE(OvResourceMgr::currentSkin(), QStringLiteral("Elegance"));
        // The default "x" differs from the expected name, so "Elegance" must come from the store.
        QCOMPARE(OvSettings::instance()->currentSkin(QStringLiteral("x")), QStringLiteral("Elegance"));
        QFile qss(QStringLiteral(":/skins/Elegance/skin.qss"));
        QVERIFY(qss.open(QIODevice::ReadOnly));
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(qss.readAll()));

        // "../product" would lead out of the skins folder if it were used as part of a path; like
        // an empty name, it must end at the default skin.
        for (const QString& bad : { QString(), QStringLiteral("../product") }) {
            qApp->setStyleSheet(QString());
            OvResourceMgr::setCurrentSkin(bad);
            QCOMPARE(OvResourceMgr::currentSkin(), QStringLiteral("Elegance"));
            QVERIFY(qApp->styleSheet().contains(QStringLiteral("ovTitleBar")));
        }
    }

    void skin_listedButWithoutSheet_givesAnEmptySheet()
    {
        OvTest::setProductFile(QStringLiteral(OV_FIXTURES "/product-fallback.json")); // lists "Classic"
        OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
        // A sheet must be there first, or the empty one after the switch would prove nothing.
        QVERIFY(!qApp->styleSheet().isEmpty());
        OvResourceMgr::setCurrentSkin(QStringLiteral("Classic"));
        QCOMPARE(OvResourceMgr::currentSkin(), QStringLiteral("Classic"));
        QCOMPARE(qApp->styleSheet(), QString());
        QCOMPARE(OvSettings::instance()->currentSkin(QString()), QStringLiteral("Classic"));
    }

    void customizeWidgetStyle_appliesTheSkinsScrollBarRules()
    {
        OvResourceMgr::setCurrentSkin(QStringLiteral("Elegance"));
        QListWidget plain;
        QListWidget custom;
        // The widgets are never shown, so polishing is asked for here to have the style sheet
        // applied before sizes are read.
        plain.ensurePolished();
        custom.ensurePolished();
        // The width without the custom rules must differ from 8, or the check on the styled list
        // would pass by chance.
        QVERIFY(plain.verticalScrollBar()->sizeHint().width() != 8);

        // A null widget must be accepted and do nothing.
        Framework::customizeWidgetStyle(nullptr);
        Framework::customizeWidgetStyle(&custom);
        QCOMPARE(custom.property("ovCustomStyle").toBool(), true);
        QCOMPARE(custom.verticalScrollBar()->sizeHint().width(), 8);
        // The second look at the plain list shows that the rules reach only the widget that was
        // passed in.
        QVERIFY(plain.verticalScrollBar()->sizeHint().width() != 8);
    }

    void paths_andZoom()
    {
        QCOMPARE(OvResourceMgr::resourcesPath(),
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources")));
        QVERIFY(!OvResourceMgr::resourcesPath().contains(QStringLiteral("..")));
        QCOMPARE(OvResourceMgr::applicationLargeIconPath(), OvResourceMgr::resourcesPath() + QStringLiteral("/icons/appicon.png"));
        OvTest::setResourcesPath(QStringLiteral("/opt/res"));
        QCOMPARE(OvResourceMgr::resourcesPath(), QStringLiteral("/opt/res"));
        // The icon path follows the changed resources path, so it is not fixed at first use.
        QCOMPARE(OvResourceMgr::applicationLargeIconPath(), QStringLiteral("/opt/res/icons/appicon.png"));

        QCOMPARE(OvResourceMgr::getZoomDPI(), 1.0);
        OvTest::setZoom(2.0);
        QCOMPARE(OvResourceMgr::getZoomDPI(), 2.0);
    }

    void folderWritable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTemporaryDir* dir = new QTemporaryDir; // lives for the run: rows refer to it
        QFile file(dir->filePath(QStringLiteral("a-file")));
        file.open(QIODevice::WriteOnly);
        file.close();
        QTest::newRow("writable folder") << dir->path() << true;
        QTest::newRow("writable folder, trailing slash") << dir->path() + QStringLiteral("/") << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("missing folder") << dir->filePath(QStringLiteral("missing")) << false;
        QTest::newRow("a file") << file.fileName() << false;
        // Mode bits and access(W_OK) say yes here for root; only a real probe says no.
        QTest::newRow("folder refusing new files (/proc)") << QStringLiteral("/proc") << false;
    }

    void folderWritable()
    {
        QFETCH(QString, path);
        QFETCH(bool, expected);
        // QDir takes an empty path as the current folder, hence the separate case. Hidden entries
        // are listed too, as a left-over probe file could be one.
        const QStringList before = path.isEmpty() ? QStringList() : QDir(path).entryList(QDir::AllEntries | QDir::Hidden);
        QCOMPARE(OvFileUtils::isFolderPathWritable(path), expected);
        // The listing is compared for writable folders only; that of /proc changes by itself as
        // processes come and go.
        if (expected) // the probe leaves nothing behind
            QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void folderWritable_readOnlyModeForNonRoot()
    {
        if (geteuid() == 0)
            QSKIP("root writes through mode bits; the /proc row covers a folder that refuses files");
        QTemporaryDir dir;
        const QString locked = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(locked));
        // Read and search rights without the write right: files can be listed but not created.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!OvFileUtils::isFolderPathWritable(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void makeOSLikePath_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty stays empty") << "" << "";
        // The double slash becomes one, "." goes, "Videos/.." cancels out and the last slash is
        // dropped.
        QTest::newRow("doubled slashes and dots") << "/home//u/./Videos/../Movies/" << "/home/u/Movies";
        // "b/.." cancels out and the result stays relative; it is not joined to the working
        // folder.
        QTest::newRow("relative") << "a/b/../c" << "a/c";
    }

    void makeOSLikePath()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(OvFileUtils::makeOSLikePath(in), out);
    }
};

// Widgets and qApp's style sheet need a full QApplication, which this macro creates before the
// tests run.
QTEST_MAIN(TstOvResourceMgr)
#include "tst_ovresourcemgr.moc"
