#include "engine/recording/heldpicture.h"

#include "engine/recording/videoencoder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstring>

namespace capengine {

namespace {

// Frames made from parts kept for reuse, and the versions of parts remembered for them:
// the encoder holds the previous frame and the one it encodes, and the queue to it rarely
// more; beyond these a frame is a copy of the whole picture as before.
constexpr size_t kMadeFrames = 3;
constexpr size_t kVersionsKept = 8;

// The top-left pixel of r in BGRX pixels of stride bytes a row.
template <typename Byte>
Byte* cornerOf(Byte* bgrx, int stride, const QRect& r)
{
    return bgrx + size_t(r.y()) * stride + size_t(r.x()) * 4;
}

} // namespace

HeldPicture::HeldPicture(VideoEncoder& encoder, FrameDecorator& decorator, int width, int height)
    : m_encoder(encoder), m_decorator(decorator), m_width(width), m_height(height)
{
}

bool HeldPicture::usable() const
{
    return m_encoder.convertsParts();
}

AVFrame* HeldPicture::wholeFrame(uint8_t* bgrx, int stride, int x, int y, const FrameDecorator::Pointer& pointer,
                                 int64_t frameIndex)
{
    m_ownCurrent = false;
    m_x = x;
    m_y = y;
    const QRect box = m_decorator.area(pointer, m_width, m_height, x, y);
    uint8_t* corner = cornerOf(bgrx, stride, box);
    const int boxStride = box.width() * 4;
    if (!box.isEmpty()) {
        m_box.resize(size_t(boxStride) * box.height());
        av_image_copy_plane(m_box.data(), boxStride, corner, stride, boxStride, box.height());
        m_decorator.decorate(corner, box, stride, x, y, pointer, frameIndex);
    }
    m_shared.reset(m_encoder.convert(bgrx, stride));
    if (!box.isEmpty())
        av_image_copy_plane(corner, stride, m_box.data(), boxStride, boxStride, box.height());
    m_decorated = box;
    m_changesKnown = false;
    m_handedKnown = m_shared != nullptr;
    m_handedBox = box;
    m_sinceHanded.clear();
    return m_shared ? av_frame_clone(m_shared.get()) : nullptr;
}

bool HeldPicture::updateParts(const uint8_t* bgrx, int stride, const std::vector<QRect>& parts)
{
    if (!m_ownCurrent) {
        // The picture read whole becomes our own, clean where it was decorated.
        if (!m_own)
            m_own.reset(m_encoder.newPicture());
        if (!m_own || !m_shared || av_frame_copy(m_own.get(), m_shared.get()) < 0)
            return false;
        if (!m_decorated.isEmpty())
            convertFrom(bgrx, stride, m_decorated, m_own.get());
        m_shared.reset();
        m_decorated = {};
        m_ownCurrent = true;
        // A new picture: no frame made so far shows any of it.
        m_history.clear();
        for (Made& made : m_made)
            made.version = -1;
    }
    for (const QRect& part : parts)
        convertFrom(bgrx, stride, part, m_own.get());
    m_sinceHanded.insert(m_sinceHanded.end(), parts.begin(), parts.end());
    ++m_version;
    m_history.push_back(parts);
    if (m_history.size() > kVersionsKept)
        m_history.pop_front();
    return true;
}

void HeldPicture::convertFrom(const uint8_t* bgrx, int stride, const QRect& r, AVFrame* into) const
{
    m_encoder.convertPart(cornerOf(bgrx, stride, r), stride, r, into);
}

HeldPicture::Made* HeldPicture::reusable()
{
    // Of the frames the encoder let go of, the newest needs the fewest parts.
    Made* best = nullptr;
    for (Made& made : m_made)
        if (av_frame_is_writable(made.frame.get()) && (!best || made.version > best->version))
            best = &made;
    if (!best && m_made.size() < kMadeFrames) {
        AVFramePtr frame(m_encoder.newPicture());
        if (!frame)
            return nullptr;
        m_made.push_back(Made{std::move(frame), -1, {}});
        best = &m_made.back();
    }
    return best;
}

AVFrame* HeldPicture::frame(const uint8_t* bgrx, int stride, const FrameDecorator::Pointer& pointer,
                            int64_t frameIndex)
{
    const QRect box = m_decorator.area(pointer, m_width, m_height, m_x, m_y);
    AVFrame* frame = nullptr;
    if (Made* made = reusable()) {
        AVFrame* reused = made->frame.get();
        const auto behind = m_version - made->version;
        if (made->version >= 0 && behind <= int64_t(m_history.size())) {
            // bgrx shows every part as it is now: the parts of the versions since, and the
            // old decorations, converted from it bring the frame up to date.
            for (auto v = m_history.end() - behind; v != m_history.end(); ++v)
                for (const QRect& part : *v)
                    convertFrom(bgrx, stride, part, reused);
            if (!made->decorated.isEmpty())
                convertFrom(bgrx, stride, made->decorated, reused);
        } else if (av_frame_copy(reused, current()) < 0) {
            made->version = -1;
            return nullptr;
        }
        made->version = m_version;
        made->decorated = box;
        frame = av_frame_clone(reused);
    } else {
        frame = m_encoder.copy(current());
    }
    if (frame) {
        m_changesKnown = m_handedKnown;
        m_changes.swap(m_sinceHanded);
        m_sinceHanded.clear();
        if (!box.isEmpty())
            m_changes.push_back(box);
        if (!m_handedBox.isEmpty())
            m_changes.push_back(m_handedBox);
        m_handedBox = box;
        m_handedKnown = true;
    }
    if (!frame || box.isEmpty())
        return frame;
    // The clean pixels under the box, decorated on the side and converted into the frame.
    const int boxStride = box.width() * 4;
    m_box.resize(size_t(boxStride) * box.height());
    av_image_copy_plane(m_box.data(), boxStride, cornerOf(bgrx, stride, box), stride,
                        boxStride, box.height());
    m_decorator.decorate(m_box.data(), box, boxStride, m_x, m_y, pointer, frameIndex);
    m_encoder.convertPart(m_box.data(), boxStride, box, frame);
    return frame;
}

} // namespace capengine
