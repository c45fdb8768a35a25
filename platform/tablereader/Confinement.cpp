#include "platform/tablereader/Confinement.h"

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/EveryonesFiles.h"
#include "platform/PictureCoder.h"
#include "platform/ReaderIdentity.h"
#include "platform/tablereader/PictureBounds.h"

namespace
{
// The kernel's file-system sandbox by its fixed numbers and layouts: the
// headers of an older system lack its later parts, and the kernel tells which
// of them it has.
constexpr long kCreateRuleset = 444;
constexpr long kAddRule = 445;
constexpr long kRestrictSelf = 446;
constexpr unsigned kAskVersion = 1;
constexpr int kRulePathBeneath = 1;

constexpr uint64_t kExecute = 1ULL << 0;
constexpr uint64_t kWriteFile = 1ULL << 1;
constexpr uint64_t kReadFile = 1ULL << 2;
constexpr uint64_t kReadDir = 1ULL << 3;
constexpr uint64_t kTruncate = 1ULL << 14;
constexpr uint64_t kBindTcp = 1ULL << 0;
constexpr uint64_t kConnectTcp = 1ULL << 1;
constexpr uint64_t kScopeAbstractSocket = 1ULL << 0;
constexpr uint64_t kScopeSignal = 1ULL << 1;

// The largest file a reader that gave root up takes a copy of to read it: a
// picture within the picture readers' bound, any other file within the bound
// of the largest table files, Access's own.
constexpr off_t kMaxCopiedTableBytes = off_t(2) << 30;

struct RulesetAttr {
    uint64_t fileAccess;
    uint64_t netAccess;
    uint64_t scoped;
};
struct __attribute__((packed)) PathBeneathAttr {
    uint64_t allowed;
    int32_t parentFd;
};

// Every access to files the kernel's version governs: execute, write, read,
// read a folder, remove and make each kind of entry; then moving an entry
// across folders, then truncating. Device ioctls stay ungoverned.
uint64_t FileAccess(int version)
{
    uint64_t all = (1ULL << 13) - 1;
    if (version >= 2)
        all |= 1ULL << 13;
    if (version >= 3)
        all |= kTruncate;
    return all;
}

bool AllowOpened(int ruleset, int fd, uint64_t access)
{
    const PathBeneathAttr rule { access, fd };
    return ::syscall(kAddRule, ruleset, kRulePathBeneath, &rule, 0) == 0;
}

bool AllowBeneath(int ruleset, const QByteArray& path, uint64_t access)
{
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool added = AllowOpened(ruleset, fd, access);
    ::close(fd);
    return added;
}

// Reading what the path leads to: a folder's files and listings beneath it,
// and running its programs; a device or file takes only the rights of a file.
bool AllowReading(int ruleset, const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat entry {
    };
    const bool added = ::fstat(fd, &entry) == 0
        && AllowOpened(ruleset, fd, S_ISDIR(entry.st_mode) ? kExecute | kReadFile | kReadDir : kReadFile);
    ::close(fd);
    return added;
}

// What the reader and the programs it starts read besides its file: the
// system's programs, libraries and their settings, the font and PostScript
// interpreter caches, the kernel's views of this process and of the machine
// (of /sys the processors and memory nodes the libraries count), the random
// devices; the program's own folder and the folders of the Qt it runs with,
// wherever that lies. The users' folders and the temporary ones are not among
// them, nor is any other process's part of /proc: without the namespaces, and
// as root, those would show the designer's environment and every other
// program's. Of /etc only what every user may read while the reader keeps
// the identity it was started with: the password hashes and private keys kept
// there are readable to some users only. One that gave root up is refused
// those by the kernel itself and is spared the walk. "/proc/self" is opened
// where it leads, this process's own folder.
QStringList SystemFolders(bool givesUpRoot)
{
    QStringList folders { QStringLiteral("/usr"), QStringLiteral("/lib"), QStringLiteral("/lib32"),
        QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/bin"), QStringLiteral("/sbin"),
        QStringLiteral("/opt"), QStringLiteral("/var/cache/fontconfig"), QStringLiteral("/var/lib/ghostscript"),
        QStringLiteral("/proc/self"), QStringLiteral("/proc/sys"), QStringLiteral("/proc/filesystems"),
        QStringLiteral("/proc/meminfo"), QStringLiteral("/proc/cpuinfo"), QStringLiteral("/proc/stat"),
        QStringLiteral("/sys/devices/system"), QStringLiteral("/dev/urandom"), QStringLiteral("/dev/random"),
        QStringLiteral("/dev/zero") };
    if (givesUpRoot)
        folders << QStringLiteral("/etc");
    else
        folders << FindEveryonesFiles(QStringLiteral("/etc")).readable;
    folders << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
            << QLibraryInfo::path(QLibraryInfo::LibrariesPath) << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    return folders;
}

// The rules of the system, the program and the opened file readable, only the
// temporary folder writable; no TCP and, where the kernel scopes them, no
// abstract socket or signal beyond this process and what it starts. A system
// folder this system lacks is left out. The rules are made while the reader
// may still open every folder they name; -1 where the kernel has no such
// rules.
int FileRules(const QByteArray& temporaryFolder, int file, bool givesUpRoot)
{
    const long version = ::syscall(kCreateRuleset, nullptr, 0, kAskVersion);
    if (version < 1)
        return -1;
    RulesetAttr attr {};
    attr.fileAccess = FileAccess(int(version));
    size_t size = sizeof attr.fileAccess;
    if (version >= 4) {
        attr.netAccess = kBindTcp | kConnectTcp;
        size += sizeof attr.netAccess;
    }
    if (version >= 6) {
        attr.scoped = kScopeAbstractSocket | kScopeSignal;
        size += sizeof attr.scoped;
    }
    const int ruleset = int(::syscall(kCreateRuleset, &attr, size, 0));
    if (ruleset < 0)
        return -1;
    const uint64_t truncate = version >= 3 ? kTruncate : 0;
    for (const QString& folder : SystemFolders(givesUpRoot))
        AllowReading(ruleset, QFile::encodeName(folder));
    if (file >= 0)
        AllowOpened(ruleset, file, kReadFile);
    if (!AllowBeneath(ruleset, "/dev/null", kReadFile | kWriteFile | truncate)
        || !AllowBeneath(ruleset, temporaryFolder, attr.fileAccess)) {
        ::close(ruleset);
        return -1;
    }
    return ruleset;
}

// Copies the bytes from start to end of one file into the other at the same
// place; true also when the file ends sooner (it shrank meanwhile).
bool CopyRange(int from, int to, off_t start, off_t end)
{
    off_t in = start;
    off_t out = start;
    while (in < end) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, size_t(end - in), 0);
        if (copied > 0)
            continue;
        if (copied == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        // A file system that copies nothing in the kernel: through a buffer.
        char buffer[1 << 16];
        while (in < end) {
            const ssize_t got = ::pread(from, buffer, size_t(std::min<off_t>(sizeof buffer, end - in)), in);
            if (got == 0)
                return true;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            for (ssize_t put = 0; put < got;) {
                const ssize_t written = ::pwrite(to, buffer + put, size_t(got - put), in + put);
                if (written < 0 && errno != EINTR)
                    return false;
                put += std::max<ssize_t>(written, 0);
            }
            in += got;
        }
    }
    return true;
}

