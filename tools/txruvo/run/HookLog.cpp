/*
 * Appends one line, in a single write to a descriptor opened with O_APPEND, to the file an
 * environment variable names; every failure passes silently.
 */
#include "txruvo/run/HookLog.h"

#include <fcntl.h>
#include <unistd.h>

void HookLog::append(const char *environmentVariable, const QByteArray &line)
{
    const QByteArray path = qgetenv(environmentVariable);
    if (path.isEmpty())
        return;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // The result is not checked, so a lost or short line goes unnoticed.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}
