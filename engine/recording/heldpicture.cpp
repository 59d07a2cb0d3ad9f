#include "engine/recording/heldpicture.h"

#include "engine/recording/videoencoder.h"

#include <cstring>

namespace capengine {

HeldPicture::HeldPicture(VideoEncoder& encoder, FrameDecorator& decorator, int width, int height)
    : m_encoder(encoder), m_decorator(decorator), m_width(width), m_height(height)
{
}

bool HeldPicture::usable() const
{
    return m_encoder.convertsParts();
}

bool HeldPicture::updateAll(const uint8_t* bgrx, int stride, int x, int y)
{
    m_shared.reset(m_encoder.convert(bgrx, stride));
    m_ownCurrent = false;
    m_x = x;
    m_y = y;
    return m_shared != nullptr;
}

bool HeldPicture::updateParts(const uint8_t* bgrx, int stride, const std::vector<QRect>& parts)
{
    if (parts.empty())
        return true;
    if (!m_ownCurrent) {
        if (!m_own)
            m_own.reset(m_encoder.newPicture());
        if (!m_own || !m_shared || av_frame_copy(m_own.get(), m_shared.get()) < 0)
            return false;
        m_shared.reset();
        m_ownCurrent = true;
    }
    for (const QRect& part : parts)
        m_encoder.convertPart(bgrx + size_t(part.y()) * stride + size_t(part.x()) * 4, stride, part,
                              m_own.get());
    return true;
}

AVFrame* HeldPicture::frame(const uint8_t* bgrx, int stride, const FrameDecorator::Pointer& pointer,
                            int64_t frameIndex)
{
    const QRect box = m_decorator.area(pointer, m_width, m_height, m_x, m_y);
    if (box.isEmpty() && !m_ownCurrent)
        return av_frame_clone(m_shared.get());
    AVFrame* frame = m_encoder.copy(current());
    if (!frame || box.isEmpty())
        return frame;
    // The clean pixels under the box, decorated on the side and converted into the copy.
    const int boxStride = box.width() * 4;
    m_box.resize(size_t(boxStride) * box.height());
    for (int row = 0; row < box.height(); ++row)
        std::memcpy(m_box.data() + size_t(row) * boxStride,
                    bgrx + size_t(box.y() + row) * stride + size_t(box.x()) * 4, size_t(boxStride));
    m_decorator.decorate(m_box.data(), box, boxStride, m_x, m_y, pointer, frameIndex);
    m_encoder.convertPart(m_box.data(), boxStride, box, frame);
    return frame;
}

} // namespace capengine