// Copies what a file of that size holds into a new one, its holes left as
// holes: a sparse file takes no more of the disk as a copy than it does.
bool CopyHolding(int from, int to, off_t size)
{
    bool holesKnown = true;
    off_t at = 0;
    while (at < size) {
        off_t start = at;
        off_t end = size;
        if (holesKnown) {
            start = ::lseek(from, at, SEEK_DATA);
            if (start < 0 && errno == ENXIO)
                break;
            if (start < 0) {
                holesKnown = false;
                start = at;
            } else {
                end = std::min<off_t>(size, std::max<off_t>(start, ::lseek(from, start, SEEK_HOLE)));
                if (end == start)
                    end = size;
            }
        }
        if (start >= size)
            break;
        if (!CopyRange(from, to, start, end))
            return false;
        at = end;
    }
    return ::ftruncate(to, size) == 0;
}

// Whether the folder is the reader's own temporary folder, its user's alone
// (the program makes it the run's identity's for a reader that gives root
// up). Nothing is made in a shared one, such as /tmp itself.
bool OwnFolder(const QByteArray& path)
{
    const int folder = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat entry {
    };
    const bool own
        = folder >= 0 && ::fstat(folder, &entry) == 0 && (entry.st_mode & 077) == 0 && entry.st_uid == ::geteuid();
    if (folder >= 0)
        ::close(folder);
    return own;
}

