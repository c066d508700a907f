/*
 * Holds a run's lock file in a folder. take() creates and flocks it for the live run. find() lets
 * a later run judge what stands at another run's lock name: gone, not the user's own, still held,
 * or ended and now held by the finder.
 */
#include "txruvo/drive/RunLock.h"

#include "platform/OwnFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

UniqueFd RunLock::take(int folderFd, const QByteArray &name)
{
    // This is an unnamed file in the folder. It is locked first and only then linked to `name`
    // through /proc, so the name never shows an unlocked lock.
    UniqueFd lock(::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (lock.isValid()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(lock.get());
        // linkat fails with EEXIST when something already stands at `name`. The fallback below
        // then fails the same way through O_EXCL, and errno is left as EEXIST.
        if (::flock(lock.get(), LOCK_EX) == 0 &&
            ::linkat(AT_FDCWD, self.constData(), folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return lock;
    }
    // Without unnamed files (or the right to name them): named, then locked.
    lock.reset(::openat(folderFd, name.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
    // ENOLCK and EOPNOTSUPP mean the drive has no flock, so the file is kept unlocked. Any other
    // failure removes the name and restores errno, which unlinkat and the close may overwrite.
    if (lock.isValid() && ::flock(lock.get(), LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
        const int error = errno;
        ::unlinkat(folderFd, name.constData(), 0);
        lock.reset();
        errno = error;
    }
    return lock;
}

RunLock::Found RunLock::find(int folderFd, const QByteArray &name)
{
    Found found;
    // The file is opened read-only, which is enough for flock. O_NONBLOCK keeps a FIFO at the name
    // from blocking the open.
    found.lock.reset(::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The state starts as Alive. So any open error other than ENOENT or a link leaves the run's
    // files untouched.
    if (!found.lock.isValid()) {
        // A link at the name (ELOOP) is no lock of the engine's; one that cannot be opened keeps its run.
        if (errno == ENOENT)
            found.state = Found::State::Gone;
        else if (errno == ELOOP && ::fstatat(folderFd, name.constData(), &found.status, AT_SYMLINK_NOFOLLOW) == 0)
            found.state = Found::State::NotOwn;
        return found;
    }
    switch (OwnFile::verdictOf(found.lock.get(), &found.status)) {
    case OwnFile::Verdict::Own:
        break;
    // A file whose ownership cannot be judged is treated like a live run, and its files stay.
    case OwnFile::Verdict::Unreadable:
        found.lock.reset();
        return found;
    case OwnFile::Verdict::Foreign:
    case OwnFile::Verdict::NotRegular:
    case OwnFile::Verdict::SecondName:
        found.lock.reset();
        found.state = Found::State::NotOwn;
        return found;
    }
    // A non-blocking exclusive lock succeeds only when no process holds the file, which means its
    // run died. On success the lock is kept, so `lock` returns held.
    if (::flock(found.lock.get(), LOCK_EX | LOCK_NB) == 0)
        found.state = Found::State::Ended;
    else
        found.lock.reset();
    return found;
}
