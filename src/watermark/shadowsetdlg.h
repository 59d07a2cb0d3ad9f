// The shadow popup of the watermark manager: switches a watermark's drop shadow
// on or off and sets its offsets, blur and colour, editing the caller's
// ShadowParam in place and announcing each real change. Main thread only.
#pragma once

#include <QDialog>

class PicClrFrm;
class QCheckBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QImage;
class QLabel;
class QSpinBox;
class QVBoxLayout;
struct ShadowParam;

class Ui_ShadowSetDlg {
public:
    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frmBg = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCheckBox* checkBoxShadow = nullptr;
    QFrame* frmShadow = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label_4 = nullptr;
    QSpinBox* spinX = nullptr;
    QLabel* label_5 = nullptr;
    QSpinBox* spinY = nullptr;
    QLabel* label_2 = nullptr;
    QSpinBox* spinVague = nullptr;
    QLabel* label_3 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    PicClrFrm* frmColor = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class ShadowSetDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ShadowSetDlg(QWidget* parent = nullptr);
    ~ShadowSetDlg() override;

    // Shows the shadow; the picture bounds the offsets. Both stay the caller's
    // and must outlive the popup's use. Emits nothing.
    void setShadowParam(ShadowParam* shadow, QImage* picture);
    Ui_ShadowSetDlg* form() const { return ui; }

public slots:
    void onOffsetChagned();
    void onVagueChagned();
    void onSelColor(QColor color);
    void onApplyShadow(int state);

signals:
    void sigImgChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui_ShadowSetDlg* ui;
    QImage* m_pImage = nullptr;
    ShadowParam* m_pShadow = nullptr;
};