// Whether a reader that gives root up must take a copy of the open file to
// read it: without root it may open again only what every user may read.
bool NeedsCopy(int file)
{
    struct stat entry {
    };
    return ::fstat(file, &entry) == 0 && S_ISREG(entry.st_mode) && (entry.st_mode & S_IROTH) == 0;
}

// The error of a file that could not be judged or copied.
QString UnreadFile(const QString& name)
{
    return QStringLiteral("The file '%1' cannot be read: only some users may read it, and the reader cannot copy it.")
        .arg(name);
}

// Why the open file is no picture of the format's coder by its own mark or
// header, whatever its name says; empty when it is one, or the format is
// none of a picture's.
QString NotAPictureOfItsFormat(int file, const QString& name, const QString& format)
{
    if (!format.startsWith(QLatin1String("picture:")))
        return QString();
    QByteArray head(kPictureHeadSize, Qt::Uninitialized);
    ssize_t got = 0;
    do
        got = ::pread(file, head.data(), size_t(head.size()), 0);
    while (got < 0 && errno == EINTR);
    head.resize(std::max<ssize_t>(got, 0));
    const QString coder = format.mid(8);
    if (got >= 0 && IsPictureOfCoder(head, QFileInfo(name).suffix(), coder))
        return QString();
    return PictureReadError(
        name, QStringLiteral("only some users may read it, and it is no %1 picture by its own header").arg(coder));
}

// Why the reader may not take a copy of the open file (one that not every
// user may read) for the format it is asked for; empty when it may, with the
// size it may copy. The file is judged as it was opened, before a byte of it
// is copied: no larger than its readers read (a picture within 256 MB, a
// sparse one too), and a picture a picture of its coder by its own mark or
// header, whatever its name says: a link named as a Targa, PICT or Photo CD
// picture sends no other file of root's through.
QString RefusedCopy(int file, const QString& name, const QString& format, off_t& size)
{
    struct stat entry {
    };
    if (::fstat(file, &entry) != 0)
        return UnreadFile(name);
    const off_t bound
        = format.startsWith(QLatin1String("picture:")) ? off_t(kMaxPictureFileBytes) : kMaxCopiedTableBytes;
    if (entry.st_size > bound)
        return QStringLiteral("The file '%1' cannot be read: only some users may read it, and it is larger than %2 MB.")
            .arg(name, QString::number(qint64(bound) >> 20));
    size = entry.st_size;
    return NotAPictureOfItsFormat(file, name, format);
}

// The memory flags of an anonymous file that no program may be run from, where
// the kernel knows them.
#ifndef MFD_NOEXEC_SEAL
#define MFD_NOEXEC_SEAL 0x0008U
#endif

