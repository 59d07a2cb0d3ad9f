// The application's one exported function: starts the framework, makes sure a
// single instance runs, sets up logging, language, font and skin, connects to
// the task daemon, shows the top-level window and runs the event loop, then
// tears everything down again. Main thread only.
#include "app/applog.h"
#include "app/instancechannel.h"
#include "app/relaunch.h"
#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "mainwindow/mainwindowbase.h"
#include "scheduler/taskdaemonpaths.h"
#include "scheduler/taskmanage.h"

#include "framework/framework.h"
#include "framework/ovga.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"
#include "platform/processes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLockFile>
#include <QMessageBox>
#include <QSharedMemory>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSegmentSize = 1024;

// A stored id counts as another running instance only when that process is
// alive, is not this process (ids get reused after a crash) and runs the same
// program: a leftover segment whose id now belongs to some other program must
// not refuse every start.
bool isOtherInstance(qint64 storedPid, qint64 currentPid)
{
    if (storedPid == currentPid || !Utils::processIsRunning(storedPid))
        return false;
    const QString theirs = Processes::executablePath(storedPid);
    if (theirs.isEmpty())
        return true;   // cannot tell (another user's process): stay on the safe side
    return theirs == Processes::executablePath(currentPid);
}

// The segment holds the product's native name and, from kPidOffset on, the
// id of the instance that owns it, written and read only under the segment's
// lock: whether another instance runs is decided there, so of any number of
// programs started at once exactly one goes on.
constexpr int kPidOffset = kSegmentSize / 2;

qint64 pidInSegment(const QSharedMemory& segment)
{
    qint64 pid = 0;
    std::memcpy(&pid, static_cast<const char*>(segment.constData()) + kPidOffset, sizeof pid);
    return pid;
}

// A segment's key reaches the system as a number made from its key file's
// inode (ftok), so the key file of another folder of temporary files (another
// sandbox, another user's TMPDIR) or of another Qt program can give the same
// number. What is found there is not ours: its id says nothing about this
// program's instances, and writing to it would spoil another program's memory.
// The key file's path, hashed next to the id, tells ours from theirs.
constexpr int kKeyIdOffset = kPidOffset + int(sizeof(qint64));
constexpr int kKeyIdSize = 20;   // SHA-1
// Keys tried after the product's name when it leads to someone else's segment.
constexpr int kSegmentKeys = 4;

QByteArray nativeName()
{
    return OvProductInfo::instance()->productNativeName(QString()).toLocal8Bit().left(kPidOffset - 1);
}

QByteArray keyId(const QSharedMemory& segment)
{
    return QCryptographicHash::hash(QFile::encodeName(segment.nativeKey()), QCryptographicHash::Sha1);
}

// Ours: made by this program for this key file, or just created (all zero), or
// left by a version that wrote no key id. Read under the segment's lock.
bool segmentIsOurs(const QSharedMemory& segment)
{
    if (segment.size() != kSegmentSize)
        return false;
    const char* data = static_cast<const char*>(segment.constData());
    const QByteArray name(data, int(qstrnlen(data, kPidOffset)));
    if (!name.isEmpty() && name != nativeName())
        return false;
    const QByteArray id(data + kKeyIdOffset, kKeyIdSize);
    return id == QByteArray(kKeyIdSize, '\0') || id == keyId(segment);
}

void claimSegment(QSharedMemory& segment, qint64 pid)
{
    char* data = static_cast<char*>(segment.data());
    const QByteArray name = nativeName();
    std::memcpy(data, name.constData(), static_cast<size_t>(name.size()));
    data[name.size()] = '\0';
    std::memcpy(data + kPidOffset, &pid, sizeof pid);
    const QByteArray id = keyId(segment);
    std::memcpy(data + kKeyIdOffset, id.constData(), kKeyIdSize);
}

