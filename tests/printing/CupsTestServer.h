#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A network label printer as seen from the spooler: a TCP listener on
// loopback that keeps the bytes of every connection until its peer ends it.
class RawListener
{
public:
    RawListener();
    ~RawListener();
    bool Start();
    void Stop();
    int Port() const { return m_port; }
    // Waits until the given number of connections has ended, at most the
    // time given; by default far above the spooler's own wait for a printer
    // (20 s), which the job's connection may follow on a loaded machine.
    std::vector<QByteArray> Received(size_t connections, int timeoutMs = 60000);

private:
    void Run();
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<QByteArray> m_received;
};

// A private CUPS scheduler on a socket file in its temporary folder, started
// from a temporary configuration, with raw queues whose devices are
// socket://127.0.0.1:PORT.
// The spooler calls of this thread go to it while it runs.
class CupsTestServer
{
public:
    struct Queue {
        QString name;
        int port;
        // A queue stopped by the scheduler (a printer out of paper) takes jobs
        // and holds them; one that does not accept jobs refuses them. Either
        // says why in its state message and reason. Both start empty, so a
        // queue is written as { name, port } and sets only what it needs.
        bool stopped = false;
        bool accepting = true;
        QString stateMessage {};
        QString stateReason {};
        // The scheduler's default destination.
        bool isDefault = false;
    };
    ~CupsTestServer();
    // False with Error() set when the scheduler does not start.
    bool Start(const std::vector<Queue>& queues);
    // The scheduler and its socket backend are installed on this machine.
    static bool Installed();
    void Stop();
    // Ends the scheduler as its administrator or a crash does, while this
    // thread's spooler calls still go to its socket: nothing answers there.
    void StopScheduler();
    QString Error() const { return m_error; }
    // Removes a queue while the scheduler runs.
    bool DeleteQueue(const QString& name);
    // Opens a queue to jobs or closes it, and stops its printer or starts it
    // again, as an administrator does.
    bool SetAccepting(const QString& name, bool accepting);
    bool SetStopped(const QString& name, bool stopped);
    // Jobs the scheduler still holds for the queue (pending or processing).
    int ActiveJobs(const QString& name);
    // Cancels every job the scheduler holds for the queue and waits until
    // none is left; false when some remain after the time given.
    bool CancelJobs(const QString& name, int timeoutMs = 60000);
    // The titles of the queue's jobs, oldest first.
    QStringList JobTitles(const QString& name);

private:
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_error;
    QString m_server;
};

// A port on loopback where nothing listens, nor will while the tests run:
// one port, held by the process.
int UnusedPort();

// Points this thread's spooler calls at a loopback port where no scheduler
// runs, so that a test never reaches a scheduler of the machine.
void UseNoSpooler();
