/*
 * Takes flock locks on a sidecar file beside a path. The three public entry points differ only in
 * the flock operation they pass to lock, which makes the folder, opens or creates the lock file,
 * and locks it. The open descriptor moves into the returned object, so the lock lasts as long as
 * that object does.
 */
#include "platform/SidecarLock.h"

#include "platform/ErrorSlot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

std::optional<SidecarLock> SidecarLock::acquire(const QString &path, Mode mode, QString *error)
{
    return lock(path, mode == Mode::Exclusive ? LOCK_EX : LOCK_SH, error);
}

std::optional<SidecarLock> SidecarLock::tryAcquire(const QString &path, QString *error)
{
    return lock(path, LOCK_EX | LOCK_NB, error);
}

std::optional<SidecarLock> SidecarLock::tryAcquire(const QString &path, Mode mode, bool &busy, QString *error)
{
    return lock(path, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB, error, &busy);
}

std::optional<SidecarLock> SidecarLock::lock(const QString &path, int operation, QString *error, bool *busy)
{
    // busy starts false, so every failure before flock reports the lock as one that cannot be
    // tried, not as one that is held.
    if (busy)
        *busy = false;
    const QString lockPath = lockPathFor(path);
    if (!QDir().mkpath(QFileInfo(lockPath).absolutePath())) {
        ErrorSlot::fill(error, QStringLiteral("cannot make the folder of %1").arg(lockPath));
        return std::nullopt;
    }
    // O_CREAT lets the first caller create the file, and 0600 keeps it to the user; O_CLOEXEC
    // stops a child process started later from inheriting the descriptor and keeping the lock.
    UniqueFd fd(::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.isValid()) {
        ErrorSlot::fill(error, QStringLiteral("%1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    int result = 0;
    // A signal that interrupts a blocking wait restarts the wait instead of failing it.
    do
        result = ::flock(fd.get(), operation);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        if (busy)
            *busy = errno == EWOULDBLOCK;
        ErrorSlot::fill(error, QStringLiteral("%1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
        return std::nullopt;
    }
    return SidecarLock(std::move(fd));
}
