// The save worker: puts one finished recording (the temporary file, a trimmed copy or a
// converted audio file) into the output folder under its final name and reports the
// fields of its history entry. It lives on a thread owned by the preview-and-trim
// dialog; saveWork and copyFile run there. getUpdateProgress and cancel are called from
// the main thread while a job runs: they touch only the three atomic members, each of
// which has one writer.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class SelectSavePath : public QObject
{
    Q_OBJECT

public:
    SelectSavePath();
    ~SelectSavePath() override;

    // Copies source to destination in blocks of 4096 bytes, counting every byte written.
    // A short write, a read error, a flush or close error, or a cancel removes what was
    // written and returns false. The caller writes to a temporary name; see saveWork.
    bool copyFile(const QString& source, const QString& destination);

    // copied / total of the current copy, 0..1; 0 while nothing is being copied.
    double getUpdateProgress() const;
    void cancel();

    // destination unless a file of that name exists; otherwise the first free name with
    // " (1)", " (2)"... before the suffix. Never replaces a file.
    static QString uniqueDestination(const QString& destination);

    // Tests only: a pause after each copied block, so a cancel can land mid-copy.
    static void setCopyBlockDelayForTest(int microseconds);

public slots:
    // One job; folder empty = the output folder of the settings. Ends with exactly one
    // of completed, sigPathFailed and sigSourceMissing, or with nothing when cancelled.
    void saveWork(QString source, QString folder);

signals:
    void completed(const QString& strFile, int nType, const QString& resolution,
                   const QString& duration, const QString& size);
    void sigPathFailed(const QString& err);
    // The file to save is gone: no other folder can help, the dialog tells the user.
    void sigSourceMissing(const QString& source);

private:
    // Copies to a hidden temporary name in the destination's folder and renames it into
    // place when complete, so a final name never carries a truncated file.
    bool copyIntoPlace(const QString& source, const QString& destination);

    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_copied{0};
    std::atomic<bool> m_cancel{false};
};
