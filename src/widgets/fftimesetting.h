// The recording timer panel: whether a recording stops by itself after a set
// length, what the computer does then, and whether that holds for every
// recording. Loads the timer settings on every show and stores them on every
// hide. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

#include "widgets/ovcomboboxviewitemdelegate.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QTimeEdit;
class QVBoxLayout;

class Ui_FfTimeSetting {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frmRecordLenth = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCheckBox* cbRecordLenth = nullptr;
    QTimeEdit* timeEdit = nullptr;
    QFrame* frmStopEvent = nullptr;
    QHBoxLayout* horizontalLayout_35 = nullptr;
    QLabel* lblCompleted = nullptr;
    QComboBox* cbStopEvent = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QRadioButton* rbtOnce = nullptr;
    QRadioButton* rbtAlways = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

class FfTimeSetting : public QWidget, public PopupRowColours
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorHover READ colorHover WRITE setColorHover)
    Q_PROPERTY(QColor ColorNormal READ colorNormal WRITE setColorNormal)
    Q_PROPERTY(QColor ColorBacHover READ colorBacHover WRITE setColorBacHover)
    Q_PROPERTY(QColor ColorBacNormal READ colorBacNormal WRITE setColorBacNormal)

public:
    explicit FfTimeSetting(QWidget* parent = nullptr);
    ~FfTimeSetting() override;

    void updateComboBox();
    void changeLang();

    const Ui_FfTimeSetting* form() const { return ui; }
    OvComboboxViewItemDelegate* delegate() const { return m_delegate; }

signals:
    void statusChanged(bool changed = false);

public slots:
    void enableTimeDuration(bool on);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void setRowsEnabled(bool on);

    Ui_FfTimeSetting* ui;
    OvComboboxViewItemDelegate* m_delegate = nullptr;
};
