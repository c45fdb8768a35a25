#include "platform/ReaderIdentity.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace
{
// A stretch of numbers, both ends included.
using Stretch = std::pair<quint64, quint64>;

// The numbers that this process's user namespace maps, from its map
// ("/proc/self/uid_map" or "gid_map": the first number inside, the first
// outside, how many); all of them where the kernel has no such map.
QList<Stretch> MappedIds(const char* map)
{
    QFile file(QString::fromLatin1(map));
    if (!file.open(QIODevice::ReadOnly))
        return { { 0, 0xFFFFFFFFULL } };
    QList<Stretch> mapped;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool first = false;
        bool count = false;
        const quint64 inside = fields.value(0).toULongLong(&first);
        const quint64 many = fields.value(2).toULongLong(&count);
        if (fields.size() == 3 && first && count && many > 0)
            mapped.append({ inside, inside + many - 1 });
    }
    return mapped;
}

QList<Stretch> Overlap(const QList<Stretch>& a, const QList<Stretch>& b)
{
    QList<Stretch> both;
    for (const Stretch& x : a)
        for (const Stretch& y : b) {
            const quint64 from = std::max(x.first, y.first);
            const quint64 to = std::min(x.second, y.second);
            if (from <= to)
                both.append({ from, to });
        }
    return both;
}

// Whether a line of a subordinate file ("owner:first:count") holds the
// number. A line that does not read so holds none.
bool InSubordinateRange(uid_t id, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(':');
        bool first = false;
        bool count = false;
        const quint64 from = fields.value(1).toULongLong(&first);
        const quint64 many = fields.value(2).toULongLong(&count);
        if (fields.size() == 3 && first && count && id >= from && id - from < many)
            return true;
    }
    return false;
}

// The numbers on the line of the status text that starts with the key.
void AddIdsOfLine(const char* status, const char* key, QSet<quint64>& ids)
{
    const char* line = std::strstr(status, key);
    if (!line)
        return;
    const char* at = line + std::strlen(key);
    while (*at && *at != '\n') {
        char* end = nullptr;
        const unsigned long long id = std::strtoull(at, &end, 10);
        if (end == at) {
            ++at;
            continue;
        }
        ids.insert(id);
        at = end;
    }
}

// Every user id, group id and supplementary group that a running process has
// (real, effective, saved and of the file system), as the kernel shows them.
// Walked at each run: each one's status text is read once, without Qt's
// files, some tens of microseconds a process.
QSet<quint64> IdsOfProcesses()
{
    QSet<quint64> ids;
    std::string status;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return ids;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        char path[sizeof entry->d_name + 8];
        std::snprintf(path, sizeof path, "%s/status", entry->d_name);
        const int fd = ::openat(::dirfd(proc), path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Whole: a process in thousands of groups has a long line of them.
        status.clear();
        for (;;) {
            const size_t at = status.size();
            status.resize(at + 4096);
            const ssize_t got = ::read(fd, status.data() + at, 4096);
            status.resize(at + size_t(std::max<ssize_t>(got, 0)));
            if (got == 0 || (got < 0 && errno != EINTR))
                break;
        }
        ::close(fd);
        AddIdsOfLine(status.c_str(), "\nUid:", ids);
        AddIdsOfLine(status.c_str(), "\nGid:", ids);
        AddIdsOfLine(status.c_str(), "\nGroups:", ids);
    }
    ::closedir(proc);
    return ids;
}

bool FreeOfAccountsAndRanges(uid_t id, const QStringList& subordinateFiles)
{
    return NoAccountHasId(id)
        && std::none_of(subordinateFiles.begin(), subordinateFiles.end(),
            [id](const QString& path) { return InSubordinateRange(id, path); });
}

// The numbers this program handed out to runs that go on.
struct TakenIds {
    std::mutex mutex;
    QSet<uid_t> ids;
};
TakenIds& Taken()
{
    static TakenIds taken;
    return taken;
}

// How many numbers are tried before none is found: each is free but for a
// one in millions chance, and in a namespace that maps only a few, most
// might not be.
constexpr int kTries = 64;
} // namespace

QStringList SubordinateIdFiles()
{
    return { QStringLiteral("/etc/subuid"), QStringLiteral("/etc/subgid") };
}

bool IsReaderId(uid_t id)
{
    return id >= kFirstReaderId && id <= kLastReaderId;
}

bool NoAccountHasId(uid_t id)
{
    // Through the system's own lookup, which knows the accounts of every
    // source it is set up for, not of /etc/passwd and /etc/group alone.
    passwd user {};
    group grp {};
    passwd* foundUser = nullptr;
    group* foundGroup = nullptr;
    char buffer[1 << 14];
    if (::getpwuid_r(id, &user, buffer, sizeof buffer, &foundUser) != 0 || foundUser)
        return false;
    return ::getgrgid_r(gid_t(id), &grp, buffer, sizeof buffer, &foundGroup) == 0 && !foundGroup;
}

bool ReaderIdFree(uid_t id, const QStringList& subordinateFiles)
{
    return FreeOfAccountsAndRanges(id, subordinateFiles) && !IdsOfProcesses().contains(id);
}

std::optional<uid_t> TakeReaderId()
{
    const QList<Stretch> usable = Overlap(Overlap(MappedIds("/proc/self/uid_map"), MappedIds("/proc/self/gid_map")),
        { { kFirstReaderId, kLastReaderId } });
    quint64 count = 0;
    for (const Stretch& stretch : usable)
        count += stretch.second - stretch.first + 1;
    if (count == 0)
        return kNobodyId;
    const QSet<quint64> running = IdsOfProcesses();
    const QStringList subordinateFiles = SubordinateIdFiles();
    for (int i = 0; i < kTries; ++i) {
        quint64 at = QRandomGenerator::system()->bounded(quint32(count));
        uid_t id = 0;
        for (const Stretch& stretch : usable) {
            if (at <= stretch.second - stretch.first) {
                id = uid_t(stretch.first + at);
                break;
            }
            at -= stretch.second - stretch.first + 1;
        }
        if (running.contains(id) || !FreeOfAccountsAndRanges(id, subordinateFiles))
            continue;
        const std::lock_guard lock(Taken().mutex);
        if (Taken().ids.contains(id))
            continue;
        Taken().ids.insert(id);
        return id;
    }
    return std::nullopt;
}

void ReleaseReaderId(uid_t id)
{
    const std::lock_guard lock(Taken().mutex);
    Taken().ids.remove(id);
}
