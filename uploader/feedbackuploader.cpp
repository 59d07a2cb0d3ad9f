// Feedback <job file>: posts one feedback job written by the feedback form.
// It logs into the application's qz.log, reads the job, sends it, and after a
// success deletes the job file and its log archive. Exit 0 on success; on
// failure both files are kept and the exit code is 1, and the form offers the
// job again at its next submission. While it works it holds "<job>.lock", so
// the form tells a job being sent from one left behind, and a second
// uploader on the same job gives up instead of sending it twice. The only log archive it
// deletes is the one the form makes for the job, beside it: a job file naming
// any other file as its log must not make it delete that file.
#include "feedback/feedbacktask.h"

#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The same folders as the application, whatever this program is called.
    const OvProductInfo* product = OvProductInfo::instance();
    if (!product->organizationName().isEmpty())
        QCoreApplication::setOrganizationName(product->organizationName());
    if (!product->applicationName().isEmpty())
        QCoreApplication::setApplicationName(product->applicationName());

    const QString logPath =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/qz.log");
    SetLogfile(QFile::encodeName(logPath).constData());

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        Log("Feedback", 2, "usage: Feedback <job file>");
        return 1;
    }
    const QString jobPath = args.at(1);
    QLockFile upload(jobPath + QStringLiteral(".lock"));
    // A folder where no lock can be made does not stop the upload.
    if (!upload.tryLock(0) && upload.error() == QLockFile::LockFailedError) {
        Log("Feedback", 2, "the feedback job %s is already being sent", qUtf8Printable(jobPath));
        return 1;
    }
    QFile job(jobPath);
    if (!job.open(QIODevice::ReadOnly)) {
        Log("Feedback", 2, "cannot read the feedback job %s: %s", qUtf8Printable(jobPath),
            qUtf8Printable(job.errorString()));
        return 1;
    }
    const QByteArray data = job.readAll();
    job.close();

    FeedbackTask task;
    if (!task.loadFrom(data)) {
        Log("Feedback", 2, "the feedback job %s cannot be read", qUtf8Printable(jobPath));
        return 1;
    }
    if (!task.sendFeedback())
        return 1; // kept, so nothing the user wrote is lost

    QFile::remove(jobPath);
    if (!task.logFile().isEmpty()) {
        const QFileInfo log(task.logFile());
        const QFileInfo own(jobPath + QStringLiteral(".log.7z"));
        if (log.absoluteFilePath() == own.absoluteFilePath() && !log.isSymLink() && log.isFile())
            QFile::remove(own.absoluteFilePath());
        else
            Log("Feedback", 2, "the job's log %s is not its own archive; it is left alone",
                qUtf8Printable(task.logFile()));
    }
    Log("Feedback", 1, "feedback job %s sent and removed", qUtf8Printable(jobPath));
    return 0;
}
