/*
 * Turns JSON messages into length-prefixed frames and recovers them from a byte stream that may
 * split or join them anywhere. Received bytes go in through append(); next() is then called
 * repeatedly until it stops returning Frame, because one read may carry several messages. An
 * incomplete frame stays buffered, while a broken one empties the buffer.
 */
#include "scheduler/taskframecodec.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

QByteArray TaskFrameCodec::encode(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (body.isEmpty() || quint64(body.size()) > kMaxFrameBytes)
        return QByteArray();

    // The header bytes start uninitialized because the next line overwrites all four; a 2-byte
    // body "{}" gives 00 00 00 02 and a frame of 6 bytes.
    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

void TaskFrameCodec::append(const QByteArray& bytes)
{
    m_buffer.append(bytes);
}

TaskFrameCodec::Result TaskFrameCodec::next(QJsonObject* message, QString* error)
{
    auto fail = [&](const QString& why) {
        m_buffer.clear();
        if (error)
            *error = why;
        return Result::Bad;
    };

    if (m_buffer.size() < kHeaderBytes)
        return Result::NeedMore;

    // The length is checked before its body arrives, so an absurd header is refused at once.
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length == 0)
        return fail(QStringLiteral("empty frame"));
    if (length > kMaxFrameBytes)
        return fail(QStringLiteral("frame of %1 bytes exceeds the limit of %2")
                        .arg(length).arg(kMaxFrameBytes));
    // Nothing is consumed until the whole frame is there: with a length of 5, eight buffered bytes
    // wait and nine are enough.
    if (quint64(m_buffer.size()) < quint64(kHeaderBytes) + length)
        return Result::NeedMore;

    QJsonParseError parseError;
    const QJsonDocument doc =
        QJsonDocument::fromJson(m_buffer.mid(kHeaderBytes, qsizetype(length)), &parseError);
    // The frame leaves the buffer before its content is judged, so after a good one the next
    // header stands at the front.
    m_buffer.remove(0, kHeaderBytes + qsizetype(length));
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("invalid JSON: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        return fail(QStringLiteral("frame is not a JSON object"));

    if (message)
        *message = doc.object();
    return Result::Frame;
}

void TaskFrameCodec::clear()
{
    m_buffer.clear();
}