// Finds or creates this program's segment and leaves it locked: the product's
// name first, then the next keys while a key leads to a segment not ours.
// False when there is none to be had: start-up goes on without a guard.
bool attachOwnSegment(QSharedMemory& segment)
{
    const QString firstKey = segment.key();
    for (int i = 0; i < kSegmentKeys; ++i) {
        if (i > 0)
            segment.setKey(firstKey + QLatin1Char('.') + QString::number(i + 1));
        if (!segment.attach(QSharedMemory::ReadWrite) && segment.error() == QSharedMemory::NotFound) {
            // Only when another process created it in between does the attach
            // after a failed create succeed.
            if (!segment.create(kSegmentSize, QSharedMemory::ReadWrite))
                segment.attach(QSharedMemory::ReadWrite);
        }
        if (!segment.isAttached())
            return false;
        segment.lock();
        if (segmentIsOurs(segment))
            return true;
        segment.unlock();
        // Held while this instance runs: the library removes a segment (and its key
        // file) when its last user lets go, and a later start would then find this
        // key free and run beside us under it.
        static std::vector<std::unique_ptr<QSharedMemory>> passedBy;
        passedBy.push_back(std::make_unique<QSharedMemory>(segment.key()));
        passedBy.back()->attach(QSharedMemory::ReadOnly);
        segment.detach();
        qDebug() << "single-instance key" << segment.key() << "leads to a segment not ours";
    }
    return false;
}

// The single-instance guard. Returns true when another instance runs (after
// the warning has been shown); false when start-up goes on, with or without a
// guard.
bool anotherInstanceRuns(QSharedMemory& segment)
{
    // Programs started at the same moment can each fail to attach and then
    // race in creating the segment, ending with two segments and two owners.
    // A per-user lock file makes finding or creating the segment and claiming
    // it one step at a time; it knows stale locks of killed processes, and a
    // lock that cannot be had in time leaves the segment's own lock to decide.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    QLockFile startLock(runtime + QLatin1Char('/') + QString(segment.key()).replace(QLatin1Char('/'), QLatin1Char('_'))
                        + QStringLiteral(".start.lock"));
    startLock.setStaleLockTime(10000);
    startLock.tryLock(5000);

    if (!attachOwnSegment(segment))
        return false;

    const qint64 currentPid = QCoreApplication::applicationPid();
    const qint64 ownerPid = pidInSegment(segment);
    const qint64 storedPid = OvSettings::instance()->applicationParam(QStringLiteral("pid"), 0).toLongLong();
    qDebug() << "current pid" << currentPid << "setting pid" << storedPid << "segment pid" << ownerPid;
    const bool running = isOtherInstance(ownerPid, currentPid);
    if (!running) {
        claimSegment(segment, currentPid);
        OvSettings::instance()->setApplicationParam(QStringLiteral("pid"), currentPid);
    }
    segment.unlock();
    startLock.unlock();

    if (running) {
        // The user is looking for the program: the running one comes forward
        // (it may sit hidden or behind other windows), then says why no
        // second one starts.
        if (!InstanceChannel::askToShow(InstanceChannel::socketPath(segment.key())))
            qDebug() << "the running instance did not answer";
        const QString product = OvProductInfo::instance()->productName(QString());
        QMessageBox::warning(nullptr, product,
                             QCoreApplication::translate("FrameworkExt", "%1 is running").arg(product),
                             QMessageBox::Ok, QMessageBox::NoButton);
    }
    return running;
}

