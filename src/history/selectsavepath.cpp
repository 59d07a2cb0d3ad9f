/*
 * Saves a finished recording into a folder under a new stamped name and reports the data of its
 * history entry. A job works out the kind, the name and the display texts first, then checks that
 * the folder is writable and has room, and only then moves or copies. On the same volume the file
 * is moved; otherwise it is copied in blocks to a temporary name and renamed once complete.
 * Progress and cancel pass between threads through atomics, without a lock. A cancelled copy ends
 * without a signal.
 */
#include "history/selectsavepath.h"

#include "core/osserviceutils.h"
#include "core/recordparameter.h"
#include "core/stampclock.h"
#include "core/unsavedrecording.h"
#include "core/utils.h"
#include "framework/ovfileutils.h"
#include "framework/ovsettings.h"
#include "logging/ovlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTime>

#include <unistd.h>

namespace {

constexpr const char* kModule = "SelectSavePath";
constexpr qint64 kBlockSize = 4096;
// Room asked for beyond the file itself: a file of 10000 bytes needs at least 15120 free.
constexpr qint64 kSpaceMargin = 5120;
std::atomic<int> s_blockDelayUs{0};

// "%.2f" of the value in the unit getUtilOfSize picks, with the unit right after it.
QString sizeText(qint64 bytes)
{
    double value = 0;
    const QString unit = Utils::getUtilOfSize(bytes, value);
    return QString::asprintf("%.2f", value) + unit;
}

// Cuts fractions off: 3661.9 gives "01:01:01". Zero, a negative value or NaN gives "00:00:00".
QString durationText(double seconds)
{
    const int whole = seconds > 0 ? static_cast<int>(seconds) : 0;
    return QTime(0, 0, 0, 0).addSecs(whole).toString(QStringLiteral("hh:mm:ss"));
}

// QRect::right() and bottom() name the last pixel, hence the + 1: left 0 and right 1279 give 1280.
// A null rectangle gives "0*0".
QString resolutionText(const QRect& rect)
{
    return QStringLiteral("%1*%2").arg(rect.right() - rect.left() + 1).arg(rect.bottom() - rect.top() + 1);
}

// Only a plain file is ever removed: a failed copy onto a device (/dev/full) must not
// take the device node with it.
void removeIfPlainFile(const QString& path)
{
    if (QFileInfo(path).isFile())
        QFile::remove(path);
}

} // namespace

SelectSavePath::SelectSavePath() = default;
SelectSavePath::~SelectSavePath() = default;

void SelectSavePath::setCopyBlockDelayForTest(int microseconds)
{
    s_blockDelayUs.store(microseconds);
}

// The two counters are read separately and may stem from different moments, so the result is
// capped at 1. After 4096 of 16384 bytes it is 0.25. A move does not change them.
double SelectSavePath::getUpdateProgress() const
{
    const qint64 total = m_total.load(std::memory_order_relaxed);
    if (total <= 0)
        return 0.0;
    const double value = double(m_copied.load(std::memory_order_relaxed)) / double(total);
    return value > 1.0 ? 1.0 : value;
}

// Only raises a flag, which saveWork() tests before it moves or copies and copyFile() before each
// block. Nothing in this class lowers it, so a later job needs a new object.
void SelectSavePath::cancel()
{
    m_cancel.store(true, std::memory_order_relaxed);
}

