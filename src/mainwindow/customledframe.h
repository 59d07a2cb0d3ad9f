// An audio level meter: 56 vertical bars, each filled with a vertical gradient whose
// colours and stops come from the skin, each as high as one level sample of the block a
// caller hands it. Nothing feeds it yet; a sound-level display can. Main thread only
// (the freeze flag is shared by every meter).
#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QRect>
#include <QString>

class MainWindow;

class CustomLEDFrame : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString rectColor READ rectColor WRITE setRectColor)
    Q_PROPERTY(QString colorGradient READ colorGradient WRITE setColorGradient)
    Q_PROPERTY(QString volumeSpacing READ volumeSpacing WRITE setVolumeSpacing)
    Q_PROPERTY(QString volumeWidth READ volumeWidth WRITE setVolumeWidth)

public:
    explicit CustomLEDFrame(QWidget* parent = nullptr);
    ~CustomLEDFrame() override;

    // count samples at block: bar i shows sample 2 i (every second value), and stays
    // empty when the block ends before it. The block is only read.
    void setVolume(int count, float* block);
    // Let the meters follow their samples again / freeze them: later blocks change
    // nothing, and the next repaint of any meter draws no bars and lifts the freeze.
    void startRecord();
    void finishRecord();
    // Centres the meter on the window, and shows it.
    void setMainWindow(MainWindow* window);

    // Colours appended from a comma-separated list; the getter gives the last one.
    QString rectColor() const;
    void setRectColor(const QString& colors);
    // Stop positions (0 to 1) appended from a comma-separated list; the last one, or "1".
    QString colorGradient() const;
    void setColorGradient(const QString& stops);
    QString volumeSpacing() const { return QString::number(m_nVolumeSpacing); }
    void setVolumeSpacing(const QString& spacing);
    QString volumeWidth() const { return QString::number(m_nVolumeWidth); }
    void setVolumeWidth(const QString& width);

    QList<QRect> bars() const { return m_lstRects; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void relayout();

    MainWindow* m_pMainWindow = nullptr;
    QList<QColor> m_lstRectColor;
    QList<float> m_lstColorGradient;
    int m_nVolumeSpacing = 2;
    int m_nVolumeWidth = 4;
    QList<QRect> m_lstRects;
};
