// Framing of the task daemon connection: a 4-byte big-endian length N (1..1 MiB), then N bytes
// of one compact UTF-8 JSON object. Both ends of the local socket use it. One codec per
// connection, used by the thread that owns that connection.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class TaskFrameCodec
{
public:
    // Far above any real message (a task is a few hundred bytes); keeps a corrupt length from
    // making a peer buffer gigabytes.
    static constexpr quint32 kMaxFrameBytes = 1024 * 1024;
    static constexpr int kHeaderBytes = 4;

    enum class Result {
        NeedMore, // no complete frame buffered yet
        Frame,    // one message taken out of the buffer
        Bad       // a broken frame: the caller logs the error and closes the connection
    };

    // The frame for one message; an empty array when the message would exceed kMaxFrameBytes.
    static QByteArray encode(const QJsonObject& message);

    // Appends bytes read from the connection.
    void append(const QByteArray& bytes);

    // Takes the next complete message out of the buffer. On Bad, error says why and the buffer
    // is dropped: nothing after a broken frame can be trusted.
    Result next(QJsonObject* message, QString* error = nullptr);

    void clear();
    qsizetype bufferedBytes() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};
