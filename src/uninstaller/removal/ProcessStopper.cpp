/*
 * Stops the processes running one executable in two rounds: SIGTERM to each, a wait of up to the
 * grace, SIGKILL to those still left, then a second wait. ProgramProcesses wraps the process table
 * for one executable path and owner scope. Before each signal and each recheck it confirms the id
 * still runs that path.
 */
#include "uninstaller/removal/ProcessStopper.h"

#include "platform/ProcessTable.h"

#include <QDeadlineTimer>
#include <QThread>

#include <csignal>

namespace {

class ProgramProcesses
{
public:
    ProgramProcesses(const QString &executablePath, ProcessTable::Owners owners)
        : mExecutablePath(executablePath)
        , mOwners(owners)
    {}

    QList<qint64> running() const { return ProcessTable::processIdsRunning(mExecutablePath, mOwners); }

    // Those of the ids that still run the program (a zombie runs none).
    QList<qint64> stillRunning(const QList<qint64> &ids) const
    {
        QList<qint64> left;
        for (const qint64 pid : ids) {
            if (runsProgram(pid))
                left.append(pid);
        }
        return left;
    }

    // An id freed and reused meanwhile belongs to some other program and is left alone.
    bool signal(qint64 pid, int signal) const { return runsProgram(pid) && ::kill(pid_t(pid), signal) == 0; }

    QList<qint64> waitUntilGone(const QList<qint64> &ids, UninstallerTimings timings) const
    {
        const QDeadlineTimer grace(timings.terminationGrace);
        QList<qint64> left = stillRunning(ids);
        // Rechecks every terminationPoll until none is left or the grace has expired. The last
        // sleep can pass the grace by up to one poll; for example, a 1000 ms grace with a 300 ms
        // poll may wait 1200 ms.
        while (!left.isEmpty() && !grace.hasExpired()) {
            QThread::msleep(ulong(timings.terminationPoll.count()));
            left = stillRunning(left);
        }
        return left;
    }

private:
    bool runsProgram(qint64 pid) const
    {
        const auto current = ProcessTable::process(pid, mOwners);
        // An id missing from the table, or now running another executable, counts as not running
        // this program.
        return current && current->executablePath == mExecutablePath;
    }

    QString mExecutablePath;
    ProcessTable::Owners mOwners;
};

}  // namespace

ProcessStopper::Result ProcessStopper::stopProcessesRunning(const QString &executablePath) const
{
    const ProgramProcesses processes(executablePath,
                                     mEveryUser ? ProcessTable::Owners::EveryUser : ProcessTable::Owners::CurrentUser);
    Result result;
    const QList<qint64> running = processes.running();
    // found counts the processes seen at the first look; killed counts only those whose SIGKILL
    // was delivered.
    result.found = int(running.size());
    for (const qint64 pid : running)
        processes.signal(pid, SIGTERM);
    QList<qint64> left = processes.waitUntilGone(running, mTimings);
    for (const qint64 pid : left) {
        if (processes.signal(pid, SIGKILL))
            ++result.killed;
    }
    // The second wait gets a fresh grace, so remaining counts processes that outlived SIGKILL for
    // a whole grace period.
    left = processes.waitUntilGone(left, mTimings);
    result.remaining = int(left.size());
    return result;
}
