// A synchronous HTTP transfer on libcurl's easy interface: a download into a file that
// resumes where an earlier attempt stopped, or a GET or POST into memory, with progress
// through a callback and an outcome code. The server's certificate and host name are
// always verified. Every transfer ends by its deadline, however slowly a server
// trickles, and a body kept in memory has a ceiling.
// The transfer runs on the calling thread and blocks it; pause() and cancel() may be
// called from any thread, or from the progress callback, while it runs. Everything else
// belongs to the thread that runs the transfer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>

class QFile;

class CurWrapper
{
public:
    // False from the callback cancels the transfer.
    using ProgressCallback = bool (*)(qint64 done, qint64 total, void* user);

    // Outcome codes of result().
    enum Result {
        Success = 0,
        Cancelled = 1,
        TransferError = 2,   // libcurl failed (the deadline passed, a body in memory grew past
                             // kMostMemoryBytes), or the response code could not be read
        HttpError = 3,       // the server answered other than 200 or 206
        DiskFull = 4,        // a write failed with less than 5 MiB left
        NotRun = 5,
        OpenFailed = -1,     // the destination file cannot be opened
    };

    // The longest a whole transfer may take, by default: a download into a file goes on
    // from where it stopped at its next attempt; a body in memory is an answer of a few
    // kilobytes.
    static constexpr std::chrono::milliseconds kDownloadDeadline = std::chrono::minutes(30);
    static constexpr std::chrono::milliseconds kMemoryDeadline = std::chrono::seconds(60);
    // The largest body get() and post() keep.
    static constexpr qint64 kMostMemoryBytes = 16 * 1024 * 1024;

    CurWrapper();
    ~CurWrapper();
    CurWrapper(const CurWrapper&) = delete;
    CurWrapper& operator=(const CurWrapper&) = delete;

    // Downloads url into path. Not resuming: into path + ".part", renamed to path on
    // success and removed otherwise. Resuming: appends to path from its size and keeps
    // path + ".total" (the expected full size) until the download is complete.
    void download(const QString& url, const QString& path, bool resume);
    // The body goes into getContents(); a transfer that breaks off leaves it empty.
    void get(const QString& url);
    void post(const QString& url, const QByteArray& data);
    QByteArray getContents() const { return m_contents; }

    void setDownloadProgressCallback(ProgressCallback callback, void* user);
    // Replaces the default deadline of the transfers that follow; zero restores it.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    // Takes effect at libcurl's next progress call.
    void pause(bool paused);
    void cancel();
    int result() const { return m_nResult; }

private:
    void run();
    bool openTarget();
    void reportStoredTotal();
    void finishTarget();
    QString totalPath() const { return m_strPath + QStringLiteral(".total"); }

    // libcurl's write and progress steps (in the source, with libcurl's own types).
    friend struct CurlSteps;
    size_t write(const char* data, size_t bytes);
    bool progressStep();

    QString m_strUrl;
    QString m_strPath;       // target; empty for an in-memory transfer
    QString m_strPartPath;   // target + ".part"
    qint64 m_nResumeOffset = 0;
    QFile* m_pFile = nullptr;
    QFile* m_pTotalFile = nullptr;
    void* m_pHandle = nullptr;   // the easy handle while a transfer runs
    ProgressCallback m_progress = nullptr;
    void* m_pUser = nullptr;
    // Set by pause() and cancel() on any thread, read by the transfer's callbacks.
    std::atomic<bool> m_bPauseChanged{false};
    std::atomic<bool> m_bPaused{false};
    std::atomic<bool> m_bCancelled{false};
    bool m_bResume = false;
    QByteArray m_postData;
    QByteArray m_contents;
    qint64 m_nReceived = 0;   // bytes of this transfer written so far
    std::chrono::milliseconds m_deadline{0};
    int m_nResult = NotRun;
};
