// The webcam window: the camera's live picture in a window of its own, in one of two
// roles fixed at construction. As the webcam-only recorder it shows the camera list,
// the microphone switch, record, stop, pause and resume, a screenshot button and the
// elapsed time and size, and records the camera into a temporary file that the
// preview-and-trim dialog then saves. As the overlay of a screen recording it is a
// bare picture floating on top, titled so that the window list can find it.
// Sources: cameradlg.cpp (form, role, camera and microphone choice, events),
// cameradlg_recording.cpp (recording, the tick, the engine's results, screenshots).
// Main thread only; the engine's camera results arrive through queued hub signals.
#pragma once

#include "framework/ovdialogbase.h"
#include "widgets/ovcomboboxviewitemdelegate.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>

class MainWindowBase;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QTimer;
class QToolButton;
class QVBoxLayout;

class Ui_CameraDlg {
public:
    QVBoxLayout* verticalLayout_5 = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frmView = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* wdgRender = nullptr;
    QFrame* frmSetting = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmTips = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frmDevices = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QComboBox* cmbCamera = nullptr;
    QComboBox* cmbMicrophone = nullptr;
    QLabel* lblTip = nullptr;
    QFrame* frmSize = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblSize = nullptr;
    QFrame* frmOption = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frmMic = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QToolButton* btnMic = nullptr;
    QToolButton* btnMicOff = nullptr;
    QFrame* frmPause = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnResume = nullptr;
    QFrame* frmRec = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QToolButton* btnRec = nullptr;
    QToolButton* btnStop = nullptr;
    QFrame* frmSnap = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QToolButton* btnSnapshot = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class CameraDlg : public OvDialogBase, public PopupRowColours
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorHover READ colorHover WRITE setColorHover)
    Q_PROPERTY(QColor ColorNormal READ colorNormal WRITE setColorNormal)
    Q_PROPERTY(QColor ColorBacHover READ colorBacHover WRITE setColorBacHover)
    Q_PROPERTY(QColor ColorBacNormal READ colorBacNormal WRITE setColorBacNormal)

public:
    // recorderWindow: the webcam-only recorder; false: the overlay of a screen recording.
    CameraDlg(bool recorderWindow, QWidget* parent);
    ~CameraDlg() override;

    void setMainWindowBase(MainWindowBase* window) { m_pMainWindowBase = window; }
    bool isRecorderWindow() const { return m_bRecorderWindow; }
    // The overlay's remembered size and its minimum.
    void resizeView();
    // A screenshot of the camera picture is under way (its pin animation runs a loop).
    bool isSanping() const { return m_bSnapping; }
    // A recording of this window runs, or its stop was accepted and the engine has not
    // yet reported the finished file, or its preview-and-trim dialog is open, or the end
    // action after the save (the countdown over this window) is still to run: deleting
    // the window now would lose or cut the recording or drop the end action.
    bool isBusyRecording() const;
    void changeStatus(bool idle);

    void pauseOrResume();
    void startOrStop();
    void snapshot();

    bool micOn() const { return m_bMicOn; }
    Ui_CameraDlg* form() const { return ui; }

    // Tests only: the free bytes of a folder's disk in place of the engine's answer
    // (an empty function restores it).
    static void setFreeDiskSourceForTest(std::function<qint64(const QString&)> source);

signals:
    void cameraDlgShow();
    void moved(QRect rect);
    void closes(bool on);

public slots:
    void onCameraItemChanged(QString name);
    void onCameraItemChanged(int index);
    void onMoveSize(QRect rect);
    void on_btnRec_clicked();
    void on_btnStop_clicked();
    void onPause();
    void onResume();
    void onUpdateInfo();
    void showRecViewInfo();
    void onRecordingFinish(bool failed);
    void onRecordingError();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupRecorder();
    void changeMicState();
    // Lists the engine's microphones again (the hidden list the recording takes its
    // microphone from); with none left the switch shows off.
    void refreshMicrophones();
    void showIdleView();
    // Floats above other windows while recording, in the normal layer when idle.
    void setOnTop(bool onTop);
    // The recorder window's own recording runs (pause, resume, the tick act only then).
    bool isOwnRecordingRunning() const;
    // The stop itself; the forced stop after too little free space skips the lock.
    void stopRecording();
    QString timeCounter() const;
    qint64 freeDiskSize(const QString& path) const;
    // Shows a code box with OK and Cancel; OK opens the feedback form.
    void showFeedbackBox(const QString& text);

    Ui_CameraDlg* ui = nullptr;
    MainWindowBase* m_pMainWindowBase = nullptr;
    QString m_strVideoPath;
    bool m_bRecorderWindow = false;
    bool m_bMicOn = false;
    QTimer* m_pTimer = nullptr;
    OvComboboxViewItemDelegate* m_pDelegate = nullptr;
    QString m_strLastSnapTime;
    unsigned int m_nSnapIndex = 0;
    qint64 m_nFreeSize = 0;
    bool m_bSnapping = false;
    // The stop was accepted; the engine's finish report has not come yet.
    bool m_bAwaitingFinish = false;
    // The preview-and-trim dialog of this window's recording is open.
    bool m_bPreviewOpen = false;
    // The end action after the save is scheduled or its countdown is open.
    bool m_bEndActionPending = false;

    static std::function<qint64(const QString&)> s_freeDiskSource;
};
