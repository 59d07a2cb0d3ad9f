// The feedback form: the user's address, text, the application's logs and
// attachments of at most 15 MiB. Submitting packs the logs and attachments
// with the archiver, writes a job file and hands it to the uploader through
// the launcher program; nothing is sent from here. The archiver and the
// launcher run while the event loop goes on: the form shows that it is
// working, can be closed (which cancels a submission still packing) and
// waits for each at most its time. Without an address to send to, the job
// is kept and the user told where. Jobs the uploader left behind (it keeps a
// job it could not send) are offered again at the next submission, or
// removed. Other windows open the form only through showFeedBack.
// Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QString>

#include <QProcess>
#include <QStringList>

class FeedbackTask;
class QTimer;
class Ui_FeedBackDialog;

class FeedBackDialog : public OvDialogBase
{
    Q_OBJECT

public:
    // Runs the form window-modally over parent and returns once it closed.
    // While a form is open, further calls return at once.
    static void showFeedBack(QWidget* parent);
    // A failure's box over parent with OK and Cancel; OK opens the form over the same
    // window (over none, when it went while the box was up).
    static void offer(QWidget* parent, const QString& text);

    explicit FeedBackDialog(QWidget* parent = nullptr);
    ~FeedBackDialog() override;

    bool isEmailValid() const;
    // Starts a submission; it goes on through the archiver and the launcher.
    void submit();
    // The first free "fb.cnf", "fb_1.cnf", ... in the feedback folder.
    QString getFeedbackFilePath() const;
    // Starts packing the logs (when asked) and the attachments into archivePath;
    // the submission goes on when the archiver ends or its wait is over.
    void make7zFile(const QString& archivePath);
    // Starts the launcher on the uploader and the job file; the submission
    // ends when it reports whether the uploader runs, or its wait is over.
    void startProcess();

    // True from the start of a submission until it ended either way.
    bool isWorking() const { return m_stage != Idle; }

    // Jobs in the feedback folder that no uploader is sending: the ones an
    // upload failed for, or kept without an address.
    static QStringList unsentJobs();
    // Removes a job and the archive the form made for it.
    static void removeJob(const QString& jobPath);

    Ui_FeedBackDialog* form() const { return ui; }
    QString feedbackFilePath() const { return m_feedbackFilePath; }

    // Tests only: the folder holding the archiver, the launcher and the
    // uploader ("" restores the application's folder), and the archiver's
    // and the launcher's waits in milliseconds (0 restores 30 s and 10 s).
    static void setApplicationDirForTest(const QString& dir);
    static void setArchiverTimeoutForTest(int ms);
    static void setLauncherTimeoutForTest(int ms);
    static QString applicationDir();

public slots:
    // While a submission is packing, closing the form cancels it; while the
    // launcher is asked, the form closes once it has answered.
    void reject() override;

    void onEmailChanged(const QString& text);
    void onAddAttachment();
    void onSubmit();
    void onRadioTechStateChanged(bool checked);
    void onRadioStateChanged(bool checked);
    void onLogStateChanged(int state);

private:
    enum Stage { Idle, Packing, Launching };

    // Asks what to do with jobs left unsent: send them again with this one
    // (when there is an address), remove them, or keep them.
    void offerUnsentJobs();
    void onArchiverDone();
    void writeJobAndSend();
    void onLauncherDone(bool started);
    // The form's look while it works: its fields and Submit are disabled and
    // Submit says so.
    void setWorking(Stage stage);
    // Removes what a submission that cannot go on has written, and tells the user.
    void abandonSubmission(const QString& message);
    // Closes the form once a submission has ended, when that was asked meanwhile.
    void finishCloseRequest();

    Ui_FeedBackDialog* ui;
    FeedbackTask* m_task;
    QProcess* m_archiver = nullptr;
    QProcess* m_launcher = nullptr;
    QTimer* m_wait = nullptr;
    Stage m_stage = Idle;
    bool m_closeRequested = false;
    QString m_feedbackFilePath;
    QString m_archivePath;
    QList<QString> m_nodes;
    // Earlier jobs the user chose to send again with this one.
    QStringList m_resend;
};
