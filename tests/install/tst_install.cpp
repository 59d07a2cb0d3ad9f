// Installing like a desktop program: `cmake --install` into a temporary
// prefix gives a valid menu entry with its icons; the installed program, moved
// to another prefix and started with the build tree out of its sight, shows
// its window with its skin and product name and writes its log; the uninstall
// script leaves the prefix as it was.
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class InstallTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void install_menuEntryAndIcons();
    void install_taskDaemonBesideTheProgramWithItsScripts();
    void installedProgram_runsFromAnotherPrefixWithoutBuildTree();
    void uninstall_leavesPrefixAsItWas();
    void cleanupTestCase();

private:
    static QStringList listing(const QString& root);
    static int run(const QString& program, const QStringList& args, QByteArray* output = nullptr);
    // The window with that title and WM_CLASS class (any class when empty).
    QRect findWindow(const QString& title, const QString& wmClass) const;

    QTemporaryDir m_tmp;
    QString m_build = QStringLiteral(OV_BUILD_DIR);
    QString m_prefix;
    QStringList m_before;
    QString m_desktopId;
    QString m_wmClass;
    // A user's own install from this build keeps its manifest for scripts/uninstall.
    QHash<QString, QByteArray> m_savedRecords;
};

QStringList InstallTest::listing(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(root.size());
    out.sort();
    return out;
}

int InstallTest::run(const QString& program, const QStringList& args, QByteArray* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void InstallTest::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_prefix = m_tmp.filePath("prefix");
    // Something of another program already in the prefix must survive.
    QVERIFY(QDir().mkpath(m_prefix + "/share/applications"));
    QFile other(m_prefix + "/share/applications/other.desktop");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    other.close();
    m_before = listing(m_prefix);

    for (const QString& name : {QString("install_manifest.txt"), QString("install_prefix.txt")}) {
        QFile record(m_build + "/" + name);
        if (record.open(QIODevice::ReadOnly))
            m_savedRecords.insert(name, record.readAll());
    }

    QByteArray output;
    QCOMPARE(run("cmake", {"--install", m_build, "--prefix", m_prefix}, &output), 0);
    QVERIFY2(QFileInfo::exists(m_build + "/install_manifest.txt"), output.constData());
}

