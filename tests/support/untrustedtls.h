// A TLS server for tests of clients that must refuse it: it presents the self-signed
// certificate kept in tests/uploader (trusted by nobody), so a client that verifies
// peers fails its handshake. Null (with the reason in `why`) when the files or Qt's TLS
// backend are missing.
#pragma once

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

namespace UntrustedTls {

inline QSslServer* makeServer(const QString& certDir, QString& why)
{
    QFile certFile(certDir + QStringLiteral("/selfsigned.crt"));
    QFile keyFile(certDir + QStringLiteral("/selfsigned.key"));
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("no certificate in ") + certDir;
        return nullptr;
    }
    if (!QSslSocket::supportsSsl()) {
        why = QStringLiteral("Qt has no TLS backend here; the check of certificates cannot run");
        return nullptr;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto* server = new QSslServer;
    server->setSslConfiguration(config);
    return server;
}

} // namespace UntrustedTls
