#pragma once

#include <QByteArray>

// The test hooks' logs: one line appended, in one write, to the file an
// environment variable names; nothing when it names none. Lines of runs
// that write at once never interleave.
namespace HookLog {

void append(const char *environmentVariable, const QByteArray &line);

}  // namespace HookLog
