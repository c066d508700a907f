#include "index/EarlierIndexMove.h"

#include "common/context/ProgramContext.h"
#include "index/IndexFiles.h"
#include "platform/NoReplaceRename.h"
#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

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
    for (const QString &side : IndexFiles::sideFilesOf(QString()))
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

// The folders whose move was tried in this program run.
struct TriedFolders
{
    std::mutex lock;
    QSet<QString> folders;
};

// Moves the file judged as `file`; why it stayed, or none when it moved. The private folder's
// lock is held, so the look before the rename of a drive that cannot refuse a name is safe.
std::optional<QString> move(int fromFd, int toFd, const Candidate &file)
{
    if (!NoReplaceRename::placeWithoutReplacing(fromFd, file.name, toFd, file.name))
        return errno == EEXIST ? QStringLiteral("a file of that name is in the user's folder already")
                               : QString::fromLocal8Bit(std::strerror(errno));
    struct stat moved
    {};
    if (::fstatat(toFd, file.name.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && moved.st_dev == file.device &&
        moved.st_ino == file.inode)
        return std::nullopt;
    // Not what was judged: it never stays among this user's files.
    ::unlinkat(toFd, file.name.constData(), 0);
    return QStringLiteral("replaced while it was moved");
}

}  // namespace

bool firstTry(const QString &sharedFolder)
{
    TriedFolders &tried = ProgramContext::current().sharedObject<TriedFolders>();
    const std::lock_guard locked(tried.lock);
    if (tried.folders.contains(sharedFolder))
        return false;
    tried.folders.insert(sharedFolder);
    return true;
}

Outcome moveInto(const QString &sharedFolder, int privateFd)
{
    Outcome outcome;
    const UniqueFd shared(
        ::open(QFile::encodeName(sharedFolder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!shared.isValid())
        return outcome;
    const QList<Candidate> files = ownFilesIn(shared.get());
    QList<QByteArray> movedNames;
    // Database files first: a side file without its database would be applied to another one.
    for (const bool sideFiles : {false, true}) {
        for (const Candidate &file : files) {
            const QByteArray database = databaseOf(file.name);
            if (database.isEmpty() == sideFiles)
                continue;
            const std::optional<QString> stayed =
                sideFiles && !movedNames.contains(database)
                    ? std::optional(QStringLiteral("its index file %1 did not move").arg(QFile::decodeName(database)))
                    : move(shared.get(), privateFd, file);
            if (stayed) {
                outcome.stayed.append(QStringLiteral("%1 (%2)").arg(QFile::decodeName(file.name), *stayed));
            } else {
                movedNames.append(file.name);
                outcome.moved.append(QFile::decodeName(file.name));
            }
        }
    }
    return outcome;
}

}  // namespace EarlierIndexMove
