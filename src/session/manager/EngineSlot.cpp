/*
 * Holds one engine slot's state across a session. startSession clears what the last session left,
 * startRun clears what the last run of this session told, and stop ends any pending retry and any
 * running process.
 */
#include "session/manager/EngineSlot.h"

EngineSlot::EngineSlot(int slotNumber, TarnixProcessLibController *controller, const TarnixProcessLibTimings &timings)
    : process(std::make_unique<TarnixProcessLib>(controller, nullptr, timings))
    , number(slotNumber)
    , retryTimer(std::make_unique<QTimer>())
{
    // Single-shot, so each retry is armed anew, and busy() holds only while an armed retry still
    // waits.
    retryTimer->setSingleShot(true);
}

QString EngineSlot::name() const { return number == 1 ? QStringLiteral("one") : QStringLiteral("two"); }

void EngineSlot::startSession(const QString &sessionListFile)
{
    blockNumber = -1;
    baseFolder.clear();
    launchedThisSession = errorThisRun = false;
    clearRetry();
    listFile = sessionListFile;
}

void EngineSlot::startRun()
{
    launchedThisSession = true;
    awaitingFinish = true;
    errorThisRun = false;
    networkTroubleThisRun = false;
    failuresThisRun = 0;
    stopRequested = false;
}

void EngineSlot::clearRetry()
{
    retryFlag = false;
    retryTimer->stop();
}

void EngineSlot::stop()
{
    retryTimer->stop();
    if (process->isRunning()) {
        stopRequested = true;
        process->stopProcess();
    }
}
