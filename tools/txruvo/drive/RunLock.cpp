#include "txruvo/drive/RunLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

UniqueFd RunLock::take(int folderFd, const QByteArray &name)
{
    UniqueFd lock(::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
    if (lock.isValid()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(lock.get());
        if (::flock(lock.get(), LOCK_EX) == 0 &&
            ::linkat(AT_FDCWD, self.constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return lock;
    }
    // Without unnamed files (or the right to name them): named, then locked.
    lock.reset(::openat(folderFd, name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644));
    if (lock.isValid() && ::flock(lock.get(), LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
        const int error = errno;
        ::unlinkat(folderFd, name.constData(), 0);
        lock.reset();
        errno = error;
    }
    return lock;
}

bool RunLock::hasEnded(int folderFd, const QByteArray &name, UniqueFd *lock)
{
    *lock = UniqueFd(::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!lock->isValid())
        return errno == ENOENT;
    return ::flock(lock->get(), LOCK_EX | LOCK_NB) == 0;
}
