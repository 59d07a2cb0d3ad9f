// The panel in the upper part of the status item's menu: the start control and the
// screenshot, home and settings buttons while idle; the state, time, size and the
// pause, resume, stop and screenshot buttons while recording. Each button only emits a
// signal; the status item chooses the face. Main thread only.
#pragma once

#include <QFrame>

class FfButtonGifBg;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

class Ui_FrmTrayMenu {
public:
    QVBoxLayout* verticalLayout_4 = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageNormal = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    FfButtonGifBg* recGif = nullptr;
    QLabel* label = nullptr;
    QWidget* pageRecording = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblDuration = nullptr;
    QLabel* lblSize = nullptr;
    QFrame* frame_2 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QToolButton* btnResume = nullptr;
    QToolButton* btnPause = nullptr;
    QToolButton* btnStop = nullptr;
    QStackedWidget* stackedWidget_2 = nullptr;
    QWidget* pageHome = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QFrame* frame_6 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QToolButton* btnSnapshot = nullptr;
    QFrame* frmOther = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QToolButton* btnHome = nullptr;
    QToolButton* btnSetting = nullptr;
    QWidget* pageRec = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QFrame* frame_3 = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QToolButton* btnSnapshot_2 = nullptr;

    void setupUi(QFrame* panel);
    void retranslateUi(QFrame* panel);
};

class FrmTrayMenu : public QFrame
{
    Q_OBJECT

public:
    explicit FrmTrayMenu(QWidget* parent = nullptr);
    ~FrmTrayMenu() override;

    // The idle face with its texts set afresh.
    void initNormal();
    // The recording face, not paused.
    void initRecording();
    void initPasuing(bool paused);
    void setRecordInfo(const QString& duration, const QString& size);
    void setSnapshotEnabled(bool enable);
    void setRecEnable(bool enable);
    void setHomeEnable(bool enable);
    // Home and settings together.
    void setOtherEnable(bool enable);
    void setStopEnable(bool enable);

    Ui_FrmTrayMenu* form() const { return ui; }

signals:
    void sigSnap();
    void sigStartOrStop();
    void sigPauseOrResume();
    void sigSetting();
    void sigHome();

private:
    Ui_FrmTrayMenu* ui;
};