void openProductPage(const char* key)
{
    const QString url = OvProductInfo::instance()->extendParam(QString::fromLatin1(key), QString()).trimmed();
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void applyFont()
{
    QString family = MainWindowBase::appFontConf(OvResourceMgr::currentLanguage());
    if (family.isEmpty() || !MainWindowBase::fontExist(family))
        family = MainWindowBase::appFontConf(QStringLiteral("en"));
    if (family.isEmpty() || !MainWindowBase::fontExist(family)) {
        Log("MAIN", 1, "config font not exit, use sys font!!!");
        return;
    }
    QFont font = QApplication::font();
    font.setFamily(family);
    QApplication::setFont(font);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int main_entry(int argc, char** argv)
{
    // Messages go to standard output. When whoever read it has gone (the
    // instance that restarted us has exited, a closed terminal), a write
    // there must fail quietly instead of ending the program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    // The arguments as the program got them, for a restart asked for while
    // it runs.
    QStringList originalArguments;
    for (int i = 0; i < argc; ++i)
        originalArguments << QString::fromLocal8Bit(argv[i]);

    Framework::init(0, argc, argv);
    if (Framework::isAppUsedToPopUrl()) {
        qDebug() << "isAppUsedToPopUrl";
        return 0;
    }

    QSharedMemory segment(OvProductInfo::instance()->productNativeName(QString()));
    if (anotherInstanceRuns(segment)) {
        Framework::uninit();
        qDebug() << "bRunning";
        segment.detach();
        return 0;
    }

    Framework::m_pLog = FrameworkCallBackLog;

    const QString aboutIcon = OvProductInfo::instance()->extendParam(QStringLiteral("isAboutIconShow"), QString());
    if (!aboutIcon.isEmpty() && aboutIcon.toInt() == 0)
        Framework::setAboutIcnShow(false);

    OvResourceMgr::setCurrentLanguage(OvSettings::instance()->currentLanguage(OvProductInfo::instance()->defaultLanguage()));

    if (!Framework::forceUpdatedCheck(nullptr)) {
        qDebug() << "forceUpdatedCheck";
        Framework::uninit();
        segment.detach();
        return 0;
    }

    applyFont();

    qInstallMessageHandler(myMessageOutput);

    const QString logPath = Utils::getAppLogPath();
    SetLogfile(QDir::toNativeSeparators(logPath).toLocal8Bit().constData());
    SetLogLevel(1);

    OvSettings::instance()->appendLogPath(logPath);
    OvSettings::instance()->appendLogPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                          + QStringLiteral("/Log Files/"));
    OvSettings::instance()->appendLogPath(TaskDaemonPaths::logPath());

    Log("MAIN", 1, "version %s-%s", qUtf8Printable(OvProductInfo::instance()->productVersion(QString())),
        qUtf8Printable(OvProductInfo::instance()->programVersion()));
    Log("MAIN", 1, "Qt version Qt6");

    // Only the instance that holds the guard: a second start must not bring back what
    // a running recording minimised.
    OSServiceUtils::restoreWindowsLeftMinimized();

    TaskManage::instance()->connectXPCServer();

    OVGA::instance()->startService(4);
    OVGA::instance()->startOneceTimeCheck();

    const bool followTheme = OvSettings::instance()->applicationParam(QStringLiteral("FollowSystemTheme"), true).toBool();
    Log("MAIN", 1, "bFollowTheme = [%d]", followTheme ? 1 : 0);
    Log("MAIN", 1, "isInDarkMode = [%d]", Utils::applicationIsInDarkMode() ? 1 : 0);

    OvResourceMgr::setCurrentSkin(OvSettings::instance()->currentSkin(OvProductInfo::instance()->defaultSkin()));

    int exitCode = 0;
    {
        void* pool = Utils::createAutoreleasePool();
        MainWindowBase window(nullptr);
        window.setLargeIcon(OvResourceMgr::applicationLargeIconPath());
        Framework::startService();
        window.loadDefaultWindowPos(0, 0, true);
        window.adjustSize();
        window.show();
        OVGA::instance()->CEIP(QStringLiteral("main_entry"), QStringLiteral("main_window_show"), 2, QString(), 0);
        window.startM1CrashCommit();
        openProductPage("previewPostUrl");

        // Only the guard's holder answers a second start.
        InstanceChannel channel;
        if (segment.isAttached() && channel.listen(InstanceChannel::socketPath(segment.key())))
            QObject::connect(&channel, &InstanceChannel::showRequested, &window, &MainWindowBase::bringToFront);

        window.setAppEventLoopStarted();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // A recording a crash or a kill left unsaved is offered first thing in the event
        // loop. Until then nothing may start a recording (which would empty its folder):
        // the preview flag is held from here, and the check holds it while it asks.
        if (UnsavedRecording::kind() != UnsavedRecording::None) {
            RecordParameter::instance()->m_bPreviewing = true;
            QTimer::singleShot(0, &window, &MainWindowBase::checkUnSaveFile);
        }
        exitCode = QApplication::exec();

        openProductPage("previewPostUrlEx");
        Utils::releaseAutoreleasePool(pool);
    }   // the top-level window is destroyed here, and with it the recording core

    OVGA::instance()->stopService();
    Framework::uninit();
    segment.detach();

    // Only now that the single-instance guard is released may a restart start
    // the program again; earlier, the new instance would find this one running.
    Relaunch::carryOut(originalArguments);
    return exitCode;
}
