// Utils::downloadFile: a download with its MD5 check, on CurWrapper.
#include "core/utils.h"

#include "core/curwrapper.h"
#include "logging/ovlog.h"

#include <QFile>

namespace {

constexpr const char* kModule = "downloadFile";

// Empty when the listing cannot be opened or holds no word; downloadFile treats both cases as no
// hash known.
QString md5Listed(const QString& listing)
{
    QFile file(listing);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return Utils::getMD5FromFileContents(QString::fromLatin1(file.readAll()));
}

// The file and its ".total" companion go together, as downloadFile takes a file with that
// companion for a partial download.
void removeWithTotal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".total"));
}

int failureOf(const CurWrapper& transfer)
{
    return transfer.result() == CurWrapper::DiskFull ? 2 : 1;
}

} // namespace

// Settles the expected hash first, then returns early if the local file already matches, and
// otherwise transfers and checks the result.
int Utils::downloadFile(const QString& localPath, const QString& url, const QString& md5,
                        bool (*progress)(qint64, qint64, void*), void* user)
{
    if (url.isEmpty()) {
        Log(kModule, 2, "download file, but url is empty.");
        return 1;
    }

    QString expected = md5;
    if (expected.isEmpty()) {
        const QString listing = localPath + QStringLiteral(".md5");
        // Read before the transfer, which writes to the same listing path.
        const QString before = md5Listed(listing);
        CurWrapper transfer;
        transfer.download(url + QStringLiteral(".md5"), listing, false);
        if (transfer.result() != CurWrapper::Success)
            return failureOf(transfer);
        const QString now = md5Listed(listing);
        if (before.isEmpty() && now.isEmpty())
            return 1;
        // A new listing means a new file: a part of the old one must not be resumed.
        if (!before.isEmpty() && !now.isEmpty() && before.compare(now, Qt::CaseInsensitive) != 0)
            removeWithTotal(localPath);
        // A fetched listing without a hash falls back to the earlier one; the case where both are
        // empty has already returned.
        expected = now.isEmpty() ? before : now;
    }

    if (QFile::exists(localPath)) {
        if (checkHash(localPath, expected))
            return 0;
        // With a ".total" beside it the mismatching file is kept for resuming; without one it is
        // removed, so the transfer starts from nothing.
        if (!QFile::exists(localPath + QStringLiteral(".total")))
            QFile::remove(localPath);   // not a partial download
    }

    CurWrapper transfer;
    transfer.setDownloadProgressCallback(progress, user);
    transfer.download(url, localPath, true);
    if (transfer.result() != CurWrapper::Success)
        return failureOf(transfer);

    if (!checkHash(localPath, expected)) {
        // Without this the next call could find the bad file with its ".total" and try to resume
        // it.
        removeWithTotal(localPath);
        Log(kModule, 2, "download ok, but check hash failed. why ?");
        Log(kModule, 2, "url: %s", qUtf8Printable(url));
        Log(kModule, 2, "md5: %s", qUtf8Printable(expected));
        return 1;
    }
    return 0;
}
