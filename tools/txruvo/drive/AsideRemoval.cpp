#include "txruvo/drive/AsideRemoval.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Gives the entry back its name, unless another run named something there
// meanwhile: then it stays aside, and what that run named stays.
void putBack(const QByteArray &aside, const Posix::FolderEntry &entry)
{
    if (::renameat2(AT_FDCWD, aside.constData(), entry.folderFd, entry.name.constData(), RENAME_NOREPLACE) == 0 ||
        (errno != EINVAL && errno != ENOSYS))
        return;
    // A drive without an exclusive rename (FUSE exFAT): the name is taken by an
    // exclusive create first, which the rename then replaces.
    const UniqueFd claim(
        ::openat(entry.folderFd, entry.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (claim.isValid())
        ::renameat(AT_FDCWD, aside.constData(), entry.folderFd, entry.name.constData());
}

}  // namespace

bool AsideRemoval::removeIf(const Posix::FolderEntry &entry, const QString &asidePath, const Judge &removable)
{
    const QByteArray aside = Posix::native(asidePath);
    if (::renameat(entry.folderFd, entry.name.constData(), AT_FDCWD, aside.constData()) != 0)
        return false;
    struct stat moved
    {};
    const UniqueFd fd(::open(aside.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.isValid() && ::fstat(fd.get(), &moved) == 0 && removable(moved) && ::unlink(aside.constData()) == 0)
        return true;
    putBack(aside, entry);
    return false;
}
