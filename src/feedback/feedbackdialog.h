// The feedback form: the user's address, text, the application's logs and
// attachments of at most 15 MiB. Submitting packs the logs and attachments
// with the archiver, writes a job file and hands it to the uploader through
// the launcher program; nothing is sent from here. Other windows open it only
// through showFeedBack. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QString>

class FeedbackTask;
class QProcess;
class Ui_FeedBackDialog;

class FeedBackDialog : public OvDialogBase
{
    Q_OBJECT

public:
    // Runs the form window-modally over parent and returns once it closed.
    // While a form is open, further calls return at once.
    static void showFeedBack(QWidget* parent);

    explicit FeedBackDialog(QWidget* parent = nullptr);
    ~FeedBackDialog() override;

    bool isEmailValid() const;
    void submit();
    // The first free "fb.cnf", "fb_1.cnf", ... in the feedback folder.
    QString getFeedbackFilePath() const;
    // Packs the logs (when asked) and the attachments into archivePath.
    void make7zFile(const QString& archivePath);
    // Starts the uploader on the job file through the launcher; true when the
    // launcher reports that the uploader runs.
    bool startProcess();

    Ui_FeedBackDialog* form() const { return ui; }
    QString feedbackFilePath() const { return m_feedbackFilePath; }

    // Tests only: the folder holding the archiver, the launcher and the
    // uploader ("" restores the application's folder), and the archiver's
    // wait in milliseconds (0 restores 30 s).
    static void setApplicationDirForTest(const QString& dir);
    static void setArchiverTimeoutForTest(int ms);
    static QString applicationDir();

public slots:
    void onEmailChanged(const QString& text);
    void onAddAttachment();
    void onSubmit();
    void onRadioTechStateChanged(bool checked);
    void onRadioStateChanged(bool checked);
    void onLogStateChanged(int state);

private:
    // Removes what a submission that cannot go on has written, and tells the user.
    void abandonSubmission(const QString& archivePath, const QString& message);

    Ui_FeedBackDialog* ui;
    FeedbackTask* m_task;
    QProcess* m_archiver = nullptr;
    QString m_feedbackFilePath;
};
