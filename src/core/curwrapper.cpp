/*
 * Runs one blocking libcurl transfer and turns its end into a result code. The public download,
 * get and post calls store their inputs and enter run, which opens the target, sets up the handle,
 * performs the transfer and then settles the file. While it is performing, libcurl calls back
 * through CurlSteps into write and progressStep, which share the file, the buffer and the cancel
 * flag with run.
 */
#include "core/curwrapper.h"

#include "core/utils.h"
#include "logging/ovlog.h"

#include <QFile>

#include <curl/curl.h>

#include <memory>

namespace {

constexpr const char* kModule = "CURL";
// A write that fails with less than this left is reported as a full disk.
constexpr qint64 kDiskFullBytes = 5 * 1024 * 1024;

void initCurlOnce()
{
    // curl_global_init is not thread-safe; run it once before the first handle.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(done);
}

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

} // namespace

// libcurl takes plain function pointers, so these static functions recover the object from the
// user pointer, which run must register as the CurWrapper itself.
struct CurlSteps
{
    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        // libcurl takes a return other than the byte count it passed as a write error. It passes
        // size as 1, so count is that number, and 0 aborts the transfer.
        return static_cast<CurWrapper*>(self)->write(data, size * count) == size * count ? count : 0;
    }
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<CurWrapper*>(self)->progressStep() ? 0 : 1;
    }
};

CurWrapper::CurWrapper() = default;

CurWrapper::~CurWrapper()
{
    delete m_pFile;
    delete m_pTotalFile;
}

void CurWrapper::download(const QString& url, const QString& path, bool resume)
{
    m_strUrl = url;
    m_strPath = path;
    m_strPartPath = path + QStringLiteral(".part");
    m_bResume = resume;
    run();
}

void CurWrapper::get(const QString& url)
{
    m_strUrl = url;
    run();
}

void CurWrapper::post(const QString& url, const QByteArray& data)
{
    m_strUrl = url;
    m_postData = data;
    run();
}

void CurWrapper::setDownloadProgressCallback(ProgressCallback callback, void* user)
{
    m_progress = callback;
    m_pUser = user;
}

void CurWrapper::pause(bool paused)
{
    // Pending until the transfer has applied it; a repeated request changes nothing.
    if (m_bPaused.exchange(paused) != paused)
        m_bPauseChanged = true;
}

void CurWrapper::cancel()
{
    m_bCancelled = true;
}

// Resuming appends to the target itself and takes its present size as the offset: 3000 bytes on
// disk mean asking for byte 3000 onwards. Without resume, or with no earlier file, it starts empty
// at offset 0.
bool CurWrapper::openTarget()
{
    m_nResumeOffset = 0;
    const QString name = m_bResume ? m_strPath : m_strPartPath;
    m_pFile = new QFile(name);
    bool opened = false;
    if (m_bResume && m_pFile->exists()) {
        opened = m_pFile->open(QIODevice::WriteOnly | QIODevice::Append);
        m_nResumeOffset = opened ? m_pFile->size() : 0;
    } else {
        opened = m_pFile->open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    if (!opened) {
        m_nResult = OpenFailed;
        Log(kModule, 2, "open file failed %s", qUtf8Printable(name));
        delete m_pFile;
        m_pFile = nullptr;
    }
    return opened;
}

// Shows earlier progress before any connection is made: 3000 bytes on disk and a stored total of
// 10000 are reported as 3000 of 10000.
void CurWrapper::reportStoredTotal()
{
    QFile total(totalPath());
    if (!m_progress || !total.open(QIODevice::ReadOnly))
        return;
    const qint64 expected = total.readAll().trimmed().toLongLong();
    m_progress(m_nResumeOffset, expected, m_pUser);
}

void CurWrapper::run()
{
    m_nReceived = 0;
    m_contents.clear();
    delete m_pTotalFile;
    m_pTotalFile = nullptr;
    if (!m_strPath.isEmpty()) {
        if (!openTarget())
            return;
        reportStoredTotal();
    }

    initCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    CURL* handle = easy.get();
    m_pHandle = handle;
    const QByteArray url = m_strUrl.toUtf8();
    if (handle) {
        curl_easy_setopt(handle, CURLOPT_URL, url.constData());
        // Web addresses only, also where a redirect leads.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // This becomes a range request, which a server honours with 206 instead of 200, so both
        // count as success below.
        if (m_nResumeOffset != 0)
            curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, curl_off_t(m_nResumeOffset));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CurlSteps::onWrite);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        // libcurl makes no progress calls unless this is 0. A pause is applied only in them, and a
        // cancel would otherwise go unnoticed until data arrives.
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CurlSteps::onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        // Give up when under 1 byte per second for 20 seconds, and in any case by the
        // deadline: a server that sends a few bytes a second would keep it for ever.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 20L);
        // A deadline set by the caller wins; otherwise an in-memory transfer gets 60000 ms and a
        // file 1800000 ms.
        const std::chrono::milliseconds deadline = m_deadline.count() > 0 ? m_deadline
                                                   : m_strPath.isEmpty()  ? kMemoryDeadline
                                                                          : kDownloadDeadline;
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(deadline.count()));
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        // The peer's certificate and host name stay verified (libcurl's defaults): the
        // file's MD5 listing comes from the same host, so a transfer anyone on the way
        // could answer would let them swap both file and hash.
        curl_easy_setopt(handle, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        if (!m_postData.isEmpty()) {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            // libcurl keeps this pointer without copying, so m_postData must stay unchanged until
            // the transfer ends. The explicit size lets the body contain zero bytes.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, m_postData.constData());
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_postData.size()));
        }
    }
    const CURLcode code = handle ? curl_easy_perform(handle) : CURLE_FAILED_INIT;
    long status = 0;
    const bool statusRead = handle && curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;

    // The order of these tests matters: a cancel or a full disk also makes libcurl return an
    // error, and would be reported as TransferError if the code were looked at first.
    if (m_bCancelled) {
        m_nResult = Cancelled;
    } else if (m_nResult == DiskFull) {
        Log(kModule, 2, "disk space not enough");
    } else if (code != CURLE_OK || !statusRead) {
        Log(kModule, 2, "curl error %d", int(code));
        m_nResult = TransferError;
    } else {
        Log(kModule, 1, "http code %d", int(status));
        if (status == 200 || status == 206) {
            m_nResult = Success;
            QFile::remove(totalPath());
        } else {
            m_nResult = HttpError;
            if (status == 416 && m_pFile) {
                // The range asked for lies beyond the file: start over next time.
                m_pFile->close();
                m_pFile->open(QIODevice::WriteOnly | QIODevice::Truncate);
            }
        }
    }

    // A transfer that broke off (the deadline, a cancel) leaves no part of an answer.
    if (m_nResult != Success && m_nResult != HttpError)
        m_contents.clear();
    m_pHandle = nullptr;
    easy.reset();
    finishTarget();
}

