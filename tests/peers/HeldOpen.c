/* A test's hold on one file: while the gate file exists, open(2) of a file of
 * that name waits, and so does a read of a descriptor of it, on every thread
 * but the process's first. A picture of a label is then read for as long as
 * the test wants: its reader's thread waits on the file (which the program
 * opened on its own thread, and the decoding thread reads) while the
 * program's window goes on, and the test goes on when the state it drives is
 * there (the window shows, its Cancel is pressed), not after some time.
 * Removing the gate lets the open or the read through.
 *
 * A program started by a test loads it with LD_PRELOAD and takes the file's
 * name and the gate from QVT_HELD_OPEN_NAME and QVT_HELD_OPEN_GATE; a test
 * executable linked with it sets them with qvt_hold_opens. A thread that
 * waits makes the file "<gate>.held" once, so that a test in another
 * process sees the hold begin.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { kPathRoom = 4096 };

static char g_name[kPathRoom];
static char g_gate[kPathRoom];
static atomic_int g_configured;
static atomic_int g_waiting;

void qvt_hold_opens(const char* name, const char* gate)
{
    atomic_store(&g_configured, 0);
    if (!name || !gate || strlen(name) >= kPathRoom || strlen(gate) + 6 >= kPathRoom)
        return;
    strcpy(g_name, name);
    strcpy(g_gate, gate);
    atomic_store(&g_configured, 1);
}

/* How many opens wait at the gate now. */
int qvt_held_opens(void)
{
    return atomic_load(&g_waiting);
}

__attribute__((constructor)) static void FromEnvironment(void)
{
    qvt_hold_opens(getenv("QVT_HELD_OPEN_NAME"), getenv("QVT_HELD_OPEN_GATE"));
}

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);

static OpenFunction Next(const char* symbol)
{
    return (OpenFunction)dlsym(RTLD_NEXT, symbol);
}

static int Held(const char* path)
{
    if (!atomic_load(&g_configured) || !path)
        return 0;
    if (syscall(SYS_gettid) == getpid())
        return 0;
    const char* slash = strrchr(path, '/');
    return strcmp(slash ? slash + 1 : path, g_name) == 0;
}

static void WaitAtGate(void)
{
    const int saved = errno;
    if (atomic_fetch_add(&g_waiting, 1) == 0) {
        char mark[kPathRoom];
        const int length = snprintf(mark, sizeof mark, "%s.held", g_gate);
        /* A mark cut short would be a file nobody waits for: the test that
         * looks for the hold to begin would wait until its own timeout. */
        if (length < 0 || (size_t)length >= sizeof mark) {
            fprintf(stderr, "HeldOpen: the path \"%s.held\" does not fit in %d bytes\n", g_gate, (int)kPathRoom);
            abort();
        }
        const int fd = (int)syscall(SYS_openat, AT_FDCWD, mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
    }
    const struct timespec tick = { 0, 10 * 1000 * 1000 };
    while (access(g_gate, F_OK) == 0)
        nanosleep(&tick, NULL);
    atomic_fetch_sub(&g_waiting, 1);
    errno = saved;
}

static mode_t ModeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

#define OPEN_LIKE(name)                                                                                                \
    int name(const char* path, int flags, ...)                                                                         \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = ModeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        static OpenFunction next;                                                                                      \
        if (!next)                                                                                                     \
            next = Next(#name);                                                                                        \
        if (Held(path))                                                                                                \
            WaitAtGate();                                                                                              \
        return next(path, flags, mode);                                                                                \
    }

#define OPENAT_LIKE(name)                                                                                              \
    int name(int folder, const char* path, int flags, ...)                                                             \
    {                                                                                                                  \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        const mode_t mode = ModeOf(flags, arguments);                                                                  \
        va_end(arguments);                                                                                             \
        static OpenAtFunction next;                                                                                    \
        if (!next)                                                                                                     \
            next = (OpenAtFunction)dlsym(RTLD_NEXT, #name);                                                            \
        if (Held(path))                                                                                                \
            WaitAtGate();                                                                                              \
        return next(folder, path, flags, mode);                                                                        \
    }

OPEN_LIKE(open)
OPEN_LIKE(open64)
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

/* What a fortified open(2) of two arguments calls. */
#define OPEN2_LIKE(name)                                                                                               \
    int name(const char* path, int flags)                                                                              \
    {                                                                                                                  \
        static int (*next)(const char*, int);                                                                          \
        if (!next)                                                                                                     \
            next = (int (*)(const char*, int))dlsym(RTLD_NEXT, #name);                                                 \
        if (Held(path))                                                                                                \
            WaitAtGate();                                                                                              \
        return next(path, flags);                                                                                      \
    }

OPEN2_LIKE(__open_2)
OPEN2_LIKE(__open64_2)

/* Whether a read of the descriptor is held: one of a file of that name, as
 * the kernel names what the descriptor holds, on a thread but the first. */
static int HeldDescriptor(int fd)
{
    if (!atomic_load(&g_configured) || syscall(SYS_gettid) == getpid())
        return 0;
    char link[64];
    char target[kPathRoom];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return 0;
    target[length] = '\0';
    const char* slash = strrchr(target, '/');
    return strcmp(slash ? slash + 1 : target, g_name) == 0;
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static ssize_t (*next)(int, void*, size_t);
    if (!next)
        next = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    if (HeldDescriptor(fd))
        WaitAtGate();
    return next(fd, buffer, count);
}

#define PREAD_LIKE(name)                                                                                               \
    ssize_t name(int fd, void* buffer, size_t count, off_t offset)                                                     \
    {                                                                                                                  \
        static ssize_t (*next)(int, void*, size_t, off_t);                                                             \
        if (!next)                                                                                                     \
            next = (ssize_t (*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, #name);                                    \
        if (HeldDescriptor(fd))                                                                                        \
            WaitAtGate();                                                                                              \
        return next(fd, buffer, count, offset);                                                                        \
    }

PREAD_LIKE(pread)
PREAD_LIKE(pread64)

/* What a fortified read(2) calls. */
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t room)
{
    static ssize_t (*next)(int, void*, size_t, size_t);
    if (!next)
        next = (ssize_t (*)(int, void*, size_t, size_t))dlsym(RTLD_NEXT, "__read_chk");
    if (HeldDescriptor(fd))
        WaitAtGate();
    return next(fd, buffer, count, room);
}
