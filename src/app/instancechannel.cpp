#include "app/instancechannel.h"

#include "logging/ovlog.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr char kModule[] = "MAIN";
// The whole request; anything else on the socket is ignored.
constexpr char kShowRequest[] = "show\n";
constexpr int kRequestSize = int(sizeof kShowRequest) - 1;
// How long a connection may take to say what it wants.
constexpr int kReadWaitMs = 2000;

// Whether the peer runs as this user (the folder's permissions already keep
// others out; a socket path handed elsewhere must not let them in either).
bool peerIsThisUser(const QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

QString InstanceChannel::socketPath(const QString& guardKey)
{
    // Qt makes sure the runtime folder is the user's own and closed to others
    // (it creates one so when XDG_RUNTIME_DIR is not set).
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QLatin1Char('/') + QString(guardKey).replace(QLatin1Char('/'), QLatin1Char('_'))
           + QStringLiteral(".show");
}

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen(const QString& path)
{
    if (m_server->listen(path))
        return true;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(path);
        if (m_server->listen(path))
            return true;
    }
    Log(kModule, 2, "a second start cannot reach this instance: %s", qUtf8Printable(m_server->errorString()));
    return false;
}

void InstanceChannel::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            Log(kModule, 2, "a request from another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The request arrives in pieces at worst; a peer that says nothing
        // useful in time is dropped.
        QTimer* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timeout->start(kReadWaitMs);
        auto received = std::make_shared<QByteArray>();
        const auto read = [this, socket, received] {
            if (received->size() >= kRequestSize)
                return; // answered already
            received->append(socket->read(kRequestSize - received->size()));
            if (received->size() < kRequestSize)
                return;
            const bool show = *received == QByteArray(kShowRequest, kRequestSize);
            socket->disconnectFromServer();
            if (show) {
                Log(kModule, 1, "a second start asked for the window");
                emit showRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}

bool InstanceChannel::askToShow(const QString& path, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kShowRequest, kRequestSize);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Sent once the other side has taken it and hung up (or the wait ends).
    if (socket.state() == QLocalSocket::ConnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}
