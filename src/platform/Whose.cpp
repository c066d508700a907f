/*
 * Words for refusal messages drawn from a stat result: the kind of entry, its owner, and who may
 * remove it, each owner check comparing against this process's effective user id.
 */
#include "platform/Whose.h"

#include "platform/OwnFile.h"

#include <unistd.h>

namespace Whose {

QString kindOf(const struct stat &status)
{
    // Only the file-type bits are compared; sockets and devices fall through to "a special file".
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("a file");
    case S_IFLNK:
        return QStringLiteral("a link");
    case S_IFIFO:
        return QStringLiteral("a FIFO");
    case S_IFDIR:
        return QStringLiteral("a folder");
    default:
        return QStringLiteral("a special file");
    }
}

QString ownerOf(const struct stat &status)
{
    if (status.st_uid == ::geteuid())
        return QStringLiteral("yours");
    if (status.st_uid == 0)
        return QStringLiteral("root's");
    return QStringLiteral("another user's (%1)").arg(OwnFile::ownerText(status));
}

QString removerOf(const struct stat &status, bool ownsFolder)
{
    // Owning the folder is enough, whoever owns the entry; root's entries are only reached when
    // neither holds.
    if (ownsFolder || status.st_uid == ::geteuid())
        return QStringLiteral("you");
    if (status.st_uid == 0)
        return QStringLiteral("an administrator");
    return QStringLiteral("that user or an administrator");
}

}  // namespace Whose
