// The picture of the recorded region in the encoder's format, kept from tick to tick so
// that a tick converts only the parts drawn on screen since the last one, and the frames
// made from it. A region read whole is converted with the pointer effects and the
// watermark drawn in (no copy of the picture); the clean pixels under them are converted
// into the kept picture again only once parts are written into it. Frames made from
// parts get those decorations on a copy, converted only where they are, so the kept
// picture stays clean and a moving pointer costs only the pixels it covers. Those frames
// are not copies of the whole picture either: a few of them are kept, and the one the
// encoder let go of is brought up to date with the parts drawn since it was made. Capture
// thread only.
#pragma once

#include "engine/mediainfo/ffmpegdeleters.h"
#include "engine/recording/framedecorator.h"

#include <QRect>

#include <cstdint>
#include <deque>
#include <vector>

namespace capengine {

class VideoEncoder;

class HeldPicture
{
public:
    HeldPicture(VideoEncoder& encoder, FrameDecorator& decorator, int width, int height);

    // Whether the encoder takes parts at all (the captured size, 4:2:0); if not, frames
    // are converted whole as before and nothing is held.
    bool usable() const;
    // Whether a picture is held for the region at (x, y).
    bool holds(int x, int y) const { return current() && x == m_x && y == m_y; }
    void drop()
    {
        m_shared.reset();
        m_ownCurrent = false;
        m_handedKnown = false;
        m_changesKnown = false;
    }

    // bgrx: the region's clean pixels (stride bytes a row), whose top-left is at (x, y),
    // all of it read: the frame for the encoder, with the decorations of this pointer, is
    // the new held picture. They are drawn into bgrx for the conversion and the clean
    // pixels put back. nullptr on failure.
    AVFrame* wholeFrame(uint8_t* bgrx, int stride, int x, int y, const FrameDecorator::Pointer& pointer,
                        int64_t frameIndex);

    // Only these parts (even edges) of bgrx changed since the held picture; false when no
    // picture could be made to write them into.
    bool updateParts(const uint8_t* bgrx, int stride, const std::vector<QRect>& parts);
    // After updateParts: a frame for the encoder, the held picture with the decorations of
    // this pointer drawn over the clean pixels bgrx, which the held picture shows. nullptr
    // on failure.
    AVFrame* frame(const uint8_t* bgrx, int stride, const FrameDecorator::Pointer& pointer, int64_t frameIndex);
    // After frame() or wholeFrame(): the rectangles in which the frame made may differ from
    // the frame made before it (the parts written since and the decorations of both), for
    // the encoder to skip the rest; nullptr when not known (a picture read whole).
    const std::vector<QRect>* changedSinceLast() const { return m_changesKnown ? &m_changes : nullptr; }

private:
    VideoEncoder& m_encoder;
    FrameDecorator& m_decorator;
    int m_width = 0, m_height = 0;
    int m_x = 0, m_y = 0;
    const AVFrame* current() const { return m_ownCurrent ? m_own.get() : m_shared.get(); }
    // Converts the rectangle r of the region's pixels bgrx into the same place of `into`.
    void convertFrom(const uint8_t* bgrx, int stride, const QRect& r, AVFrame* into) const;

    // The picture is one of two: a frame converted whole, which the encoder may be reading
    // (never written again), or our own, which parts are written into and only copies of
    // which are handed out.
    AVFramePtr m_shared;
    AVFramePtr m_own;
    bool m_ownCurrent = false;
    QRect m_decorated;               // where the shared picture shows decorations
    std::vector<uint8_t> m_box;      // the decorated box's pixels before conversion

    // The own picture's version goes up with each updateParts; the parts each of the last
    // versions wrote are kept, so a frame made from an earlier version needs only those.
    int64_t m_version = 0;
    std::deque<std::vector<QRect>> m_history;   // newest last: the parts of version m_version
    struct Made
    {
        AVFramePtr frame;
        int64_t version = -1;        // of the own picture it shows; -1: none
        QRect decorated;             // where it shows decorations over that picture
    };
    std::vector<Made> m_made;
    // The frame handed out last: its decorations, and the parts written since (known while
    // every frame since the last one read whole came from here).
    QRect m_handedBox;
    std::vector<QRect> m_sinceHanded;
    bool m_handedKnown = false;
    std::vector<QRect> m_changes;    // of the frame handed out last against the one before it
    bool m_changesKnown = false;
    // A kept frame the encoder let go of (or a new one while fewer are kept); nullptr if none.
    Made* reusable();
};

} // namespace capengine
