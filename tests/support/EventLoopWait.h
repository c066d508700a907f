#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include "support/TimeBound.h"

#include <functional>

// Runs the event loop until the condition holds, a state the test waits for; the
// time limit (its quiet-machine figure, stretched on a busy machine as timeBound does) only
// ends a test that fails. Returns the evaluation that ended the wait: the condition is a look
// at a state that may move on, and a look taken again could tell another moment.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeBound(timeoutMs));
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Whether every call queued to this thread by now was delivered: one queued behind them has run.
inline bool queuedCallsDelivered()
{
    QObject context;
    bool delivered = false;
    QMetaObject::invokeMethod(
        &context, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return waitUntil([&delivered] { return delivered; });
}
