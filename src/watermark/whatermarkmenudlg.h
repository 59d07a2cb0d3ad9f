// The tool bar's watermark drop-down: the single-choice list of watermarks and the
// "Manage" button. It hides itself when it loses activation. Main thread only.
#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class WMCustomListWidget;

class Ui_WhaterMarkMenuDlg {
public:
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frmBg = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    WMCustomListWidget* listWidget = nullptr;
    QFrame* frmBtns = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmAMWaterMark = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* btnAMWaterMark = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class WhaterMarkMenuDlg : public QDialog
{
    Q_OBJECT

public:
    explicit WhaterMarkMenuDlg(QWidget* parent = nullptr);
    ~WhaterMarkMenuDlg() override;

    void onLoadData(int currentIndex);
    Ui_WhaterMarkMenuDlg* form() const { return ui; }

public slots:
    void onBtnAMWaterMarkClicked();

signals:
    void sigBtnAMWaterMarkClicked();
    void sigPopViewListItemClicked(int index, const QString& name, int previousIndex);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sizes the list to show its rows whole, up to a few before it scrolls.
    void fitToRows();

    Ui_WhaterMarkMenuDlg* ui;
};
