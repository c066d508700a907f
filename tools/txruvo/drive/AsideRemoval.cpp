#include "txruvo/drive/AsideRemoval.h"

#include "platform/NoReplaceRename.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Gives the entry back its name, unless another run named something there
// meanwhile: then it stays aside, and what that run named stays.
void putBack(const QByteArray &aside, const Posix::FolderEntry &entry)
{
    NoReplaceRename::placeWithoutReplacing(AT_FDCWD, aside, entry.folderFd, entry.name);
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
    if (fd.isValid() && ::fstat(fd.get(), &moved) == 0 && removable(fd.get(), moved) &&
        ::unlink(aside.constData()) == 0)
        return true;
    putBack(aside, entry);
    return false;
}
