#pragma once

// A machine under load for as long as it lives, made by a test or a
// benchmark: a process that only spins on every processor the process may
// run on, and one more at the lowest priority; or as many at the maker's
// priority as asked for each processor, so that every one of them has more
// work than it can do. They end with it, or with the process that made them.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

class CBusyLoad
{
public:
    CBusyLoad()
    {
        const int processors = Processors();
        for (int i = 0; i <= processors; ++i)
            Spin(i == processors);
    }
    // Their loops pause at each turn, which leaves a processor's other
    // hardware thread its speed: they take the processors' time, not the
    // work's beside them.
    explicit CBusyLoad(int perProcessor)
    {
        const int spinners = perProcessor * Processors();
        for (int i = 0; i < spinners; ++i)
            Spin(false, true);
    }
    ~CBusyLoad()
    {
        for (const pid_t child : m_children)
            kill(child, SIGKILL);
        for (const pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }
    CBusyLoad(const CBusyLoad&) = delete;
    CBusyLoad& operator=(const CBusyLoad&) = delete;
    int Spinners() const { return int(m_children.size()); }

    // The processors the process may run on.
    static int Processors()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    }

private:
    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
    void Spin(bool lowest, bool pausing = false)
    {
        const pid_t child = fork();
        if (child == 0) {
            // Only calls that are safe after a fork of a process of threads.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (lowest)
                setpriority(PRIO_PROCESS, 0, 19);
            volatile bool spinning = true;
            while (spinning)
                if (pausing)
                    Pause();
        }
        if (child > 0)
            m_children.push_back(child);
    }

    std::vector<pid_t> m_children;
};
