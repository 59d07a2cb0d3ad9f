// The running instance's door for a second start: a local socket in the
// user's runtime folder (which only the user can enter; the socket itself is
// the user's alone too, and a connection from another user is dropped). The
// instance that holds the single-instance guard listens; a start that finds
// the program running asks it, through the socket, to bring its window to the
// front, since there is no dock icon to click for that.
// Main thread only.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    // The socket's path for the guard's key, in the runtime folder.
    static QString socketPath(const QString& guardKey);

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Listens on path; a socket a killed instance left there is replaced (only
    // the guard's holder listens, so nobody else can be answering on it).
    bool listen(const QString& path);

    // Asks the instance listening on path to show itself; true when the
    // request was delivered within timeoutMs. Blocks the caller meanwhile.
    static bool askToShow(const QString& path, int timeoutMs = 2000);

signals:
    // A second start asked for the window.
    void showRequested();

private:
    void onNewConnection();

    QLocalServer* m_server = nullptr;
};
