#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <memory>

#include <sys/types.h>

#include "platform/MessageBox.h"

class QSocketNotifier;
class QWidget;

// One program at a time per user and profile: the first start listens on a
// local socket; a later start finds it there, asks it to come forward and ends.
class CSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit CSingleInstance(const QString& name = DefaultName(), QObject* parent = nullptr);
    ~CSingleInstance() override;

    // The designer's socket: the same for every start that shares the
    // profile folder, whatever the temporary folder of its environment.
    static QString DefaultName();
    // The lock file that starts of that name take in turn.
    static QString LockPath(const QString& name);

    enum Claim {
        kListening, // this start is the one instance and listens for later ones
        kHandedOver, // another instance answered and was asked to come forward
        kFailed, // the socket cannot be made, or the lock was not had in time
    };
    // Hands over to the running instance, or else listens as the one instance.
    // Finding none and listening happen under the lock file: of two starts at
    // the same moment, one listens and the other then finds it. A socket that
    // nobody answers on is one left behind by a program that did not end
    // cleanly, and is taken over.
    Claim ClaimOrHandOver(int lockTimeoutMs = 10000);
    // Why the last claim failed, as the message that tells the operator;
    // no text when it did not fail.
    const MessageRequest& Failure() const { return m_failure; }

    // Brings the window forward as a later start asks: restored when
    // minimised, raised and made the active window. Under an X window
    // manager the activation is asked of the manager, as a pager asks it:
    // managers refuse a program's own request to take the focus.
    static void BringForward(QWidget* window);

signals:
    // A later start asked this instance to come forward.
    void Activate();

private:
    bool HandOverToRunning(int timeoutMs);
    // False with the system's error number in error.
    bool Listen(int& error);
    void Fail(int stringId, const QStringList& inserts);
    void Accept();
    void ReadFrom(int fd);
    void Drop(int fd);
    // Where the socket lies: a plain name goes into this user's runtime
    // folder (InstanceSocket.h); empty when there is none.
    QByteArray SocketPath() const;

    QString m_name;
    MessageRequest m_failure;
    int m_listener = -1;
    // The socket file this instance made, to remove it only if it is still ours.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<QSocketNotifier> m_acceptNotifier;
    // Later starts that connected and have not yet said what they want.
    std::map<int, std::unique_ptr<QSocketNotifier>> m_peers;
};
