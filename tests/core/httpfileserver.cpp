/*
 * Collects the bytes of each connection until a whole request is there, records it, sends one
 * answer and closes the connection. onConnection() wires up the sockets, onReadyRead() assembles
 * requests in m_buffers, answer() chooses between redirect, 404, 416, 206 and 200, and
 * sendSlowly() spreads a body over timer ticks. It is all driven by the event loop of the owning
 * thread, so that thread has to keep processing events while a blocking client waits elsewhere.
 * The settings are read as an answer goes out, so they belong before the request they are meant
 * for.
 */
#include "httpfileserver.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

HttpFileServer::HttpFileServer(QTcpServer* server, QObject* parent)
    : QObject(parent), m_server(server ? server : new QTcpServer)
{
    // A server passed in by the caller is owned from here on and is deleted with this object.
    m_server->setParent(this);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &HttpFileServer::onConnection);
}

HttpFileServer::~HttpFileServer()
{
    // Connections still open (a client that gave up during a slow answer) go first,
    // while the buffers their handlers touch still exist.
    const QList<QTcpSocket*> sockets = findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket* socket : sockets) {
        // The handlers are cut off first: destroying an open socket can emit disconnected, and the
        // handler would then call deleteLater() on an object already being destroyed.
        socket->disconnect(this);
        socket->disconnect(socket);
        delete socket;
    }
}

bool HttpFileServer::listen()
{
    // No port is given, so the system picks a free one; url() is therefore only useful after this
    // has succeeded.
    return m_server->listen(QHostAddress::LocalHost);
}

QString HttpFileServer::url(const QString& path, const QString& scheme) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_server->serverPort()).arg(path);
}

void HttpFileServer::onConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The new parent is what lets the destructor find the socket among its direct children.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // The socket is still emitting its signal here, so it must not be deleted on the spot.
            socket->deleteLater();
        });
        // Bytes that came in before readyRead was connected would raise no signal of their own.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void HttpFileServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Headers may arrive in pieces; until the blank line is there, the bytes wait in m_buffers for
    // the next call.
    const qsizetype headersEnd = buffer.indexOf("\r\n\r\n");
    if (headersEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headersEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
        const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
        if (name == "range")
            request.range = value;
        else if (name == "content-length")
            length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with headersEnd 120 and a 7-byte body, 131 bytes are
    // needed. Without a Content-Length, length is 0 and the headers alone complete the request.
    if (buffer.size() < headersEnd + 4 + length)
        return;   // the body is still coming
    request.body = buffer.mid(headersEnd + 4, length);
    // buffer refers into m_buffers and dangles after this line, so the body has to be copied out
    // before it.
    m_buffers.remove(socket);
    requests.append(request);
    answer(socket, request);
}

void HttpFileServer::answer(QTcpSocket* socket, const Request& request)
{
    // Writes the status line and headers but only hands the body back, so that the caller can send
    // it at once or in blocks.
    const auto respond = [this, socket](const QByteArray& status, const QByteArray& headers, const QByteArray& body) {
        const QByteArray length = m_announceLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                                                   : QByteArray();
        socket->write("HTTP/1.1 " + status + "\r\n" + length + "Connection: close\r\n" + headers + "\r\n");
        return body;
    };
    if (m_redirects.contains(request.path)) {
        socket->write(respond("302 Found", "Location: " + m_redirects.value(request.path) + "\r\n", ""));
        // Bytes still waiting to be written go out before the connection closes.
        socket->disconnectFromHost();
        return;
    }
    if (!m_files.contains(request.path)) {
        socket->write(respond("404 Not Found", "", "missing"));
        socket->disconnectFromHost();
        return;
    }
    const QByteArray file = m_files.value(request.path);
    QByteArray body;
    if (request.range.startsWith("bytes=")) {
        // "bytes=1000-" gives 1000; an end after the dash is ignored, and the answer runs to the
        // end of the file.
        const qint64 from = request.range.mid(6).split('-').value(0).toLongLong();
        // A range starting exactly at the file's size has no byte left to send and is refused as
        // well.
        if (m_refuseRanges || from >= file.size()) {
            socket->write(respond("416 Range Not Satisfiable",
                                  "Content-Range: bytes */" + QByteArray::number(file.size()) + "\r\n", ""));
            socket->disconnectFromHost();
            return;
        }
        // The last position is inclusive: from 1000 in a file of 1048576 bytes gives "bytes
        // 1000-1048575/1048576".
        body = respond("206 Partial Content",
                       "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(file.size() - 1)
                           + "/" + QByteArray::number(file.size()) + "\r\n",
                       file.mid(from));
    } else {
        body = respond("200 OK", "", file);
    }
    if (m_blockBytes > 0) {
        sendSlowly(socket, body);
        return;
    }
    socket->write(body);
    socket->disconnectFromHost();
}

void HttpFileServer::sendSlowly(QTcpSocket* socket, QByteArray rest)
{
    // The socket may be deleted between two blocks; the guarded pointer then turns null and the
    // chain of timers ends.
    QPointer<QTcpSocket> alive(socket);
    if (!alive || socket->state() != QAbstractSocket::ConnectedState)
        return;   // the client gave up
    // 1000 bytes in blocks of 2, one a second, take 500 writes, the last after about 499 seconds.
    socket->write(rest.left(m_blockBytes));
    rest.remove(0, m_blockBytes);
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(m_intervalMs, this, [this, alive, rest] {
        if (alive)
            sendSlowly(alive, rest);
    });
}
