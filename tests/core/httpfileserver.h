// A small HTTP file server on 127.0.0.1 for the download tests: serves byte arrays by
// path, answers "Range: bytes=N-" with 206 (or 416 in that mode), can send slowly in
// small blocks or without announcing its length, and records what each request asked for. Give it a QSslServer to serve
// HTTPS. Runs on the thread that created it; the client under test runs on another.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

class HttpFileServer : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray range;   // the Range header, "" without one
        QByteArray body;
    };

    explicit HttpFileServer(QTcpServer* server = nullptr, QObject* parent = nullptr);
    ~HttpFileServer() override;

    bool listen();
    QString url(const QString& path, const QString& scheme = QStringLiteral("http")) const;
    void setFile(const QByteArray& path, const QByteArray& contents) { m_files.insert(path, contents); }
    // path answers 302 with a Location of `to` (a path on this server).
    void setRedirect(const QByteArray& path, const QByteArray& to) { m_redirects.insert(path, to); }
    // Every range request is answered 416.
    void setRefuseRanges(bool refuse) { m_refuseRanges = refuse; }
    // Without it, answers carry no Content-Length: the body ends when the connection does.
    void setAnnounceLength(bool announce) { m_announceLength = announce; }
    // Bodies go out in blocks of this many bytes, one every intervalMs; 0 sends at once.
    void setSlow(int blockBytes, int intervalMs)
    {
        m_blockBytes = blockBytes;
        m_intervalMs = intervalMs;
    }

    QList<Request> requests;

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    void sendSlowly(QTcpSocket* socket, QByteArray rest);

    QTcpServer* m_server;
    QHash<QByteArray, QByteArray> m_files;
    QHash<QByteArray, QByteArray> m_redirects;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    bool m_refuseRanges = false;
    bool m_announceLength = true;
    int m_blockBytes = 0;
    int m_intervalMs = 0;
};
