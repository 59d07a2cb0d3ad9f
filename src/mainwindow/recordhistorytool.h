// The strip along the bottom of the main window: the "Recording history" link, the
// recording-length button with its timer panel, the task-schedule button and the
// watermark button with its menu, each of the last three as an ON/OFF pair. It opens
// the history, scheduler and watermark-manager windows and tells the main window when a
// child dialog opens (false) or closes (true). Main thread only.
#pragma once

#include <QFrame>
#include <QPointer>

class CustomMenu;
class DlgWatermarkManage;
class FfTimeSetting;
class MainWindowBase;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class RecordHistoryDlg;
class WhaterMarkMenuDlg;

class Ui_RecordHistoryTool {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label = nullptr;
    QFrame* frame = nullptr;
    QPushButton* btnTimeDuration = nullptr;
    QPushButton* btnTimeDurationOff = nullptr;
    QFrame* frame_2 = nullptr;
    QPushButton* btnTask = nullptr;
    QPushButton* btnTaskOff = nullptr;
    QFrame* frame_3 = nullptr;
    QPushButton* btnWatermark = nullptr;
    QPushButton* btnWatermarkOff = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;

    void setupUi(QFrame* bar);
    void retranslateUi(QFrame* bar);
};

class RecordHistoryTool : public QFrame
{
    Q_OBJECT

public:
    explicit RecordHistoryTool(QWidget* parent = nullptr);
    ~RecordHistoryTool() override;

    void setMainWindowBase(MainWindowBase* window);
    bool isShowHistory() const { return m_bShowHistory; }
    void setChooseWhat(int mode) { m_nChooseWhat = mode; }
    int chooseWhat() const { return m_nChooseWhat; }

    Ui_RecordHistoryTool* form() const { return ui; }
    RecordHistoryDlg* historyDlg() const { return m_pHistoryDlg; }
    WhaterMarkMenuDlg* watermarkMenu() const { return m_pWaterMarkMenu; }
    DlgWatermarkManage* watermarkManager() const;
    CustomMenu* durationMenu() const { return m_pDurationMenu; }

public slots:
    void onShowHistory();
    void onCheckTaskState(bool = false);
    void onCheckDurationState(bool);
    void onShowDurationMenu();
    void onShowTaskDlg();
    void onShowWhaterMarkMenuDlg();
    void onInitWaterMark();
    void onAMWaterMarkClicked();
    void onWatermarkManageFinished();
    void onPopViewListItemClicked(int index, const QString& name, int = -1);
    void onElideText(QPushButton* button, QString& text);

signals:
    void sigShowChildeDlg(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The visible watermark button and its text for the current choice; render also
    // re-renders the chosen watermark for the engine.
    void applyWatermarkChoice(int index, const QString& name, bool render);
    QWidget* topWindow() const;

    Ui_RecordHistoryTool* ui;
    FfTimeSetting* m_pTimeSetting;
    MainWindowBase* m_pMainWindowBase = nullptr;
    bool m_bShowHistory = false;
    RecordHistoryDlg* m_pHistoryDlg;
    WhaterMarkMenuDlg* m_pWaterMarkMenu = nullptr;
    QPointer<DlgWatermarkManage> m_pWatermarkManage;
    int m_nChooseWhat = 0;
    CustomMenu* m_pDurationMenu;
};
