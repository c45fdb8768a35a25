#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/Profile.h"

namespace
{
const QByteArray kActivate = "activate\n";
}

CSingleInstance::CSingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::DefaultName()
{
    const QByteArray hash = QCryptographicHash::hash(Profile::ConfigFolder().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("QuorvaneWndClass-") + QString::fromLatin1(hash.toHex().left(16));
}

QString CSingleInstance::LockPath(const QString& name)
{
    // Beside the socket, which a plain name puts into the temporary folder.
    return (QDir::isAbsolutePath(name) ? name : QDir::temp().filePath(name)) + QStringLiteral(".lock");
}

CSingleInstance::Claim CSingleInstance::ClaimOrHandOver(int lockTimeoutMs)
{
    QLockFile lock(LockPath(m_name));
    if (!lock.tryLock(lockTimeoutMs))
        return kFailed;
    if (HandOverToRunning(1000))
        return kHandedOver;
    return Listen() ? kListening : kFailed;
}

bool CSingleInstance::HandOverToRunning(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The second start's command line is not passed on.
    socket.write(kActivate);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool CSingleInstance::Listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // Nobody answered on it (the caller holds the lock, so no other start
        // is making it now): a socket left behind by a program that did not
        // end cleanly.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith(kActivate.left(8)))
                    emit Activate();
            });
        }
    });
    return true;
}
