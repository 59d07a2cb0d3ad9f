// Reading back a recording on which a rectangle was drawn and later undone, for the
// tests of drawing while recording (the engine's canvas and ScreenRecorder's calls).
// The recorded region is (100, 100) 640×320 on screen over a plain ground with one
// square; the rectangle was dragged from (150, 150) to (350, 300) on screen.
#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QString>

#include <cstdlib>

namespace DrawnRecording {

inline bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Empty when the file shows the rectangle in red only between drawnAt and undoneAt
// (seconds of the recording), in place, and the desktop (ground, and the square seen at
// (540, 90) of the frame) everywhere else; else what is wrong. Frames go to folder.
inline QString fault(const QString& file, double drawnAt, double undoneAt, const QString& folder,
                     const QColor& ground, const QColor& square)
{
    auto frameAt = [&](double seconds) {
        const QString png = folder + QString("/frame%1.png").arg(int(seconds * 1000));
        QProcess::execute("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(seconds), "-i", file,
                                     "-frames:v", "1", png});
        return QImage(png);
    };
    const QImage before = frameAt(0.4);
    const QImage during = frameAt((drawnAt + undoneAt) / 2);
    const QImage after = frameAt(undoneAt + 0.6);
    if (before.isNull() || during.isNull() || after.isNull())
        return "a frame could not be decoded";
    if (during.size() != QSize(640, 320))
        return QString("frames of %1x%2").arg(during.width()).arg(during.height());
    const auto at = [](const char* frame, const QPoint& p) {
        return QString("%1 at %2,%3").arg(frame).arg(p.x()).arg(p.y());
    };
    // The rectangle (150,150)-(350,300) on screen is (50,50)-(250,200) in the frame.
    const QPoint edges[] = {{50, 120}, {150, 50}, {250, 120}, {150, 200}};
    for (const QPoint& p : edges) {
        if (!near(during.pixelColor(p), Qt::red, 60))
            return "no drawing " + at("while drawn", p);
        if (!near(before.pixelColor(p), ground, 30))
            return "not the desktop " + at("before drawing", p);
        if (!near(after.pixelColor(p), ground, 30))
            return "not the desktop " + at("after undo", p);
    }
    // Everything else is the desktop as it is.
    const char* names[] = {"before drawing", "while drawn", "after undo"};
    const QImage* frames[] = {&before, &during, &after};
    for (int i = 0; i < 3; ++i) {
        for (const QPoint& p : {QPoint(150, 120), QPoint(10, 10), QPoint(630, 310)}) {
            if (!near(frames[i]->pixelColor(p), ground, 30))
                return "not the ground " + at(names[i], p);
        }
        if (!near(frames[i]->pixelColor(540, 90), square, 40))
            return "not the square " + at(names[i], QPoint(540, 90));
    }
    return QString();
}

} // namespace DrawnRecording