void CurWrapper::finishTarget()
{
    if (m_pFile) {
        m_pFile->close();
        delete m_pFile;
        m_pFile = nullptr;
    }
    if (m_strPath.isEmpty() || m_bResume)
        return;   // a resumable download keeps its part and ".total" for the next attempt
    if (m_nResult == Success) {
        // QFile::rename does not overwrite, so an older target has to go first.
        QFile::remove(m_strPath);
        if (!QFile::rename(m_strPartPath, m_strPath))
            Log(kModule, 2, "rename %s failed", qUtf8Printable(m_strPartPath));
    } else {
        QFile::remove(m_strPartPath);
    }
}

size_t CurWrapper::write(const char* data, size_t bytes)
{
    auto* handle = static_cast<CURL*>(m_pHandle);
    m_nReceived += qint64(bytes);
    curl_off_t announced = -1;
    const bool known = curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
        && announced >= 0;
    // The announced length covers this response only, so the offset is added to both figures: with
    // 3000 bytes held and 7000 announced, the first 1000 received show as 4000 of 10000. With no
    // length announced the callback is not called.
    if (m_progress && known && !m_progress(m_nReceived + m_nResumeOffset, qint64(announced) + m_nResumeOffset, m_pUser))
        m_bCancelled = true;

    if (m_pFile) {
        // QFile buffers its writes; flushing each chunk makes a full disk show up here, where it
        // can still set the result.
        if (m_pFile->write(data, qint64(bytes)) != qint64(bytes) || !m_pFile->flush()) {
            Log(kModule, 2, "write content to file faild");
            bool ok = false;
            const qint64 free = Utils::freeDiskSize(m_strPartPath, ok);
            if (free < kDiskFullBytes)
                m_nResult = DiskFull;
            return 0;
        }
        if (m_bResume && !m_pTotalFile && known && !QFile::exists(totalPath())) {
            m_pTotalFile = new QFile(totalPath());
            if (m_pTotalFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                m_pTotalFile->write(QByteArray::number(qint64(announced) + m_nResumeOffset));
                m_pTotalFile->close();
            }
        }
    } else {
        // The announced length rejects an oversized answer at its first chunk; the running size
        // catches one that announced no length.
        if ((known && announced > kMostMemoryBytes) || m_contents.size() + qint64(bytes) > kMostMemoryBytes) {
            Log(kModule, 2, "the answer is larger than %lld bytes, not kept", kMostMemoryBytes);
            m_contents.clear();
            m_contents.squeeze();
            return 0;
        }
        m_contents.append(data, qsizetype(bytes));
    }
    // The chunk is already stored when a cancel returns 0 here, so a later resume continues after
    // it.
    return m_bCancelled ? 0 : bytes;
}

bool CurWrapper::progressStep()
{
    // The flag is cleared before m_bPaused is read. A request that arrives in between sets it
    // again, so at worst the same state is applied twice and none is lost.
    if (m_bPauseChanged.exchange(false))
        curl_easy_pause(static_cast<CURL*>(m_pHandle), m_bPaused ? CURLPAUSE_ALL : CURLPAUSE_CONT);
    return !m_bCancelled;
}
