#pragma once

// The main thread's hold-ups while an operation runs: the event loop is turned until the
// operation is done and every turn is timed. The longest turn is what a user feels as a frozen
// window: nothing is drawn and no click is answered meanwhile.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <functional>

namespace MainThreadWatch {

// What one run of an operation cost.
struct Run
{
    double longestStall = 0;  // seconds the event loop was held up at most
    double startTurn = 0;     // seconds of the start, the first turn (a window built there is not drawn yet)
    double longestLater = 0;  // seconds the event loop was held up at most after the start
    double longestWork = 0;   // of the main thread's own processor time in one turn, at most
    double untilDone = 0;     // seconds until the operation's end
};

// The main thread's processor time: on a busy machine a turn also waits for a core, which the
// wall time of the turn counts and this does not.
inline double threadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Starts the operation and turns the event loop until it is done, timing every turn (the start
// is the first).
inline Run watch(const std::function<void()> &start, const std::function<bool()> &done)
{
    Run run;
    QElapsedTimer total;
    total.start();
    QElapsedTimer turn;
    turn.start();
    double cpuAtStart = threadCpuSeconds();
    start();
    run.startTurn = turn.nsecsElapsed() / 1e9;
    double longestWork = threadCpuSeconds() - cpuAtStart;
    while (!done()) {
        turn.restart();
        cpuAtStart = threadCpuSeconds();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        run.longestLater = std::max(run.longestLater, turn.nsecsElapsed() / 1e9);
        longestWork = std::max(longestWork, threadCpuSeconds() - cpuAtStart);
        QThread::usleep(200);  // waiting for a worker is not a hold-up
    }
    run.longestStall = std::max(run.startTurn, run.longestLater);
    run.longestWork = longestWork;
    run.untilDone = total.nsecsElapsed() / 1e9;
    return run;
}

}  // namespace MainThreadWatch
