#include "platform/NoReplaceRename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool NoReplaceRename::placeWithoutReplacing(int fromFd, const QByteArray &from, int toFd, const QByteArray &to)
{
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    struct stat moving
    {};
    if (::fstatat(fromFd, from.constData(), &moving, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(moving.st_mode)) {
        // The name is claimed by an exclusive create, and the rename then takes the claim's place:
        // nothing another process makes there meanwhile is replaced.
        const int claim = ::openat(toFd, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (claim < 0)
            return false;
        ::close(claim);
        if (::renameat(fromFd, from.constData(), toFd, to.constData()) == 0)
            return true;
        const int error = errno;
        ::unlinkat(toFd, to.constData(), 0);
        errno = error;
        return false;
    }
    // A folder cannot take a file's place: its name is looked at first.
    struct stat existing
    {};
    if (::fstatat(toFd, to.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFd, from.constData(), toFd, to.constData()) == 0;
}

QString NoReplaceRename::renameNoReplace(const QString &from, const QString &to)
{
    if (placeWithoutReplacing(AT_FDCWD, QFile::encodeName(from), AT_FDCWD, QFile::encodeName(to)))
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}
