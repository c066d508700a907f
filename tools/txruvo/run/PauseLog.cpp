/*
 * Writes each pause-log line as this process's id followed by the event text, through HookLog.
 */
#include "txruvo/run/PauseLog.h"

#include "txruvo/run/HookLog.h"

#include <unistd.h>

namespace {

void append(const char *what)
{
    HookLog::append(PauseLog::kEnvironmentVariable, QByteArray::number(::getpid()) + what);
}

}  // namespace

void PauseLog::waitStarts() { append(" paused\n"); }

void PauseLog::waitEnds() { append(" goes on\n"); }
