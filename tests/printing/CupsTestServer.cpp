/*
 * Runs a private cupsd out of a temporary folder and, apart from it, a loopback TCP listener that
 * records the bytes of each connection, as a queue's network printer would receive them. Start
 * writes the scheduler's folders and configuration, launches it, points this process's libcups at
 * its socket file and then asks through Spooler until the queues are listed. The job and queue
 * operations open a connection of their own to whatever cupsServer() names, so they reach the
 * private scheduler only between Start and Stop. Stop ends the scheduler and gives libcups its
 * default server back.
 */
#include "tests/printing/CupsTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Spooler.h"

namespace
{

// Port 0 lets the kernel choose a free port, which BoundPort then reads back. The socket is bound
// but does not listen yet, and the caller owns it; -1 means failure.
int BindLoopback(int port)
{
    // Not inherited by the scheduler, so that closing it here really stops the listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The address starts zeroed, so a failed getsockname yields port 0.
int BoundPort(int fd)
{
    sockaddr_in addr {};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

bool WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    // The count compared is in UTF-8 bytes, not characters: "é" is one QChar but two bytes
    // written.
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

// The enabled backend is preferred to the one that is merely available; an empty string means
// neither exists.
QString SocketBackend()
{
    for (const char* p : { "/usr/lib/cups/backend/socket", "/usr/lib/cups/backend-available/socket" })
        if (QFileInfo::exists(QString::fromLatin1(p)))
            return QString::fromLatin1(p);
    return QString();
}

} // namespace

// Every call gives the same port, so several queues may share it. It is 0 if the socket could not
// be bound.
int UnusedPort()
{
    // Bound for the life of the process and never listened on: a connection
    // there is refused, and no other program (another suite's listener or
    // scheduler above all) can take the port meanwhile, as it could take one
    // that was only found free.
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return 0;
        return BoundPort(fd);
    }();
    return port;
}

RawListener::RawListener() = default;

RawListener::~RawListener()
{
    Stop();
}

bool RawListener::Start()
{
    // A listener stopped before listens again.
    m_stop = false;
    m_fd = BindLoopback(0);
    // On failure the descriptor stays in m_fd for Stop to close. Up to about 8 connections wait in
    // the backlog while Run serves another.
    if (m_fd < 0 || ::listen(m_fd, 8) != 0)
        return false;
    m_port = BoundPort(m_fd);
    // Started last, because Run uses m_fd from its first step.
    m_thread = std::thread([this] { Run(); });
    return true;
}

// The thread is joined before the descriptor is closed; otherwise Run could poll a number already
// reused for another file. Run looks at m_stop at least every 100 ms or so, which bounds the wait.
// A second call finds nothing to join or close, so the destructor may follow an explicit Stop.
void RawListener::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// Serves one connection at a time and records its data as one entry when the peer closes, a read
// fails or Stop is called. Bytes that arrived before a stop are therefore kept, and a connection
// that sent nothing still counts as an empty entry.
void RawListener::Run()
{
    while (!m_stop) {
        pollfd p { m_fd, POLLIN, 0 };
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept(m_fd, nullptr, nullptr);
        if (client < 0)
            continue;
        QByteArray data;
        char buffer[4096];
        while (!m_stop) {
            pollfd c { client, POLLIN, 0 };
            if (::poll(&c, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            data.append(buffer, n);
        }
        ::close(client);
        {
            // The lock ends with this block, before the notification, so that a woken Received
            // does not block on it at once.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back(data);
        }
        m_arrived.notify_all();
    }
}

// Waits for connections that have ended, not merely been opened. On timeout it returns what there
// is, so the caller must check the size. The result is a copy made under the lock, and entries
// from before a restart remain in it.
std::vector<QByteArray> RawListener::Received(size_t connections, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= connections; });
    return m_received;
}

CupsTestServer::~CupsTestServer()
{
    Stop();
}

bool CupsTestServer::Installed()
{
    return QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd")) && !SocketBackend().isEmpty();
}

// On false, m_error holds the reason. A scheduler already launched by then keeps running until
// Stop or the destructor.
bool CupsTestServer::Start(const std::vector<Queue>& queues)
{
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    const QString socketBackend = SocketBackend();
    if (!QFileInfo::exists(cupsd) || socketBackend.isEmpty()) {
        m_error = QStringLiteral("cupsd or its socket backend is not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = m_dir.path();
    for (const char* sub : { "conf", "spool", "spool/tmp", "cache", "state", "log", "bin", "bin/backend" })
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    // The installed folders are linked one by one, rather than the whole of /usr/lib/cups, so that
    // bin/backend can be a folder of its own with just the socket backend in it.
    for (const char* sub : { "daemon", "filter", "cgi-bin", "notifier", "monitor", "driver" }) {
        const QString target = QStringLiteral("/usr/lib/cups/") + QLatin1String(sub);
        if (QFileInfo::exists(target))
            QFile::link(target, root + QStringLiteral("/bin/") + QLatin1String(sub));
    }
    QFile::link(socketBackend, root + QStringLiteral("/bin/backend/socket"));
    // The backends run as the spooler's own user and read the queued files.
    for (const QString& d : { root, root + QStringLiteral("/spool"), root + QStringLiteral("/bin"),
             root + QStringLiteral("/bin/backend"), root + QStringLiteral("/conf") })
        QFile::setPermissions(d,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);

    // The scheduler listens on a socket file of its own, not on a port: of
    // several suites at once, none can reach another's scheduler.
    m_server = root + QStringLiteral("/cups.sock");
    // sun_path must also hold the terminating null, hence >=: with its 108 bytes on Linux, a path
    // of 107 bytes passes and one of 108 does not. The encoded bytes count, not the characters.
    if (QFile::encodeName(m_server).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        m_error = QStringLiteral("the temporary folder's path is too long for a socket: ") + m_server;
        return false;
    }
    // QueueOperation sends no credentials; its administrative requests are accepted because
    // authentication is off and the policy demands no user.
    const QString conf
        = QStringLiteral("Listen %1\n"
                         "LogLevel info\n"
                         "Browsing No\n"
                         "DefaultAuthType None\n"
                         "WebInterface No\n"
                         "JobRetryInterval 1\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
              .arg(m_server);
    const QString files
        = QStringLiteral("ServerRoot %1/conf\nServerBin %1/bin\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                         "CacheDir %1/cache\nStateDir %1/state\nDataDir /usr/share/cups\n"
                         "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                         "Printcap %1/printcap\nUser lp\nGroup lp\nSystemGroup root\n")
              .arg(root);
    QString printers;
    for (const Queue& q : queues) {
        QString state = q.stopped ? QStringLiteral("State Stopped\n") : QStringLiteral("State Idle\n");
        if (!q.stateMessage.isEmpty())
            state += QStringLiteral("StateMessage %1\n").arg(q.stateMessage);
        if (!q.stateReason.isEmpty())
            state += QStringLiteral("Reason %1\n").arg(q.stateReason);
        state += q.accepting ? QStringLiteral("Accepting Yes\n") : QStringLiteral("Accepting No\n");
        const QString tag = q.isDefault ? QStringLiteral("DefaultPrinter") : QStringLiteral("Printer");
        printers += QStringLiteral("<%4 %1>\nInfo Test label printer\nDeviceURI socket://127.0.0.1:%2\n"
                                   "%3Shared No\nErrorPolicy abort-job\n</%4>\n")
                        .arg(q.name)
                        .arg(q.port)
                        .arg(state, tag);
    }
    if (!WriteText(root + QStringLiteral("/conf/cupsd.conf"), conf)
        || !WriteText(root + QStringLiteral("/conf/cups-files.conf"), files)
        || !WriteText(root + QStringLiteral("/conf/printers.conf"), printers)) {
        m_error = QStringLiteral("cannot write the configuration");
        return false;
    }
    // Merged so that the readAll below also returns what cupsd wrote to stderr before it ended.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // The scheduler ends with the test program, also with one that is
    // killed: none is left running with its folder.
    m_cupsd.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -f the scheduler stays in the foreground. Otherwise it would fork and its first process
    // would exit, which the loop below would take for the scheduler's end.
    m_cupsd.start(cupsd,
        { QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/conf/cupsd.conf"), QStringLiteral("-s"),
            root + QStringLiteral("/conf/cups-files.conf") });
    if (!m_cupsd.waitForStarted(5000)) {
        m_error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return false;
    }
    // libcups keeps the name given to cupsSetServer for the calling thread alone; the environment
    // variable serves other threads and child processes. A name that starts with a slash is taken
    // as a socket file.
    qputenv("CUPS_SERVER", m_server.toUtf8());
    cupsSetServer(m_server.toUtf8().constData());
    QElapsedTimer timer;
    timer.start();
    // A loaded machine may take many seconds for the scheduler's start.
    while (timer.elapsed() < 60000) {
        if (m_cupsd.state() != QProcess::Running) {
            m_error = QStringLiteral("cupsd ended: ") + QString::fromLocal8Bit(m_cupsd.readAll());
            return false;
        }
        // Clears the error of the previous round. The number of names alone would not do: with no
        // queues configured, an unreachable scheduler also gives an empty list.
        Spooler::SetLastError(0);
        const QStringList names = Spooler::EnumPrinters();
        if (Spooler::LastError() == 0 && names.size() == qsizetype(queues.size()))
            return true;
        QThread::msleep(50);
    }
    QFile log(root + QStringLiteral("/log/error_log"));
    log.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("cupsd does not answer: ") + QString::fromLocal8Bit(log.readAll().right(2000));
    return false;
}

void CupsTestServer::Stop()
{
    StopScheduler();
    // Both settings must go, since libcups would otherwise read CUPS_SERVER again as its default.
    cupsSetServer(nullptr);
    qunsetenv("CUPS_SERVER");
}

// Leaves the server name in place, so later calls still aim at the vanished socket and fail
// instead of reaching the system's own scheduler. A scheduler that ignores SIGTERM for 5 seconds
// is killed.
void CupsTestServer::StopScheduler()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
}

namespace
{
// One administrator's operation on a queue.
bool QueueOperation(const QString& name, ipp_op_t operation)
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return false;
    char uri[HTTP_MAX_URI];
    // Escapes the queue name, so that "A B" becomes /printers/A%20B. The scheduler finds the queue
    // by this path.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
        name.toUtf8().constData());
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    // cupsDoRequest frees the request itself; only the answer, which may be null, is left to
    // delete.
    ippDelete(cupsDoRequest(http, request, "/admin/"));
    // The successful statuses run from 0 to 2, the conflicting one being the last. A missing queue
    // gives 0x0406 and so false.
    const bool ok = cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
    httpClose(http);
    return ok;
}
}

bool CupsTestServer::DeleteQueue(const QString& name)
{
    return QueueOperation(name, IPP_OP_CUPS_DELETE_PRINTER);
}

bool CupsTestServer::SetAccepting(const QString& name, bool accepting)
{
    return QueueOperation(name, accepting ? IPP_OP_CUPS_ACCEPT_JOBS : IPP_OP_CUPS_REJECT_JOBS);
}

// Independent of SetAccepting: a stopped queue still takes jobs and holds them, while one that
// rejects jobs still prints those it has.
bool CupsTestServer::SetStopped(const QString& name, bool stopped)
{
    return QueueOperation(name, stopped ? IPP_OP_PAUSE_PRINTER : IPP_OP_RESUME_PRINTER);
}

// Counts the unfinished jobs of all users. A failed connection or query gives -1, which CancelJobs
// must not take for an empty queue.
int CupsTestServer::ActiveJobs(const QString& name)
{
    cups_job_t* jobs = nullptr;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return -1;
    const int count = cupsGetJobs2(http, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return count;
}

bool CupsTestServer::CancelJobs(const QString& name, int timeoutMs)
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return false;
    // The final 0 cancels without purging, so the jobs stay in the history that JobTitles reads.
    // The outcome is judged by the polling below, as a job being printed may take a while to end.
    cupsCancelJob2(http, name.toUtf8().constData(), CUPS_JOBID_ALL, 0);
    httpClose(http);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int active = ActiveJobs(name);
        if (active == 0)
            return true;
        // Checked after the query, so even a timeout of 0 asks once.
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
}

// Includes finished and canceled jobs, in order of job id and thus of submission. An empty list
// can also mean that the scheduler did not answer.
QStringList CupsTestServer::JobTitles(const QString& name)
{
    QStringList titles;
    cups_job_t* jobs = nullptr;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (!http)
        return titles;
    const int count = cupsGetJobs2(http, &jobs, name.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    // The titles are copied because cupsFreeJobs releases the originals.
    std::vector<std::pair<int, QString>> byId;
    for (int i = 0; i < count; ++i)
        byId.emplace_back(jobs[i].id, QString::fromUtf8(jobs[i].title));
    cupsFreeJobs(count, jobs);
    httpClose(http);
    std::sort(byId.begin(), byId.end());
    for (const auto& job : byId)
        titles << job.second;
    return titles;
}

// Connections to this port are refused, so the calling thread's requests fail at once. CUPS_SERVER
// is left as it was; a later Start or Stop on the same thread replaces the setting.
void UseNoSpooler()
{
    cupsSetServer(QStringLiteral("127.0.0.1:%1").arg(UnusedPort()).toUtf8().constData());
}