// A copy of the first size bytes of the open file in memory that only this
// process holds (no folder names it, and it goes with the process however that
// ends), its holes left as holes and its bytes sealed; -1 where none can be
// made.
int CopyInMemory(int file, off_t size)
{
    int copy = ::memfd_create("quorvane-file", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_NOEXEC_SEAL);
    if (copy < 0 && errno == EINVAL)
        copy = ::memfd_create("quorvane-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copy < 0)
        return -1;
    if (!CopyHolding(file, copy, size)
        || ::fcntl(copy, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(copy);
        return -1;
    }
    return copy;
}

// The name the reader reads its open file by, under the file's own name (the
// table readers name their table by it, and the dBASE library finds a table
// by its suffix) in a folder of its own in its temporary folder, where no name
// the libraries give their files meets it: a link to the open file itself,
// which opens in this process (the readers hand no program they start the
// file's name) what was opened, whatever lies at its path now; the link holds
// no byte of the file, and leads elsewhere in any other process. Without a
// temporary folder of its own, a reader that gave root up reads the open
// file by its name in /proc. Empty where the reader reads by the name it was
// given.
QByteArray NameToReadBy(int file, const QByteArray& temporaryFolder, const QByteArray& name, bool gaveUpRoot)
{
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(file);
    QByteArray folder = temporaryFolder + "/quorvane-file-XXXXXX";
    if (name.isEmpty() || !OwnFolder(temporaryFolder) || !::mkdtemp(folder.data()))
        return gaveUpRoot ? opened : QByteArray();
    const QByteArray path = folder + '/' + name;
    return ::symlink(opened.constData(), path.constData()) == 0 ? path : opened;
}

// Closes every descriptor of the process but the standard three and those
// kept (-1 for none).
void CloseAllBut(std::initializer_list<int> kept)
{
    std::vector<int> keep;
    for (const int fd : kept)
        if (fd > 2)
            keep.push_back(fd);
    std::sort(keep.begin(), keep.end());
    keep.push_back(-1);
    unsigned first = 3;
    for (const int fd : keep) {
        const unsigned last = fd < 0 ? ~0U : unsigned(fd) - 1;
        if (fd >= 0 && unsigned(fd) < first)
            continue;
        if (last >= first && ::close_range(first, last, 0) != 0) {
            // A kernel before 5.11: each number the process may have open.
            rlimit open {};
            const rlim_t end
                = ::getrlimit(RLIMIT_NOFILE, &open) == 0 ? std::min<rlim_t>(open.rlim_cur, 1 << 20) : 1024;
            for (rlim_t n = first; n < end && n <= last; ++n)
                ::close(int(n));
        }
        if (fd >= 0)
            first = unsigned(fd) + 1;
    }
}

// The identity the reader gives root up for (ReaderIdentity.h): that of its
// temporary folder, which the program made for this run and gave the run's
// own identity, or nobody's where it had none to give; where the folder is
// no such one (a reader started otherwise), one it claims itself, held while
// it runs, and by the programs it starts for as long as they run, through
// the hold alone (claimed: true, ownHold: its descriptor, which they
// inherit; -1 for nobody's, which no one claims): the claim, open for
// writing in root's folder, is no descriptor for a reader without root to
// keep. None where none is found.
std::optional<uid_t> IdentityToTake(const QByteArray& folder, bool& claimed, int& ownHold)
{
    claimed = false;
    ownHold = -1;
    struct stat entry {
    };
    if (::lstat(folder.constData(), &entry) == 0 && S_ISDIR(entry.st_mode) && (entry.st_mode & 077) == 0
        && entry.st_gid == entry.st_uid
        && ((IsReaderId(entry.st_uid) && NoAccountHasId(entry.st_uid)) || entry.st_uid == kNobodyId))
        return entry.st_uid;
    static std::unique_ptr<CReaderIdClaim> claim;
    claim = TakeReaderId();
    if (!claim)
        return std::nullopt;
    claimed = true;
    claim->KeepHoldAlone();
    ownHold = claim->HoldDescriptor();
    if (ownHold >= 0)
        ::fcntl(ownHold, F_SETFD, 0);
    return claim->Id();
}

// Gives root up for that identity, a user and group of one number, and
// checks that no part of root is left: user and group ids, the saved ones
// too, no supplementary group (root's would keep the files of the groups it
// is in) and no capability, not even one to hand on.
bool GiveUpRoot(uid_t id)
{
    int deathSignal = 0;
    ::prctl(PR_GET_PDEATHSIG, &deathSignal);
    const pid_t parent = ::getppid();
    const gid_t group = gid_t(id);
    if (id == 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0
        || ::setresuid(id, id, id) != 0)
        return false;
    uid_t users[3] {};
    gid_t groups[3] {};
    if (::getresuid(&users[0], &users[1], &users[2]) != 0 || ::getresgid(&groups[0], &groups[1], &groups[2]) != 0
        || ::getgroups(0, nullptr) != 0)
        return false;
    for (int i = 0; i < 3; ++i)
        if (users[i] != id || groups[i] != group)
            return false;
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] {};
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3] {};
    if (::syscall(SYS_capset, &header, none) != 0 || ::syscall(SYS_capget, &header, held) != 0)
        return false;
    for (const __user_cap_data_struct& set : held)
        if (set.effective != 0 || set.permitted != 0 || set.inheritable != 0)
            return false;
    // The new identity cleared the signal that ends the reader with the
    // program that started it; it is set again, unless that one ended
    // meanwhile.
    return deathSignal == 0 || (::prctl(PR_SET_PDEATHSIG, deathSignal) == 0 && ::getppid() == parent);
}

#if defined(__x86_64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArchitecture = 0;
#endif

