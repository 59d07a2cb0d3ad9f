// A row of buttons, one per sharing site the product names a page for; a click opens
// that page in the web browser and closes the dialog. No file is passed. Main thread
// only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QList>

class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

class Ui_DlgRecordShare {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QLabel* lblHint = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* btnYoutube = nullptr;
    QToolButton* btnFacebookR = nullptr;
    QToolButton* btnTwitter = nullptr;
    QToolButton* btnGooglePlus = nullptr;
    QToolButton* btnVimo = nullptr;
    QToolButton* btnIns = nullptr;
    QToolButton* btnFlickr = nullptr;
    QToolButton* btnQQ = nullptr;
    QToolButton* btnWechat = nullptr;
    QToolButton* btnPanbaidu = nullptr;
    QToolButton* btnDouyin = nullptr;
    QToolButton* btnWeibo = nullptr;
    QToolButton* btnWeiyun = nullptr;
    QToolButton* btnWeishi = nullptr;
    QToolButton* btnKuaishou = nullptr;
    QToolButton* btnDingtalk = nullptr;
    QToolButton* btnWorkwechat = nullptr;

    // The 17 buttons in form order.
    QList<QToolButton*> shareButtons() const;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgRecordShare : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgRecordShare(QWidget* parent = nullptr);
    ~DlgRecordShare() override;

    // The product parameter that holds a button's page address ("" for another widget).
    static QString shareKey(const QToolButton* button);
    // The page the product names for a share key, blank when it names none.
    static QString shareAddress(const QString& key);
    // Whether any share button would show: without one, Share is not offered.
    static bool hasShareAddress();

    Ui_DlgRecordShare* form() const { return ui; }

public slots:
    // The slot of every share button.
    void openShare();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_DlgRecordShare* ui;
};
