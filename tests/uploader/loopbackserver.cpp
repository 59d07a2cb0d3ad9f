/*
 * Collects the bytes of each accepted socket until a whole HTTP request is there, takes it apart,
 * appends it to `requests` and only then answers. onConnection() wires a socket to onReadyRead(),
 * which may run several times for one request and keeps what came so far in the map behind
 * pending(). The multipart body is split by parseMultipart(). Everything runs from the event loop
 * of the server's thread, so a test that waits for a request has to keep that loop turning. A
 * separate function hands out a port where connections are refused.
 */
#include "loopbackserver.h"

#include <QHash>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Walks the body from delimiter to delimiter: at the top of the loop `pos` is always at the start
// of one. A missing boundary gives an empty list, and a part cut short ends the walk with the
// parts found before it. The data is taken byte for byte, so an archive with line breaks inside
// comes through unchanged.
QList<RecordedPart> parseMultipart(const QByteArray& contentType, const QByteArray& body)
{
    QList<RecordedPart> parts;
    const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QRegularExpressionMatch m = boundaryRe.match(QString::fromLatin1(contentType));
    if (!m.hasMatch())
        return parts;
    const QByteArray delimiter = "--" + m.captured(1).toLatin1();

    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        pos += 2; // CRLF after the delimiter
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            break;
        const QByteArray headers = body.mid(pos, headersEnd - pos);
        const qsizetype dataStart = headersEnd + 4;
        // The CRLF before a delimiter belongs to the delimiter, not to the data, so it is searched
        // for together with it and left out of the part.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            break;

        RecordedPart part;
        part.data = body.mid(dataStart, next - dataStart);
        const QString disposition = QString::fromUtf8(headers);
        // The character before `name` must be a semicolon or a space, otherwise the end of
        // `filename="..."` would match too.
        const QRegularExpression nameRe(QStringLiteral("[; ]name=\"([^\"]*)\""));
        const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
        part.name = nameRe.match(disposition).captured(1).toUtf8();
        const QRegularExpressionMatch file = fileRe.match(disposition);
        part.hasFileName = file.hasMatch();
        part.fileName = file.captured(1).toUtf8();
        parts.append(part);
        // Skips only the CRLF, which puts `pos` on the next delimiter again.
        pos = next + 2;
    }
    return parts;
}

struct PendingRequest
{
    QByteArray buffer;
};

// One map for all servers of the program, keyed by socket. An entry goes when its request is
// complete or its socket disconnects, so a later socket at the same address starts empty.
QHash<QTcpSocket*, PendingRequest>& pending()
{
    static QHash<QTcpSocket*, PendingRequest> map;
    return map;
}

} // namespace

// The stored names are in lower case, so the one asked for is lowered too. The first of several
// equal headers wins; an absent one reads as empty, which hasHeader() tells apart from an empty
// value.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first == name.toLower())
            return h.second;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first == name.toLower())
            return true;
    }
    return false;
}

QList<QByteArray> RecordedRequest::partNames() const
{
    QList<QByteArray> names;
    for (const RecordedPart& part : parts)
        names << part.name;
    return names;
}

LoopbackServer::LoopbackServer(QTcpServer* server, QObject* parent)
    : QObject(parent)
    , m_server(server ? server : new QTcpServer)
{
    m_server->setParent(this);
    // With a QSslServer this signal comes after the handshake, when the socket can already be read
    // in plain text.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &LoopbackServer::onConnection);
}

bool LoopbackServer::listen()
{
    // No port is given, so the system picks a free one; port() and url() are of use only after
    // this.
    return m_server->listen(QHostAddress::LocalHost);
}

quint16 LoopbackServer::port() const
{
    return m_server->serverPort();
}

QString LoopbackServer::url(const QString& scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2/feedback/post").arg(scheme).arg(port());
}

void LoopbackServer::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, [socket] {
            pending().remove(socket);
            socket->deleteLater();
        });
        // Bytes that came before the connection to readyRead would not be signalled again, so they
        // are read here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void LoopbackServer::onReadyRead(QTcpSocket* socket)
{
    PendingRequest& request = pending()[socket];
    request.buffer += socket->readAll();
    const qsizetype headersEnd = request.buffer.indexOf("\r\n\r\n");
    if (headersEnd < 0)
        return;

    RecordedRequest recorded;
    const QList<QByteArray> lines = request.buffer.left(headersEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    recorded.method = first.value(0);
    recorded.path = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        recorded.headers.append({name, value});
        if (name == "content-length")
            length = value.toLongLong();
    }
    // Counts the 4 bytes of the blank line: with headers ending at 200 and a length of 50, 254
    // bytes are needed. Until then nothing is recorded, and the next call parses the headers
    // afresh.
    if (request.buffer.size() < headersEnd + 4 + length)
        return; // the body is still coming
    recorded.body = request.buffer.mid(headersEnd + 4, length);
    recorded.parts = parseMultipart(recorded.header("content-type"), recorded.body);
    requests.append(recorded);
    // `request` refers into the map and is dead after this line; `recorded` has its own copies.
    pending().remove(socket);

    if (m_trickle) {
        // Without a Content-Length the body lasts until the connection closes, so the client goes
        // on waiting for more.
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Test\r\nConnection: close\r\n\r\n");
        // A child of the socket, so the dripping ends when the socket is deleted.
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write("ok"); });
        drip->start(1000);
        return;
    }
    socket->write("HTTP/1.1 " + QByteArray::number(m_status)
                  + " Test\r\nContent-Length: 2\r\nConnection: close\r\nLocation: http://127.0.0.1:1/\r\n\r\nok");
    // Closes only after the written answer has gone out.
    socket->disconnectFromHost();
}

quint16 unusedLoopbackPort()
{
    // Bound and never listening, for as long as the test program runs: a connection is
    // refused, and no other program (tests run side by side) can be given the port and
    // answer. A port only found free and closed again could be.
    static const quint16 port = [] {
        // The descriptor is deliberately kept open, and close-on-exec keeps it out of the programs
        // the tests start.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Binding to port 0 lets the system choose, and getsockname() reads back its choice. The
        // result is 0 when a step fails.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return quint16(0);
        return quint16(ntohs(address.sin_port));
    }();
    return port;
}