// No socket of any kind: no network, and no reaching a service through its
// socket in the file system. The kernel's asynchronous interface, which could
// make one past this filter, is refused too, as is every call of another
// architecture's numbering.
bool RefuseSockets()
{
    if (kArchitecture == 0)
        return false;
    constexpr uint32_t kRefuse = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
    constexpr uint32_t kAbsent = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);
    sock_filter filter[]
        = { BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
              BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
              BPF_STMT(BPF_RET | BPF_K, kAbsent),
              BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
              // The x32 calls, numbered from bit 30.
              BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000U, 0, 1),
              BPF_STMT(BPF_RET | BPF_K, kAbsent),
#endif
              BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
              BPF_STMT(BPF_RET | BPF_K, kRefuse),
              BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_io_uring_setup, 0, 1),
              BPF_STMT(BPF_RET | BPF_K, kAbsent),
              BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
          };
    const sock_fprog program { static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter };
    return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
} // namespace

ReaderConfinement ConfineReader(
    const QString& temporaryFolder, const QString& file, const QString& format, int opened, int beside)
{
    ReaderConfinement confined;
    confined.file = file;
    const bool root = ::geteuid() == 0;
    confined.withoutRoot = !root;
    // The rules of the file system need it, and it keeps a program started
    // from here from gaining rights through its file's set-user bits.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return confined;
    // The file is opened first (where the program did not open it), as
    // whoever started the reader may open it, and the rules made, which name
    // folders that the reader may not pass without root. A file that it could
    // not open again without root is judged now, from what was opened, and
    // let go unread when it may not be copied.
    const QByteArray folder = QFile::encodeName(temporaryFolder);
    if (beside >= 0)
        ::fcntl(beside, F_SETFD, FD_CLOEXEC);
    if (opened >= 0)
        ::fcntl(opened, F_SETFD, FD_CLOEXEC);
    else
        opened = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        confined.refused = QStringLiteral("The file '%1' cannot be read: the reader cannot open it.").arg(file);
    const bool copy = root && opened >= 0 && NeedsCopy(opened);
    off_t copied = 0;
    if (copy) {
        confined.refused = RefusedCopy(opened, file, format, copied);
        if (!confined.refused.isEmpty()) {
            ::close(opened);
            opened = -1;
        }
    }
    const int rules = FileRules(folder, opened, root);
    // Its own folder is the identity's it takes, which root without its
    // capabilities (in the namespaces) could not enter before. No other
    // process may look into this one (its open files, its memory), not even
    // one of the same identity, were there any: the system's setting for
    // processes that changed their identity could allow it. The programs it
    // starts, which the system lets their identity's processes look into
    // again, have that identity, which no other run's process has.
    if (root) {
        bool claimed = false;
        int ownHold = -1;
        const std::optional<uid_t> identity = IdentityToTake(folder, claimed, ownHold);
        // A reader that another program than the designer started keeps, as
        // the designer's does, nothing of what it inherited but its files and
        // the hold on its identity: no descriptor of its caller's (a log of
        // root's open for writing) reaches the reader without root, nor the
        // programs it starts.
        if (claimed)
            CloseAllBut({ opened, beside, rules, ownHold });
        confined.withoutRoot = identity && GiveUpRoot(*identity) && ::prctl(PR_SET_DUMPABLE, 0) == 0
            && (!OwnFolder(folder) || ::chdir(folder.constData()) == 0);
    }
    // The copy is taken without root, from the file root opened, no more of
    // it than was judged; what it holds, which nothing changes any more, is
    // judged again: the file may have changed meanwhile.
    if (copy && opened >= 0 && confined.withoutRoot) {
        const int inMemory = CopyInMemory(opened, copied);
        ::close(opened);
        opened = inMemory;
        confined.refused = opened < 0 ? UnreadFile(file) : NotAPictureOfItsFormat(opened, file, format);
        if (!confined.refused.isEmpty() && opened >= 0) {
            ::close(opened);
            opened = -1;
        }
    }
    if (opened >= 0 && confined.withoutRoot) {
        const QByteArray name = NameToReadBy(opened, folder, QFile::encodeName(QFileInfo(file).fileName()), root);
        if (!name.isEmpty())
            confined.file = QFile::decodeName(name);
    }
    if (confined.withoutRoot) {
        confined.network = RefuseSockets();
        confined.fileSystem = rules >= 0 && ::syscall(kRestrictSelf, rules, 0) == 0;
    }
    if (rules >= 0)
        ::close(rules);
    return confined;
}
