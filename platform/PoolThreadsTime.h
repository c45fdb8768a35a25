#pragma once

#include <QtGlobal>

#include <sys/types.h>

#include <vector>

// The processor time that the threads of Qt's thread pools use, each taken
// from its own clock. Qt converts and scales a large picture in parts on the
// threads of its global pool, and waits for them, whenever the thread that
// asks is none of the pool's: what a picture's read makes of it there is the
// read's cost as much as its own thread's time.
//
// The pool's threads are told by the name Qt gives them ("Thread (pooled)").
// What they use is theirs, whoever gave them their work: while a read's
// conversion waits for them, other work on the same pool (a chooser's
// thumbnails) counts too, never less than the read's own. A thread that
// ended meanwhile leaves its time uncounted; the pool ends a thread only
// after half a minute without work.
class CPoolThreadsTime
{
public:
    // The pool's threads' times now.
    CPoolThreadsTime();
    // What they used since they were taken last (or made), in nanoseconds:
    // a thread that started meanwhile counts all of its time.
    qint64 UsedNs();

private:
    struct Thread {
        pid_t id;
        qint64 ns;
    };
    static std::vector<Thread> Now();

    std::vector<Thread> m_threads;
};
