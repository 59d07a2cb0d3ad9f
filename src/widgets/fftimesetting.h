// The recording timer panel: whether a recording stops by itself after a set
// length, what the computer does then, and whether that holds for every
// recording. Loads the timer settings on every show and stores them on every
// hide. Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QTimeEdit;
class QVBoxLayout;
class OvComboboxViewItemDelegate;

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

class FfTimeSetting : public QWidget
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

    QColor colorHover() const { return m_colorHover; }
    void setColorHover(const QColor& c) { m_colorHover = c; }
    QColor colorNormal() const { return m_colorNormal; }
    void setColorNormal(const QColor& c) { m_colorNormal = c; }
    QColor colorBacHover() const { return m_colorBacHover; }
    void setColorBacHover(const QColor& c) { m_colorBacHover = c; }
    QColor colorBacNormal() const { return m_colorBacNormal; }
    void setColorBacNormal(const QColor& c) { m_colorBacNormal = c; }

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
    QColor m_colorHover;
    QColor m_colorNormal;
    QColor m_colorBacHover;
    QColor m_colorBacNormal;
};
