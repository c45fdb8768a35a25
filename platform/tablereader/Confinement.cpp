#include "platform/tablereader/Confinement.h"

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringList>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/EveryonesFiles.h"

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

bool AllowBeneath(int ruleset, const QByteArray& path, uint64_t access)
{
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    const PathBeneathAttr rule { access, fd };
    const bool added = ::syscall(kAddRule, ruleset, kRulePathBeneath, &rule, 0) == 0;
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
// program's. Of /etc only what every user may read: as root the reader would
// read the password hashes and private keys kept there too. "/proc/self" is
// opened where it leads, this process's own folder.
QStringList SystemFolders()
{
    QStringList folders { QStringLiteral("/usr"), QStringLiteral("/lib"), QStringLiteral("/lib32"),
        QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/bin"), QStringLiteral("/sbin"),
        QStringLiteral("/opt"), QStringLiteral("/var/cache/fontconfig"), QStringLiteral("/var/lib/ghostscript"),
        QStringLiteral("/proc/self"), QStringLiteral("/proc/sys"), QStringLiteral("/proc/filesystems"),
        QStringLiteral("/proc/meminfo"), QStringLiteral("/proc/cpuinfo"), QStringLiteral("/proc/stat"),
        QStringLiteral("/sys/devices/system"), QStringLiteral("/dev/urandom"), QStringLiteral("/dev/random"),
        QStringLiteral("/dev/zero") };
    folders << FindEveryonesFiles(QStringLiteral("/etc")).readable;
    folders << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
            << QLibraryInfo::path(QLibraryInfo::LibrariesPath) << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    return folders;
}

// The system, the program and the file readable, only the temporary folder
// writable; no TCP and, where the kernel scopes them, no abstract socket or
// signal beyond this process and what it starts. A system folder this system
// lacks is left out; a file that does not open is read by nothing.
bool RestrictFileSystem(const QByteArray& temporaryFolder, const QByteArray& file)
{
    const long version = ::syscall(kCreateRuleset, nullptr, 0, kAskVersion);
    if (version < 1)
        return false;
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
        return false;
    const uint64_t truncate = version >= 3 ? kTruncate : 0;
    for (const QString& folder : SystemFolders()) {
        // A device or file takes only the rights of a file.
        const uint64_t access = QFileInfo(folder).isDir() ? kExecute | kReadFile | kReadDir : kReadFile;
        AllowBeneath(ruleset, QFile::encodeName(folder), access);
    }
    AllowBeneath(ruleset, file, kReadFile);
    const bool ok = AllowBeneath(ruleset, "/dev/null", kReadFile | kWriteFile | truncate)
        && AllowBeneath(ruleset, temporaryFolder, attr.fileAccess) && ::syscall(kRestrictSelf, ruleset, 0) == 0;
    ::close(ruleset);
    return ok;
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

ReaderConfinement ConfineReader(const QString& temporaryFolder, const QString& file)
{
    ReaderConfinement confined;
    // Both need it, and it keeps a program started from here from gaining
    // rights through its file's set-user bits.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return confined;
    confined.network = RefuseSockets();
    confined.fileSystem = RestrictFileSystem(QFile::encodeName(temporaryFolder), QFile::encodeName(file));
    return confined;
}
