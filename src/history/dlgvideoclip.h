// The preview-and-trim dialog that ends every recording: the user watches or listens to
// the temporary recording, trims it in the engine's trimming interface, and saves it
// (untrimmed: moved or copied; trimmed: exported by the engine first; audio: converted
// first) through the save worker, or gives it up to record again. Main thread only; the
// save worker runs on the dialog's own thread and engine callbacks arrive queued through
// SignalsTransfer.
#pragma once

#include "framework/ovdialogbase.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>

class AVClipManager;
class DlgReRecord;
class MainWindowBase;
class QTimer;
class SelectSavePath;
class Ui_DlgVideoClip;

// Hours × 3600 + minutes × 60 + seconds + milliseconds ÷ 1000 of the time part.
double DateTimeToSecond(QDateTime time);

class DlgVideoClip : public OvDialogBase
{
    Q_OBJECT
    Q_PROPERTY(QString progressImg MEMBER m_progressImg)

public:
    DlgVideoClip(QString file, MainWindowBase* mainWindow, QWidget* parent, bool isVideo, bool autoSave);
    ~DlgVideoClip() override;

    // Tests only: replaces the feedback form opened from the error boxes; nullptr
    // restores FeedBackDialog::showFeedBack.
    static void setFeedbackOpenerForTest(std::function<void(QWidget*)> opener);

    // Ends the dialog (saved, given up, or failed): the recording is no longer one a crash
    // would leave unsaved.
    void done(int result) override;

signals:
    void sigSave(QString in, QString out);

public slots:
    void onSave();
    void onClip();
    void onReRecord();
    void onCancelExport();
    void onTrimCancel();
    void onTrimOK(double trimBegin, double trimEnd);
    void onExportCompleted(bool bSuccessed);
    void onStatueChanged(int status);
    void onSetStart(QDateTime start);
    void onSetEnd(QDateTime end);
    void onUpdateProgressBar();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void onCompleted(const QString& strFile, int nType, const QString& resolution, const QString& duration,
                     const QString& size);
    void onPathFailed(const QString& err);
    void onSourceMissing(const QString& source);

private:
    void initCopyThread();
    void initEditTimeData();
    void setDuration(double seconds);
    void setStartTime(int ms, bool);
    void setEndTime(int ms, bool);
    void showClipLength();
    bool isTrimmed() const;
    void startCopy(const QString& source);
    // The error box of a failed export or conversion, with its offers, then the reject.
    void exportFailed();
    void offerFeedback(const QString& text);
    // After the 5001 box: offers to save the recording untrimmed; true when the save
    // began (the dialog then ends with it).
    bool saveAsIsAfterPreviewError();

    Ui_DlgVideoClip* ui;
    QString m_file;
    QString m_exportFile;
    MainWindowBase* m_mainWindow;
    QTimer* m_progressTimer = nullptr;
    QThread m_copyThread;
    SelectSavePath* m_saver = nullptr;
    double m_duration = 0;
    double m_clipLength = 0;
    bool m_trimming = false;
    bool m_ready = false;
    bool m_isVideo;
    bool m_autoSave;
    bool m_copying = false;
    bool m_exportWasTrim = false;
    bool m_previewFailed = false;
    QPointer<DlgReRecord> m_reRecord;
    AVClipManager* m_clipManager = nullptr;
    QString m_progressImg;
};
