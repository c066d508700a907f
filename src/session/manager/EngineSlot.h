#pragma once

#include "engine/command/TarnixProcessLib.h"

#include <QString>
#include <QTimer>

#include <memory>

// One of a session's two engine processes and what the session keeps of its runs: the block it
// runs, whether it is to run it again, and what its run has told so far. Main thread only.
struct EngineSlot
{
    EngineSlot(int slotNumber, TarnixProcessLibController *controller, const TarnixProcessLibTimings &timings);

    std::unique_ptr<TarnixProcessLib> process;
    int number = 1;
    long blockNumber = -1;  // the block it runs or last ran
    QString baseFolder;     // the first line of that block (sync mode, restores)
    bool launchedThisSession = false;
    bool awaitingFinish = false;  // launched, processFinishedOfEngine not yet heard
    bool errorThisRun = false;
    int failuresThisRun = 0;
    bool networkTroubleThisRun = false;  // the run named network trouble, though it may have gone on
    bool stopRequested = false;          // we stopped it: its exit status means nothing
    bool retryFlag = false;
    std::unique_ptr<QTimer> retryTimer;
    QString listFile;

    int index() const { return number - 1; }
    bool busy() const { return awaitingFinish || retryTimer->isActive(); }
    // "one" or "two", as the trace names it.
    QString name() const;

    // A new session: no block yet, nothing launched, the list file it reads its blocks from.
    void startSession(const QString &sessionListFile);
    // Its process is about to start on its block: nothing of this run is told yet.
    void startRun();
    void clearRetry();
    // The session is over for it: no retry, and a running process is stopped.
    void stop();
};
