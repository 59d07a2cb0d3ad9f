// A one-thread HTTP endpoint on 127.0.0.1 for the upload tests: records each
// request with its multipart parts and answers with a chosen status. Give it
// a QSslServer to serve HTTPS. Runs on the thread that created it; the client
// under test must run on another thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

struct RecordedPart
{
    QByteArray name;
    QByteArray fileName;
    bool hasFileName = false;
    QByteArray data;
};

struct RecordedRequest
{
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;
    QList<RecordedPart> parts;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> partNames() const;
};

class LoopbackServer : public QObject
{
    Q_OBJECT

public:
    // Takes server (a QTcpServer or QSslServer); null makes a plain one.
    explicit LoopbackServer(QTcpServer* server = nullptr, QObject* parent = nullptr);

    bool listen();
    quint16 port() const;
    QString url(const QString& scheme = QStringLiteral("http")) const;
    void setStatus(int status) { m_status = status; }
    // The answer's headers, then its body 2 bytes a second, never ending.
    void setTrickle(bool trickle) { m_trickle = trickle; }

    QList<RecordedRequest> requests;

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server;
    int m_status = 200;
    bool m_trickle = false;
};

// A port on 127.0.0.1 that nothing listens on, held bound for the program's run.
quint16 unusedLoopbackPort();
