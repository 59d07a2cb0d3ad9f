// An mv that refuses every move into one folder and does the others: the save worker
// moves a recording with the mv program, so a move that fails can be had on any volume,
// as root too. It stands first on PATH while the object lives. Main thread.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

class RefusingMv
{
public:
    explicit RefusingMv(const QString& refusedFolder) : m_path(qgetenv("PATH"))
    {
        QFile mv(m_bin.filePath(QStringLiteral("mv")));
        m_ready = m_bin.isValid() && mv.open(QIODevice::WriteOnly)
                  && mv.write(QStringLiteral("#!/bin/sh\n"
                                             "case \"$3\" in \"%1\"/*) exit 1 ;; esac\n"
                                             "exec /bin/mv \"$@\"\n")
                                  .arg(refusedFolder)
                                  .toLocal8Bit())
                         > 0;
        mv.close();
        m_ready = m_ready && mv.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + m_path);
    }
    ~RefusingMv() { qputenv("PATH", m_path); }
    RefusingMv(const RefusingMv&) = delete;
    RefusingMv& operator=(const RefusingMv&) = delete;

    bool isReady() const { return m_ready; }

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
    bool m_ready = false;
};
