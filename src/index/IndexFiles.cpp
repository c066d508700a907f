#include "index/IndexFiles.h"

#include "common/files/IndexFolderPlace.h"
#include "common/volumes/DriveFolders.h"
#include "index/EarlierIndexMove.h"
#include "index/IndexHealth.h"
#include "platform/ErrorSlot.h"
#include "platform/NoReplaceRename.h"
#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"
#include "platform/VolumeFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IndexFiles {
namespace {

constexpr mode_t kPrivateFile = 0600;
const char *const kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

// Opened without following a link; the open file itself is asked who owns it. Only as a path
// (O_PATH): closing a real descriptor of a database file would drop every lock SQLite holds on
// it in this process, and another thread's connection to the index may be reading or writing.
UniqueFd openUnfollowed(const QByteArray &native)
{
    return UniqueFd(::open(native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// This user's file is narrowed to 0600; another's answers false.
bool keepPrivate(int fd)
{
    struct stat info
    {};
    if (!OwnFile::isOwn(fd, &info))
        return false;
    if ((info.st_mode & 07777) != kPrivateFile)
        OwnFile::setMode(fd, kPrivateFile);
    return true;
}

// Makes the private folder in its parent, held open at parentFd; its descriptor, or none with the reason.
UniqueFd makePrivateFolder(int parentFd, const QString &folder, QString *error)
{
    constexpr mode_t kPrivateFolder = 0700;
    const QByteArray native = QFile::encodeName(QFileInfo(folder).fileName());
    if (::mkdirat(parentFd, native.constData(), kPrivateFolder) != 0 && errno != EEXIST) {
        ErrorSlot::fill(error, QStringLiteral("the index folder %1 cannot be made: %2")
                                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        return {};
    }
    UniqueFd fd(::openat(parentFd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info
    {};
    if (!fd.isValid()) {
        ErrorSlot::fill(error,
                        QStringLiteral("the index folder %1 is not a folder (a link is never followed)").arg(folder));
        return {};
    }
    if (!OwnFile::isOwnFolder(fd.get(), &info)) {
        ErrorSlot::fill(error, QStringLiteral("the index folder %1 belongs to another user").arg(folder) +
                                   VolumeFacts::mountedForAnotherUser(folder, info));
        return {};
    }
    // On a drive that keeps no modes (FAT) the change does not take; every file there is the mounting user's.
    if ((info.st_mode & 07777) != kPrivateFolder)
        ::fchmod(fd.get(), kPrivateFolder);
    return fd;
}

// Another user who made the entry at this user's private name in the shared folder first (a
// folder or a link) would keep the user's index out for good: this user can remove no folder of
// theirs. Where this user owns the shared folder, whose owner may rename any entry of it though it
// is sticky, the entry is renamed aside, in the folder held open as it was checked, under a name that
// says whose it is and ends in a random part: a name the other user could make first (from their id
// and their folder's inode) would keep the entry in place. One taken all the same is passed over for
// another. Else, or where the move fails, the refusal says who can clear it. False with the reason.
bool clearPrivateName(int sharedFd, const QString &folder, QString *error)
{
    constexpr int kAsideTries = 16;
    const QByteArray name = QFile::encodeName(QFileInfo(folder).fileName());
    const UniqueFd entryFd(::openat(sharedFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat entry
    {};
    // What cannot be asked here, and an entry of this user's own (whatever it is), makePrivateFolder
    // asks again and tells.
    if (!entryFd.isValid() || OwnFile::verdictOf(entryFd.get(), &entry) != OwnFile::Verdict::Foreign)
        return true;
    const QString owner = OwnFile::ownerText(entry);
    if (!OwnFile::isOwnFolder(sharedFd)) {
        ErrorSlot::fill(error, QStringLiteral("the index folder %1 was made by another user (%2) before you: "
                                              "that user or an administrator can remove it, then back up again")
                                   .arg(folder, owner));
        return false;
    }
    const QByteArray asidePrefix = name + ".made-by-uid-" + QByteArray::number(entry.st_uid) + '-';
    QByteArray aside;
    int failure = EEXIST;
    for (int tries = 0; failure == EEXIST && tries < kAsideTries; ++tries) {
        aside = asidePrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        failure = NoReplaceRename::placeWithoutReplacing(sharedFd, name, sharedFd, aside) ? 0 : errno;
    }
    // Gone meanwhile: the name is free, and makePrivateFolder meets whatever stands there next.
    if (failure == ENOENT)
        return true;
    if (failure != 0) {
        ErrorSlot::fill(error, QStringLiteral("the index folder %1, made by another user (%2), cannot be moved aside: "
                                              "%3; that user or an administrator can remove it, then back up again")
                                   .arg(folder, owner, QString::fromLocal8Bit(std::strerror(failure))));
        return false;
    }
    IndexTraceLog::write(QStringLiteral("The index folder %1 was made by another user (%2) before this user's: it "
                                        "was moved aside to %3, and this user's own made in its place.")
                             .arg(folder, owner, QFile::decodeName(aside)));
    return true;
}

// Makes the index folder the machine's users share when missing (see ensureIndexFolder) and holds it
// open as it was checked; none, with the reason, when it cannot be made or may not be used.
UniqueFd openSharedFolder(const QString &folder, QString *error)
{
    constexpr mode_t kSharedSticky = 01777;
    const QString clean = QDir::cleanPath(folder);
    // On a drive, only below its brand folder, which the drive's first backup made.
    const QString volume = DriveFolders::volumeFolderOf(clean);
    const QString existing =
        volume.isEmpty() ? QFileInfo(clean).path() : volume + u'/' + DriveFolders::brandFolderName();
    QString reason;
    UniqueFd fd = DriveFolders::openBelow(existing, clean, &reason);
    if (!fd.isValid()) {
        ErrorSlot::fill(error, QStringLiteral("the index folder %1 cannot be made: %2").arg(folder, reason));
        return {};
    }
    struct stat info
    {};
    // On a drive without modes (FAT) the change does not take; every file there is this user's anyway.
    if (OwnFile::isOwnFolder(fd.get(), &info)) {
        if ((info.st_mode & 07777) != kSharedSticky)
            OwnFile::setMode(fd.get(), kSharedSticky);
        return fd;
    }
    // Another user's index folder is theirs to empty, rename or fill with files of this user's names.
    if (!OwnFile::hasTrustedOwner(info)) {
        ErrorSlot::fill(error, QStringLiteral("the index folder %1 belongs to another user").arg(folder) +
                                   VolumeFacts::mountedForAnotherUser(folder, info));
        return {};
    }
    if (OwnFile::othersMayChange(fd.get(), info)) {
        ErrorSlot::fill(error, QStringLiteral("the index folder %1 lets other users remove its files").arg(folder));
        return {};
    }
    return fd;
}

}  // namespace

QStringList sideFilesOf(const QString &path)
{
    QStringList paths;
    for (const char *suffix : kSideFileSuffixes)
        paths.append(path + QLatin1String(suffix));
    return paths;
}

bool isOwnOrAbsent(const QString &path)
{
    const UniqueFd fd = openUnfollowed(QFile::encodeName(path));
    if (!fd.isValid())
        return errno == ENOENT;
    return OwnFile::isOwn(fd.get());
}

bool claimPrivateFile(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    const UniqueFd fd = openUnfollowed(native);
    if (!fd.isValid() && errno == ENOENT)
        return true;
    if (fd.isValid() && keepPrivate(fd.get()))
        return true;
    // The folder's owner may remove any file of its sticky folder: judged on the folder held open,
    // and the name removed in it.
    const UniqueFd folder(
        ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.isValid() && OwnFile::isOwnFolder(folder.get()) &&
        ::unlinkat(folder.get(), QFile::encodeName(QFileInfo(path).fileName()).constData(), 0) == 0)
        return true;
    ErrorSlot::fill(error, foreignFileText(path));
    return false;
}

QString foreignFileText(const QString &path)
{
    return QStringLiteral("%1 belongs to another user and is left alone").arg(path);
}

bool claimDatabaseFile(const QString &path, bool create, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    UniqueFd fd = openUnfollowed(native);
    if (!fd.isValid() && errno == ENOENT && create) {
        // A file made here is open nowhere else, so this descriptor may be a real one.
        fd.reset(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFile));
        if (!fd.isValid() && errno == EEXIST)
            fd = openUnfollowed(native);
    }
    if (fd.isValid() ? !keepPrivate(fd.get()) : errno != ENOENT) {
        ErrorSlot::fill(error, foreignFileText(path));
        return false;
    }
    for (const QString &side : sideFilesOf(path))
        if (!claimPrivateFile(side, error))
            return false;
    return true;
}

bool ensureIndexFolder(const QString &folder, QString *error)
{
    const QString clean = QDir::cleanPath(folder);
    const QString shared = IndexFolderPlace::sharedFolderOf(clean);
    // The folder is made in its parent held open as it was checked: the shared folder, or any other
    // (a test's, one off a drive), which must be there.
    UniqueFd parent;
    if (!shared.isEmpty()) {
        parent = openSharedFolder(shared, error);
        if (!parent.isValid() || !clearPrivateName(parent.get(), clean, error))
            return false;
    } else {
        parent.reset(::open(QFile::encodeName(QFileInfo(clean).path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent.isValid()) {
            ErrorSlot::fill(
                error,
                QStringLiteral("the index folder %1 cannot be made: the folder above it is not there").arg(folder));
            return false;
        }
    }
    const UniqueFd fd = makePrivateFolder(parent.get(), clean, error);
    if (!fd.isValid())
        return false;
    if (shared.isEmpty() || !EarlierIndexMove::firstTry(shared))
        return true;
    // Held while the earlier index moves: another program of the user opens it only once it is whole here.
    while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {}
    const EarlierIndexMove::Outcome outcome = EarlierIndexMove::moveInto(shared, fd.get());
    ::flock(fd.get(), LOCK_UN);
    if (!outcome.moved.isEmpty())
        IndexTraceLog::write(QStringLiteral("The index files %1 of an earlier version were moved from %2 into %3.")
                                 .arg(outcome.moved.join(QStringLiteral(", ")), shared, clean));
    if (!outcome.stayed.isEmpty())
        IndexTraceLog::write(QStringLiteral("The index files %1 of an earlier version stayed in %2, not moved into %3.")
                                 .arg(outcome.stayed.join(QStringLiteral(", ")), shared, clean));
    return true;
}

}  // namespace IndexFiles
