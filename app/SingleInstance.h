#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One program at a time per user and profile: the first start listens on a
// local socket; a later start finds it there, asks it to come forward and ends.
class CSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit CSingleInstance(const QString& name = DefaultName(), QObject* parent = nullptr);
    ~CSingleInstance() override;

    // The socket name: the same for every start that shares the profile folder.
    static QString DefaultName();
    // True when another instance answered and was asked to come forward.
    bool HandOverToRunning(int timeoutMs = 1000);
    // Listens for later starts; false when the socket cannot be made.
    bool Listen();

signals:
    // A later start asked this instance to come forward.
    void Activate();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};
