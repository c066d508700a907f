#include "index/EarlierIndexMove.h"

#include "index/IndexFileOwner.h"
#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace EarlierIndexMove {
namespace {

struct Candidate
{
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
};

// The database file a side file belongs to; empty for any other file.
QByteArray databaseOf(const QByteArray &name)
{
    for (const QString &side : IndexFileOwner::sideFilesOf(QString()))
        if (const QByteArray suffix = side.toLatin1(); name.endsWith(suffix) && name.size() > suffix.size())
            return name.chopped(suffix.size());
    return {};
}

// This user's regular files of one name in the folder, as their descriptors show them.
QList<Candidate> ownFilesIn(int folderFd)
{
    QList<Candidate> found;
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return found;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const UniqueFd fd(::openat(folderFd, entry->d_name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info
        {};
        if (fd.isValid() && OwnFile::isOwn(fd.get(), &info))
            found.append({name, info.st_dev, info.st_ino});
    }
    ::closedir(listing);
    return found;
}

// Moves the file judged as `file`; false when the name no longer held it, or the move failed.
bool move(int fromFd, int toFd, const Candidate &file)
{
    if (::renameat2(fromFd, file.name.constData(), toFd, file.name.constData(), RENAME_NOREPLACE) != 0)
        return false;
    struct stat moved
    {};
    if (::fstatat(toFd, file.name.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && moved.st_dev == file.device &&
        moved.st_ino == file.inode)
        return true;
    // Not what was judged: it never stays among this user's files.
    ::unlinkat(toFd, file.name.constData(), 0);
    return false;
}

}  // namespace

QStringList moveInto(const QString &sharedFolder, int privateFd)
{
    QStringList moved;
    const UniqueFd shared(
        ::open(QFile::encodeName(sharedFolder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!shared.isValid())
        return moved;
    const QList<Candidate> files = ownFilesIn(shared.get());
    QList<QByteArray> movedNames;
    // Database files first: a side file without its database would be applied to another one.
    for (const bool sideFiles : {false, true}) {
        for (const Candidate &file : files) {
            const QByteArray database = databaseOf(file.name);
            if (database.isEmpty() == sideFiles || (sideFiles && !movedNames.contains(database)))
                continue;
            if (move(shared.get(), privateFd, file)) {
                movedNames.append(file.name);
                moved.append(QFile::decodeName(file.name));
            }
        }
    }
    return moved;
}

}  // namespace EarlierIndexMove