QString SelectSavePath::uniqueDestination(const QString& destination)
{
    if (!QFileInfo::exists(destination))
        return destination;
    // Only the last suffix is split off: "a.tar.gz" becomes "a.tar (1).gz", and "clip" becomes
    // "clip (1)". The name is free only at the time of the test, which is why copyIntoPlace()
    // still handles a failed rename.
    const QFileInfo info(destination);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    for (int n = 1;; ++n) {
        QString name = QStringLiteral("%1 (%2)").arg(base).arg(n);
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        const QString candidate = info.path() + QLatin1Char('/') + name;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool SelectSavePath::copyFile(const QString& source, const QString& destination)
{
    Log(kModule, 1, "copy file");
    m_total.store(0, std::memory_order_relaxed);
    m_copied.store(0, std::memory_order_relaxed);

    QFile out(destination);
    // Unbuffered: every block reaches the kernel in its own write, so a full disk shows at
    // the block that hit it and never only at close.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        out.close();
        removeIfPlainFile(destination);
        return false;
    }
    const qint64 total = in.size();
    m_total.store(total, std::memory_order_relaxed);
    Log(kModule, 1, "fileSize %ld", static_cast<long>(total));

    auto fail = [&](const char* why) {
        Log(kModule, 1, "copyFile false: %s", why);
        in.close();
        out.close();
        removeIfPlainFile(destination);
        return false;
    };

    char buffer[kBlockSize];
    qint64 copied = 0;
    for (;;) {
        if (in.atEnd()) {
            // The size was taken at opening; a source that shrank or grew since then fails here.
            // An empty source passes with 0 of 0.
            if (copied != total)
                return fail("the source ended short");
            if (!out.flush())
                return fail("flush failed");
            // Asks the kernel to put the data on disk before copyIntoPlace() gives the file its
            // final name. A failure counts only for a plain file, as devices may not support
            // syncing.
            if (out.handle() >= 0 && ::fsync(out.handle()) != 0 && QFileInfo(destination).isFile())
                return fail("sync failed");
            in.close();
            out.close();
            if (out.error() != QFileDevice::NoError)
                return fail("close failed");
            Log(kModule, 1, "copyFile succcess");
            return true;
        }
        // Comes after the end test, so a cancel no longer stops a copy whose last block is
        // written.
        if (m_cancel.load(std::memory_order_relaxed))
            return fail("cancelled");
        const qint64 got = in.read(buffer, kBlockSize);
        if (got < 0)
            return fail("read error");
        if (got == 0 && !in.atEnd())
            return fail("read returned nothing before the end");
        qint64 written = 0;
        // write() may take only part of the block, so the rest is offered again; a result of 0
        // counts as failure, or the loop would not end.
        while (written < got) {
            const qint64 n = out.write(buffer + written, got - written);
            if (n <= 0)
                return fail("write error");
            written += n;
        }
        copied += written;
        m_copied.store(copied, std::memory_order_relaxed);
        if (const int delay = s_blockDelayUs.load())
            QThread::usleep(static_cast<unsigned long>(delay));
    }
}

bool SelectSavePath::copyIntoPlace(const QString& source, const QString& destination)
{
    const QFileInfo target(destination);
    // In the same folder, so the rename stays on one volume: "/out/a.mp4" is built as
    // "/out/.a.mp4.part". A leftover under that name is removed first.
    const QString temporary = target.path() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    removeIfPlainFile(temporary);
    if (!copyFile(source, temporary))
        return false;
    // rename() of QFile refuses an existing name: a file that appeared meanwhile is kept
    // and the copy takes the next free name.
    if (QFile::rename(temporary, destination))
        return true;
    const QString other = uniqueDestination(destination);
    if (QFile::rename(temporary, other)) {
        Log(kModule, 1, "name taken meanwhile, saved as %s", qUtf8Printable(other));
        return true;
    }
    removeIfPlainFile(temporary);
    return false;
}

void SelectSavePath::saveWork(QString source, QString folder)
{
    if (!QFile::exists(source)) {
        Log(kModule, 2, "source missing: %s", qUtf8Printable(source));
        emit sigSourceMissing(source);
        return;
    }
    const QString suffix = QFileInfo(source).suffix();
    if (folder.isEmpty())
        folder = Utils::getVideoOutputPath();
    const QString stamp = StampClock::fileStamp();

    RecordParameter* params = RecordParameter::instance();
    // A recording is marked unsaved from its start until its preview ends, so the mark
    // names the recording being saved. It decides the kind: a recording left by a crash
    // is saved at a later start, under recorder settings that may be another's (the
    // webcam recorder closed, a window choice not kept), and would go under the wrong
    // name and history type. Without a mark the recorder settings decide.
    const UnsavedRecording::Kind marked = UnsavedRecording::kind();
    // A mark wins over the settings: marked Audio gives audio even if the camera-only setting is
    // on. Without a mark, camera is tested first below, so it wins when both hold.
    const bool camera = marked == UnsavedRecording::Webcam
        || (marked == UnsavedRecording::None && params->isOnlyRecordCamera());
    const bool audio = marked == UnsavedRecording::Audio
        || (marked == UnsavedRecording::None && !params->getVideoEnable() && !params->isWindowRecord());
    QString destination;
    int type = 1;
    QString resolution;
    if (camera) {
        destination = folder + QStringLiteral("/Camera_%1.%2").arg(stamp, suffix);
        // The camera's own frame size: a fixed 1280*720 was wrong for every other camera.
        resolution = resolutionText(Utils::getVideoRect(source));
    } else if (audio) {
        destination = folder + QStringLiteral("/Audio_%1.%2").arg(stamp, suffix);
        type = 2;
    } else {
        const QString outSuffix = params->usedVideoFmt() == RP_Format(2) ? QStringLiteral("m4v") : suffix;
        destination = folder + QStringLiteral("/Video_%1.%2").arg(stamp, outSuffix);
        resolution = resolutionText(Utils::getVideoRect(source));
    }

    // Measured on the source now, since after a move it is no longer there.
    const qint64 size = QFileInfo(source).size();
    const QString size_ = sizeText(size);
    const QString mediaDuration = durationText(Utils::getMediaDuration(source));

    if (suffix == QLatin1String("gif")) {
        resolution = resolutionText(params->getVideoRect());
        Log(kModule, 1, "save gif size= %s", qUtf8Printable(resolution));
    }

    if (m_cancel.load(std::memory_order_relaxed))
        return;

    const QString targetFolder = QFileInfo(destination).path();
    if (!OvFileUtils::isFolderPathWritable(targetFolder)) {
        Log(kModule, 1, "path is not writable");
        emit sigPathFailed(tr("\"%1\" is not writable, please select another one.").arg(targetFolder));
        return;
    }
    bool ok = false;
    const qint64 freeBytes = Utils::freeDiskSize(destination, ok);
    if (freeBytes < size + kSpaceMargin) {
        Log(kModule, 1, "disk size smaller than file size ");
        emit sigPathFailed(tr("No enough free space to save the video. You can choose another path, or clear the disk space."));
        return;
    }

    destination = uniqueDestination(destination);
    const bool sameVolume = Utils::isSameStorage(source, targetFolder);
    const bool done = sameVolume ? OSServiceUtils::moveFile(source, destination)
                                 : copyIntoPlace(source, destination);
    if (!done) {
        // A cancelled copy also returns false; leaving here keeps it from being reported as a
        // failed export.
        if (m_cancel.load(std::memory_order_relaxed))
            return;
        Log(kModule, 1, sameVolume ? "Move file Failed!" : "copy file Failed!");
        emit sigPathFailed(tr("File exported failed! You can choose another path, or clear the disk space."));
        return;
    }

    // Stored only after success, so a folder that failed does not become the output folder.
    Utils::setVideoOutputPath(targetFolder);
    const QString duration = type == 2
        ? OvSettings::instance()->applicationParam(QStringLiteral("audio/duration"), QString()).toString()
        : mediaDuration;
    // A cancel that arrives once the file is in place has no effect: the job still completes.
    emit completed(destination, type, resolution, duration, size_);
}
