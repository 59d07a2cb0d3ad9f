// Feedback <job file>: posts one feedback job written by the feedback form.
// It logs into the application's qz.log, reads the job, sends it, and after a
// success deletes the job file and its log archive. Exit 0 on success; on
// failure both files are kept and the exit code is 1.
#include "feedback/feedbacktask.h"

#include "framework/ovproductinfo.h"
#include "logging/ovlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    if (!task.logFile().isEmpty())
        QFile::remove(task.logFile());
    Log("Feedback", 1, "feedback job %s sent and removed", qUtf8Printable(jobPath));
    return 0;
}
