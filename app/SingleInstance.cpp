#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/Helpers.h"
#include "platform/FileLock.h"
#include "platform/InstanceSocket.h"
#include "platform/ScopedFd.h"
#include "platform/SocketAddress.h"

namespace
{
const QByteArray kActivate = "activate\n";
// Later starts that may wait at once to be read; more are turned away.
constexpr size_t kMaxPeers = 16;

// Waits for the socket to be ready as asked, up to the deadline.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry { fd, events, 0 };
        const int result = ::poll(&entry, 1, int(std::min<qint64>(deadline.remainingTime(), 60000)));
        if (result > 0)
            return (entry.revents & events) != 0 && (entry.revents & (POLLERR | POLLNVAL)) == 0;
        if (result == 0 || errno != EINTR)
            return false;
    }
}
}

namespace
{
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The server's time now: a property change on a window of our own comes
// back with it.
xcb_timestamp_t ServerTime(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool property = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
        if (property)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (property)
            break;
    }
    xcb_destroy_window(connection, window);
    return time;
}

// Asks the window manager to activate the window, on a connection of our
// own so that no reply is read from under the toolkit's.
void RequestActivation(xcb_window_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
    if (screen && active != XCB_ATOM_NONE) {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = active;
        message.data.data32[0] = 2; // as a pager asks: the operator's own request
        message.data.data32[1] = ServerTime(connection, screen->root);
        xcb_send_event(connection, 0, screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }
    xcb_disconnect(connection);
}
}

void CSingleInstance::BringForward(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        RequestActivation(xcb_window_t(window->winId()));
}

CSingleInstance::CSingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
}

CSingleInstance::~CSingleInstance()
{
    for (auto& [fd, notifier] : m_peers) {
        notifier.reset();
        ::close(fd);
    }
    m_peers.clear();
    if (m_listener < 0)
        return;
    m_acceptNotifier.reset();
    ::close(m_listener);
    // A later instance may have taken the name over since: its socket stays.
    const QByteArray path = SocketPath();
    struct stat info {
    };
    if (::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == m_device
        && info.st_ino == m_inode)
        ::unlink(path.constData());
}

QByteArray CSingleInstance::SocketPath() const
{
    return QFile::encodeName(InstanceSocketPath(m_name));
}

QString CSingleInstance::DefaultName()
{
    return DesignerInstanceSocket();
}

QString CSingleInstance::LockPath(const QString& name)
{
    // Beside the socket.
    const QString socket = InstanceSocketPath(name);
    return socket.isEmpty() ? QString() : socket + QStringLiteral(".lock");
}

void CSingleInstance::Fail(int stringId, const QStringList& inserts)
{
    m_failure = { stringId, FormatResString(stringId, inserts), MB_OK | MB_ICONERROR, -1 };
}

CSingleInstance::Claim CSingleInstance::ClaimOrHandOver(int lockTimeoutMs)
{
    m_failure = MessageRequest();
    // No folder of this user's own: nowhere to listen that is safe.
    if (SocketPath().isEmpty()) {
        QStringList refused;
        InstanceSocketFolder(&refused);
        Fail(64855, { refused.join(QLatin1Char('\n')) });
        return kFailed;
    }
    const QString lockPath = LockPath(m_name);
    CFileLock lock;
    if (const CFileLock::Result taken = lock.Take(lockPath, lockTimeoutMs); taken != CFileLock::Result::kTaken) {
        if (taken == CFileLock::Result::kBusy)
            Fail(64856, { lockPath });
        else
            Fail(64857, { lockPath, qt_error_string(lock.ErrorCode()) });
        return kFailed;
    }
    if (HandOverToRunning(1000))
        return kHandedOver;
    int error = 0;
    if (Listen(error))
        return kListening;
    Fail(64857, { QFile::decodeName(SocketPath()), qt_error_string(error) });
    return kFailed;
}

bool CSingleInstance::HandOverToRunning(int timeoutMs)
{
    const CSocketAddress address(SocketPath());
    if (!address.IsValid())
        return false;
    ScopedFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.Get() < 0)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    if (::connect(socket.Get(), address.Get(), address.Size()) != 0) {
        // A full backlog: the running instance is busy, not gone.
        if (errno != EAGAIN && errno != EINPROGRESS)
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        if (!WaitFor(socket.Get(), POLLOUT, deadline)
            || ::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    // The second start's command line is not passed on.
    qsizetype sent = 0;
    while (sent < kActivate.size()) {
        const ssize_t n
            = ::send(socket.Get(), kActivate.constData() + sent, size_t(kActivate.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN && WaitFor(socket.Get(), POLLOUT, deadline))
            continue;
        else
            break;
    }
    // It answered: it is the running instance, whether or not every byte went.
    return true;
}

bool CSingleInstance::Listen(int& error)
{
    const QByteArray path = SocketPath();
    error = ENOENT;
    if (path.isEmpty())
        return false;
    // Made in a folder of our own, readable by this user alone, and then moved
    // into place: no other user can reach it between the two. A socket left
    // behind by a program that did not end cleanly is replaced (the caller
    // holds the lock and nobody answered on it).
    QTemporaryDir folder(QFileInfo(QFile::decodeName(path)).absolutePath() + QStringLiteral("/.quorvane-XXXXXX"));
    if (!folder.isValid()) {
        error = errno;
        return false;
    }
    const QByteArray staged = QFile::encodeName(folder.filePath(QStringLiteral("s")));
    const CSocketAddress stagedAddress(staged);
    if (!stagedAddress.IsValid()) {
        error = errno;
        return false;
    }
    ScopedFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.Get() < 0 || ::bind(listener.Get(), stagedAddress.Get(), stagedAddress.Size()) != 0
        || ::chmod(staged.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener.Get(), int(kMaxPeers)) != 0) {
        error = errno;
        return false;
    }
    struct stat info {
    };
    if (::lstat(staged.constData(), &info) != 0 || ::rename(staged.constData(), path.constData()) != 0) {
        error = errno;
        return false;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_listener = listener.Release();
    m_acceptNotifier = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_acceptNotifier.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void CSingleInstance::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (m_peers.size() >= kMaxPeers) {
            ::close(fd);
            continue;
        }
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [this, fd] { ReadFrom(fd); });
        m_peers.emplace(fd, std::move(notifier));
    }
}

void CSingleInstance::ReadFrom(int fd)
{
    char bytes[64];
    const ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // One message a connection: what it holds is read once, then it is closed.
    const bool activate = n > 0 && QByteArray::fromRawData(bytes, int(n)).startsWith(kActivate.left(8));
    Drop(fd);
    if (activate)
        emit Activate();
}

void CSingleInstance::Drop(int fd)
{
    const auto it = m_peers.find(fd);
    if (it == m_peers.end())
        return;
    it->second->setEnabled(false);
    // The notifier may be the one whose signal runs now.
    it->second.release()->deleteLater();
    m_peers.erase(it);
    ::close(fd);
}
