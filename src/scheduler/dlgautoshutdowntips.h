// The 30-second countdown shown before the action chosen for the end of a recording
// (shut down, sleep, exit): accepted when the count runs out, rejected by Cancel,
// Escape or closing it. The global hotkeys are suspended while it is open and given
// back however it ends. Main thread only.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

class Ui_DlgAutoShutdownTips {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmContent = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmTopCount = nullptr;
    QLabel* lblCountTips = nullptr;
    QFrame* frmTopShutdownTips = nullptr;
    QLabel* lblShutdownTip = nullptr;
    QFrame* frmTopCancel = nullptr;
    QPushButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgAutoShutdownTips : public QDialog
{
    Q_OBJECT

public:
    DlgAutoShutdownTips(const QString& text, QWidget* parent = nullptr);
    ~DlgAutoShutdownTips() override;

    Ui_DlgAutoShutdownTips* form() const { return ui; }

    // Tests only: the length of one count step in ms (0 restores one second).
    static void setTickIntervalForTest(int ms);

    void done(int result) override;

private slots:
    void updateTips();
    void onReject();

private:
    void giveHotkeysBack();

    Ui_DlgAutoShutdownTips* ui;
    QTimer* m_pTimer;
    int m_nCount = 30;
    bool m_bHotkeysGivenBack = false;
};
