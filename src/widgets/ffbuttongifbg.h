// The round record button: a still picture that turns into an animated one
// while the mouse is over the round part; a release on it emits clicked().
// Pictures come from the skin. Main thread only.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QMovie;

class FfButtonGifBg : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString gifBg READ gifBg WRITE setGifBg)
    Q_PROPERTY(QString normalIcon READ normalIcon WRITE setNormalIcon)
    Q_PROPERTY(int radius READ radius WRITE setRadius)

public:
    explicit FfButtonGifBg(QWidget* parent = nullptr);
    ~FfButtonGifBg() override;

    QString gifBg() const { return m_gifBg; }
    void setGifBg(const QString& path);
    QString normalIcon() const { return m_normalIcon; }
    void setNormalIcon(const QString& path);
    int radius() const { return m_radius; }
    void setRadius(int radius) { m_radius = radius; }

    bool isHovered() const { return m_hover; }
    QLabel* label() const { return m_label; }
    QMovie* movie() const { return m_movie; }

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void centreLabel();
    void showStill();

    QString m_gifBg;
    QLabel* m_label;
    QMovie* m_movie;
    QString m_normalIcon;
    bool m_hover = false;
    int m_radius = 0;
};
