#include "platform/ReaderIdentity.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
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

// A number of a subordinate line's field as strtoul reads it with base 0; false
// where the field starts with no number at all.
bool FieldNumber(const QByteArray& field, quint64& number)
{
    const QByteArray text = field; // NUL-terminated for strtoull
    char* end = nullptr;
    errno = 0;
    const unsigned long long read = std::strtoull(text.constData(), &end, 0);
    if (end == text.constData())
        return false;
    // Past what 64 bits hold: as large as a number can be.
    number = errno == ERANGE ? ~quint64(0) : quint64(read);
    return true;
}

bool InSubordinateRange(uid_t id, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    return std::any_of(lines.begin(), lines.end(), [id](const QByteArray& line) { return SubordinateLineHolds(line, id); });
}

bool FreeOfAccountsAndRanges(uid_t id, const QStringList& subordinateFiles)
{
    return NoAccountHasId(id)
        && std::none_of(subordinateFiles.begin(), subordinateFiles.end(),
            [id](const QString& path) { return InSubordinateRange(id, path); });
}

// The bytes of a number's claim file: the program's claim, a write lock on
// the first, held while its run lasts; the run's hold, read locks on the
// second, which each process of the run holds through the descriptor it
// inherited, however long it lives. Locks of open files, which the kernel
// lets go when the last descriptor of one closes, however its process ends.
constexpr off_t kClaimByte = 0;
constexpr off_t kHoldByte = 1;

