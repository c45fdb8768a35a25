#pragma once

// A program run as root of a user namespace of its own that maps the numbers
// 0-65535 as themselves, as a container's root is given them, and, where
// asked, one number more: root of a container that maps none of the readers'
// numbers, or just one. It runs in a process group of its own and ends with
// the test program; its standard output and error go to a file.
#include <QFile>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The environment a peer program of the tests runs with (NAME=value): an
// offscreen platform, the system's programs, and the test's own temporary,
// runtime, home and configuration folders where it has them, so that the peer
// leaves nothing in the system's.
inline QStringList PeerEnvironment()
{
    QStringList environment { QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("PATH=/usr/bin:/bin") };
    for (const char* name : { "TMPDIR", "XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
             "XDG_STATE_HOME", "QUORVANE_CONFIG", "QUORVANE_DATA" })
        if (qEnvironmentVariableIsSet(name))
            environment << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    return environment;
}

class CNamespacedProgram
{
public:
    // arguments: the program and its arguments; environment: NAME=value.
    CNamespacedProgram(const QStringList& arguments, const QStringList& environment, std::optional<uid_t> alsoMapped,
        const QString& output)
    {
        std::vector<std::string> args;
        std::vector<std::string> env;
        for (const QString& argument : arguments)
            args.push_back(QFile::encodeName(argument).toStdString());
        for (const QString& variable : environment)
            env.push_back(variable.toLocal8Bit().toStdString());
        std::vector<char*> argv;
        std::vector<char*> envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        for (std::string& e : env)
            envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const std::string out = QFile::encodeName(output).toStdString();
        int ready[2];
        int go[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(go, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only what a child of a process of threads may call.
            ::setsid();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(126);
            char made = ::unshare(CLONE_NEWUSER) == 0 ? 1 : 0;
            char mapped = 0;
            if (::write(ready[1], &made, 1) != 1 || ::read(go[0], &mapped, 1) != 1 || !made || !mapped)
                ::_exit(126);
            const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (file < 0 || none < 0 || ::dup2(none, 0) < 0 || ::dup2(file, 1) < 0 || ::dup2(file, 2) < 0)
                ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char made = 0;
        const bool namespaced = m_pid > 0 && ::read(ready[0], &made, 1) == 1 && made;
        std::string map = "0 0 65536\n";
        if (alsoMapped)
            map += std::to_string(*alsoMapped) + ' ' + std::to_string(*alsoMapped) + " 1\n";
        const char mapped = namespaced && WriteMap("uid_map", map) && WriteMap("gid_map", map) ? 1 : 0;
        [[maybe_unused]] const ssize_t sent = ::write(go[1], &mapped, 1);
        ::close(go[1]);
        ::close(ready[0]);
        if (!mapped) {
            Wait();
            m_pid = -1;
        }
    }
    ~CNamespacedProgram()
    {
        Kill();
        Wait();
    }
    CNamespacedProgram(const CNamespacedProgram&) = delete;
    CNamespacedProgram& operator=(const CNamespacedProgram&) = delete;

    // Whether it runs (or ran) in such a namespace; false where none can be
    // made here.
    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Waits for its end: its exit status, or -1 where it did not exit.
    int Wait()
    {
        if (m_pid > 0 && !m_collected) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_collected = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return m_status;
    }
    // Kills its process group (what it started in groups of their own ends
    // as it ends with it).
    void Kill()
    {
        if (m_pid > 0 && !m_collected)
            ::kill(-m_pid, SIGKILL);
    }

private:
    bool WriteMap(const char* name, const std::string& map) const
    {
        const std::string path = "/proc/" + std::to_string(m_pid) + '/' + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, map.data(), map.size()) == ssize_t(map.size());
        if (fd >= 0)
            ::close(fd);
        return written;
    }
    pid_t m_pid = -1;
    bool m_collected = false;
    int m_status = -1;
};