void InstallTest::install_menuEntryAndIcons()
{
    const QStringList entries =
        QDir(m_prefix + "/share/applications").entryList({"*.desktop"}, QDir::Files).filter(QRegularExpression("^(?!other)"));
    QCOMPARE(entries.size(), 1);
    const QString entry = m_prefix + "/share/applications/" + entries.first();
    m_desktopId = QFileInfo(entry).completeBaseName();

    QByteArray output;
    QCOMPARE(run("desktop-file-validate", {entry}, &output), 0);
    QVERIFY2(output.trimmed().isEmpty(), output.constData()); // no warnings either

    // The entry's keys as written (QSettings would split texts at commas).
    QFile raw(entry);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(raw.readAll()).split('\n');
    QCOMPARE(lines.value(0), QString("[Desktop Entry]"));
    QHash<QString, QString> keys;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    QCOMPARE(keys.value("Type"), QString("Application"));
    QCOMPARE(keys.value("GenericName"), QString("Screen Recorder"));
    QCOMPARE(keys.value("Name"), QString("Screen Recorder")); // the product's name
    QVERIFY(!keys.value("Comment").isEmpty());
    QVERIFY(keys.value("Keywords").contains("screencast;"));
    QCOMPARE(keys.value("Categories"), QString("AudioVideo;Recorder;"));
    QCOMPARE(keys.value("StartupNotify"), QString("true"));
    m_wmClass = keys.value("StartupWMClass");
    QVERIFY(!m_wmClass.isEmpty());
    QCOMPARE(keys.value("Icon"), m_desktopId);
    const QString exec = keys.value("Exec");
    QCOMPARE(exec, m_prefix + "/bin/screenrecorder");
    QVERIFY(QFileInfo(exec).isExecutable());

    for (int size : {48, 128, 256}) {
        const QString icon = QString("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(m_prefix).arg(size).arg(m_desktopId);
        const QImage image(icon);
        QVERIFY2(!image.isNull(), qPrintable(icon));
        QCOMPARE(image.size(), QSize(size, size));
    }
    QFile svg(QString("%1/share/icons/hicolor/scalable/apps/%2.svg").arg(m_prefix, m_desktopId));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg"));
}

QRect InstallTest::findWindow(const QString& title, const QString& wmClass) const
{
    QByteArray tree;
    if (run("xwininfo", {"-root", "-tree"}, &tree) != 0)
        return {};
    const QString anyClass = QStringLiteral("[^\"]*");
    const QString klass = wmClass.isEmpty() ? anyClass : QRegularExpression::escape(wmClass);
    const QRegularExpression line("0x[0-9a-f]+ \"" + QRegularExpression::escape(title) + "\": \\(\"[^\"]*\" \"" + klass
                                  + "\"\\)\\s+(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+?(-?\\d+)\\+?(-?\\d+)");
    for (auto it = line.globalMatch(QString::fromUtf8(tree)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QRect rect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        if (rect.width() > 50 && rect.height() > 50)
            return rect;
    }
    return {};
}

// The scheduler window installs the daemon with the scripts of the program's Resources,
// which start the daemon from the program's own folder.
void InstallTest::install_taskDaemonBesideTheProgramWithItsScripts()
{
    const QString appBin = QFileInfo(QFileInfo(m_prefix + "/bin/screenrecorder").canonicalFilePath()).absolutePath();
    QVERIFY(QFileInfo(appBin + "/VEZAdozAduzor").isExecutable());
    for (const char* script : {"install_TaskXPC.sh", "uninstall_TaskXPC.sh"})
        QVERIFY2(QFileInfo(appBin + "/../Resources/TaskXPC/" + script).isFile(), script);
}

void InstallTest::installedProgram_runsFromAnotherPrefixWithoutBuildTree()
{
    // Another prefix: the installed tree copied elsewhere, links and all.
    const QString moved = m_tmp.filePath("elsewhere/usr");
    QVERIFY(QDir().mkpath(QFileInfo(moved).absolutePath()));
    QCOMPARE(run("cp", {"-a", m_prefix, moved}), 0);

    const QString home = m_tmp.filePath("home");
    const QString data = m_tmp.filePath("data");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", data);
    env.insert("XDG_CONFIG_HOME", m_tmp.filePath("config"));
    env.insert("XDG_CACHE_HOME", m_tmp.filePath("cache"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("LD_LIBRARY_PATH");
    QDir().mkpath(home);

    // With a private mount namespace the build tree is hidden under an empty
    // folder for the program alone; where that is not allowed, the program's
    // mapped files are still checked below.
    const QString program = moved + "/bin/screenrecorder";
    const bool canHide = run("unshare", {"-m", "sh", "-c", "mount -t tmpfs none \"$1\"", "sh", m_build}) == 0;
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    if (canHide)
        app.start("unshare", {"-m", "sh", "-c", "mount -t tmpfs none \"$1\" && exec \"$2\"", "sh", m_build, program});
    else
        app.start(program, {});
    QVERIFY(app.waitForStarted());
    qInfo("build tree %s", canHide ? "hidden from the program" : "visible; mapped files checked only");
    auto stop = qScopeGuard([&] {
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished(5000);
        }
    });

    // Its window, titled with the product name from the product file.
    QRect window;
    QTRY_VERIFY_WITH_TIMEOUT((window = findWindow("Screen Recorder", m_wmClass)).isValid(), 30000);
    QTest::qWait(1500); // let it paint

    // Nothing it runs on comes from the build tree.
    QFile maps(QString("/proc/%1/maps").arg(app.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains(moved.toUtf8() + "/lib/screenrecorder/lib/libscreenrecorder.so"));
    QVERIFY(!mapped.contains(m_build.toUtf8()));

    // Its skin: the record button's picture is painted in the window.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, window.x(), window.y(), window.width(),
                                                                     window.height()).toImage();
    const QImage picture = QImage(":/skins/Elegance/rec_normal.png").convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!picture.isNull());
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                ++counts[picture.pixel(x, y) | 0xff000000];
    QRgb mark = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (!mark || it.value() > counts.value(mark))
            mark = it.key();
    int found = 0;
    const QImage screen = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) == mark)
                ++found;
    if (!qEnvironmentVariableIsEmpty("WIDGET_SHOT_DIR"))
        shot.save(qEnvironmentVariable("WIDGET_SHOT_DIR") + "/installed.png");
    QVERIFY2(found >= counts.value(mark) / 2,
             qPrintable(QString("colour %1 of the skin's record picture: %2 pixels in the window, %3 in the picture")
                            .arg(mark, 0, 16).arg(found).arg(counts.value(mark))));

    // Its log, under the fresh data folder.
    QDirIterator logs(data, {"qz.log"}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(logs.hasNext());
    QVERIFY(QFileInfo(logs.next()).size() > 0);
}

void InstallTest::uninstall_leavesPrefixAsItWas()
{
    QByteArray output;
    QCOMPARE(run(QStringLiteral(OV_SOURCE_DIR "/scripts/uninstall"), {m_build}, &output), 0);
    QCOMPARE(listing(m_prefix), m_before);
}

void InstallTest::cleanupTestCase()
{
    for (const QString& name : {QString("install_manifest.txt"), QString("install_prefix.txt")}) {
        QFile record(m_build + "/" + name);
        if (!m_savedRecords.contains(name)) {
            record.remove();
            continue;
        }
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(m_savedRecords.value(name));
    }
}

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
