// The on/off switch of the user interface: a track picture with "ON"/"OFF"
// painted on it and a knob that slides between the two ends. Pictures and
// text colours come from the skin. Main thread only.
#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QString>

class QPropertyAnimation;
class QToolButton;
class QHBoxLayout;

class Ui_FfSwitchButton {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* btnSwitch = nullptr;

    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

class FfSwitchButton : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString onType READ onTypePath WRITE setOnTypePath)
    Q_PROPERTY(QString offType READ offTypePath WRITE setOffTypePath)
    Q_PROPERTY(QColor panColor READ panColor WRITE setPanColor)
    Q_PROPERTY(QColor panColorOff READ panColorOff WRITE setPanColorOff)
    Q_PROPERTY(QColor disablePanColor READ disablePanColor WRITE setDisablePanColor)

public:
    explicit FfSwitchButton(QWidget* parent = nullptr);
    ~FfSwitchButton() override;

    // Sets the state from code: animates the knob like a click and emits
    // clicked(on). A knob still moving is stopped first, so the switch always
    // ends in the state it reports.
    void setBtnChecked(bool on);
    // Turns the switch off without emitting anything.
    void setBtnOnlyOff();
    bool isChecked() const { return m_checked; }
    // The toggle; does nothing while the knob is moving.
    void checkBtn();

    // Load the "on" / "off" track pictures from the path properties.
    void onType();
    void offType();
    void onSkinChange();
    void setIcon(const QList<QString>& files, QIcon::State state);

    QString onTypePath() const { return m_onType; }
    void setOnTypePath(const QString& path);
    QString offTypePath() const { return m_offType; }
    void setOffTypePath(const QString& path);
    QColor panColor() const { return m_panColor; }
    void setPanColor(const QColor& color);
    QColor panColorOff() const { return m_panColorOff; }
    void setPanColorOff(const QColor& color);
    QColor disablePanColor() const { return m_disablePanColor; }
    void setDisablePanColor(const QColor& color);

    QToolButton* knob() const { return ui->btnSwitch; }
    // What the switch turns on and off, as accessibility tools read it for the switch
    // and for its knob (the part a click toggles); the words shown beside it.
    void setSwitchName(const QString& name);
    QPropertyAnimation* animation() const { return m_animation; }

signals:
    void clicked(bool on);

public slots:
    void onMouseClikced();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QPoint offPos() const;
    QPoint onPos() const;
    QPixmap loadTrack(const QString& path, QIcon::State state);
    void placeKnob();

    Ui_FfSwitchButton* ui;
    bool m_checked = false;
    QPropertyAnimation* m_animation = nullptr;
    QString m_onType;
    QString m_offType;
    QPixmap m_onPixmap;
    QPixmap m_offPixmap;
    QIcon m_icon;
    QColor m_panColor;
    QColor m_panColorOff;
    QColor m_disablePanColor;
};