bool SetLock(int fd, short type, off_t at)
{
    struct flock lock {
    };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether a lock of any other open file holds the byte.
bool Locked(int fd, off_t at)
{
    struct flock lock {
    };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// Whether the open file is the one the name in the folder gives now: a name
// that its last holder removed, or gave another file, claims nothing.
bool StillNamed(int folder, const char* name, int fd)
{
    struct stat opened {
    };
    struct stat named {
    };
    return ::fstat(fd, &opened) == 0 && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The claims folder, opened; made root's alone where it is missing. -1 where
// it is no folder of root's alone (another user's could hand out claims).
int OpenClaimsFolder(const QString& claims)
{
    const QByteArray path = QFile::encodeName(claims);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat entry {
    };
    if (folder >= 0
        && (::fstat(folder, &entry) != 0 || entry.st_uid != ::geteuid() || (entry.st_mode & 022) != 0)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

// The name of a number's claim file.
QByteArray ClaimName(uid_t id)
{
    return QByteArray::number(quint64(id));
}

// A file a program killed with its run's processes left: no claim and no hold
// on it. It goes, its name still its, while this one holds both.
void RemoveIfLeft(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat entry {
    };
    if (::fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode) && SetLock(fd, F_WRLCK, kClaimByte)
        && SetLock(fd, F_WRLCK, kHoldByte) && StillNamed(folder, name, fd))
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

// Once in each program, the files in the claims folder that killed programs
// left.
void RemoveLeftClaimsOnce(int folder, const QString& claims)
{
    static std::mutex mutex;
    static QStringList done;
    const std::lock_guard lock(mutex);
    if (done.contains(claims))
        return;
    done.append(claims);
    const int listed = ::dup(folder);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries))
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            RemoveIfLeft(folder, entry->d_name);
    ::closedir(entries);
}

// The claim on the number, when no program claims it and no process of an
// earlier run holds it: the claim's and the hold's descriptors.
bool Claim(int folder, uid_t id, int& claim, int& hold)
{
    const QByteArray name = ClaimName(id);
    // A name removed between its open and its lock is opened again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        claim = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (claim < 0)
            return false;
        struct stat entry {
        };
        if (::fstat(claim, &entry) != 0 || !S_ISREG(entry.st_mode) || !SetLock(claim, F_WRLCK, kClaimByte)) {
            ::close(claim);
            return false;
        }
        if (!StillNamed(folder, name.constData(), claim)) {
            ::close(claim);
            continue;
        }
        // Neither this program's claim nor another's can change the hold
        // while the claim is this one's.
        hold = Locked(claim, kHoldByte)
            ? -1
            : ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (hold >= 0 && StillNamed(folder, name.constData(), hold) && SetLock(hold, F_RDLCK, kHoldByte))
            return true;
        if (hold >= 0)
            ::close(hold);
        ::close(claim);
        return false;
    }
    return false;
}

bool ClaimedIn(const QString& claims, uid_t id)
{
    const int fd = ::open(QFile::encodeName(claims + QLatin1Char('/') + QString::fromLatin1(ClaimName(id))).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool claimed = Locked(fd, kClaimByte) || Locked(fd, kHoldByte);
    ::close(fd);
    return claimed;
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

QString ReaderClaimsFolder()
{
    return QStringLiteral("/run/quorvane-readers");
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

bool SubordinateLineHolds(const QByteArray& line, uid_t id)
{
    // The line without its end, as the tools read it.
    QByteArray text = line;
    if (text.endsWith('\r'))
        text.chop(1);
    const QList<QByteArray> fields = text.split(':');
    quint64 from = 0;
    quint64 many = 0;
    if (fields.size() < 3 || fields[0].isEmpty() || !FieldNumber(fields[1], from) || !FieldNumber(fields[2], many))
        return false;
    return id >= from && id - from < many;
}

bool ReaderIdFree(uid_t id, const QStringList& subordinateFiles, const QString& claims)
{
    return FreeOfAccountsAndRanges(id, subordinateFiles) && !ClaimedIn(claims, id);
}

CReaderIdClaim::CReaderIdClaim(uid_t id, int folder, int claim, int hold)
    : m_id(id)
    , m_folder(folder)
    , m_claim(claim)
    , m_hold(hold)
{
}

CReaderIdClaim::~CReaderIdClaim()
{
    LetGoOfHold();
    if (m_claim < 0)
        return;
    // No process of the run holds the number any more: its name goes, so
    // that the folder keeps only the numbers held. Otherwise the file stays
    // for the processes that hold it.
    if (SetLock(m_claim, F_WRLCK, kHoldByte) && StillNamed(m_folder, ClaimName(m_id).constData(), m_claim))
        ::unlinkat(m_folder, ClaimName(m_id).constData(), 0);
    ::close(m_claim);
    ::close(m_folder);
}

void CReaderIdClaim::KeepHoldAlone()
{
    if (m_claim >= 0)
        ::close(m_claim);
    if (m_folder >= 0)
        ::close(m_folder);
    m_claim = -1;
    m_folder = -1;
}

void CReaderIdClaim::LetGoOfHold()
{
    if (m_hold >= 0)
        ::close(m_hold);
    m_hold = -1;
}

std::unique_ptr<CReaderIdClaim> TakeReaderId(
    QString* whyNot, const QStringList& subordinateFiles, const QString& claims)
{
    const QList<Stretch> usable = Overlap(Overlap(MappedIds("/proc/self/uid_map"), MappedIds("/proc/self/gid_map")),
        { { kFirstReaderId, kLastReaderId } });
    quint64 count = 0;
    for (const Stretch& stretch : usable)
        count += stretch.second - stretch.first + 1;
    if (count == 0)
        return std::unique_ptr<CReaderIdClaim>(new CReaderIdClaim(kNobodyId, -1, -1, -1));
    const int folder = OpenClaimsFolder(claims);
    if (folder < 0) {
        if (whyNot)
            *whyNot = QStringLiteral("its identity is claimed in %1, which is no folder of root's alone").arg(claims);
        return nullptr;
    }
    RemoveLeftClaimsOnce(folder, claims);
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
        int claim = -1;
        int hold = -1;
        if (FreeOfAccountsAndRanges(id, subordinateFiles) && Claim(folder, id, claim, hold))
            return std::unique_ptr<CReaderIdClaim>(new CReaderIdClaim(id, folder, claim, hold));
    }
    ::close(folder);
    if (whyNot)
        *whyNot = QStringLiteral("no number of its own is free for its identity: accounts, subordinate ranges or "
                                 "other readers hold those it tried");
    return nullptr;
}
