// The countdown picture on screen: a frameless window above all others, centred on the
// current display, that takes neither focus nor mouse input and is shaped by the
// picture's alpha (so it needs no compositor). GUI thread.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace capengine {

class PictureOverlay : public QWidget
{
public:
    explicit PictureOverlay(const QPixmap& picture);
    ~PictureOverlay() override;

    void setPicture(const QPixmap& picture);
    void showOverlay(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void placeAndShape();

    QPixmap m_picture;
    uint32_t m_registeredId = 0;   // native id while listed as an engine overlay
};

} // namespace capengine
