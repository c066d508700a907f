#include "common/volumes/DriveFolders.h"

#include "common/texts/Brand.h"
#include "platform/EngineDriveNames.h"
#include "platform/ErrorSlot.h"
#include "platform/FileSystemKind.h"
#include "platform/OwnFile.h"
#include "platform/PathRoots.h"
#include "platform/ShellWord.h"
#include "platform/UniqueFd.h"
#include "platform/VolumeFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace DriveFolders {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kSharedStickyMode = 01777;

std::optional<struct stat> statOf(const QString &path)
{
    struct stat info
    {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// The refusal with its reason: no folder.
UniqueFd fail(QString *error, const QString &text)
{
    ErrorSlot::fill(error, text);
    return {};
}

// The file system and the mount a path lies on; a bind mount differs from its parent by its mount only.
std::optional<std::pair<dev_t, quint64>> mountOf(const QString &path)
{
    struct statx info
    {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_MNT_ID, &info) != 0)
        return std::nullopt;
    const quint64 mount = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    return std::pair{makedev(info.stx_dev_major, info.stx_dev_minor), mount};
}

// Where a folder lies on a drive: the volume's folder, the brand's folder in it, a user's folder in that, or deeper.
enum class Level
{
    Volume,
    Brand,
    User,
    Deeper
};

// A level as told to the user, with its path.
QString levelText(const QString &path, std::optional<Level> level)
{
    switch (level.value_or(Level::Deeper)) {
    case Level::Volume:
        return QStringLiteral("the drive's folder %1").arg(path);
    case Level::Brand:
        return QStringLiteral("the drive's shared backup folder %1").arg(path);
    case Level::User:
        return QStringLiteral("your backup folder %1").arg(path);
    case Level::Deeper:
        break;
    }
    return QStringLiteral("the folder %1").arg(path);
}

// Why the entry `name` of the folder held at folderFd, at `path` on the given level, is not a folder to
// go on through, with whose it is and who can clear it: its owner, the owner of the folder it lies in,
// or an administrator.
QString notAFolderText(int folderFd, const QString &name, const QString &path, std::optional<Level> level)
{
    const QString named = levelText(path, level);
    const UniqueFd entry(::openat(folderFd, QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.isValid())
        return QStringLiteral("%1 is not there").arg(named);
    struct stat info
    {};
    if (::fstat(entry.get(), &info) != 0 || S_ISDIR(info.st_mode))
        return QStringLiteral("%1 cannot be opened").arg(named);
    return QStringLiteral("%1 is not a folder but %2, %3: %4 can remove it (rm %5), then back up again")
        .arg(named, OwnFile::kindText(info), OwnFile::whoseText(info), OwnFile::removerText(info, folderFd),
             ShellWord::quoted(path));
}

// What an administrator may do to close root's folder open at fd to other users: the change of its mode
// given, or on a drive that keeps no modes (FAT, exFAT), where its mode is the one its mount gives every
// folder and no chmod changes it, a mount for this user alone.
QString administratorCloses(int fd, const QString &modeChange)
{
    if (FileSystemKind::ofDescriptor(fd).keepsOwners())
        return QStringLiteral("an administrator may %1").arg(modeChange);
    return QStringLiteral("the drive keeps no modes, so no chmod changes it: an administrator may mount the drive "
                          "for you alone (with the options uid=%1,umask=077)")
        .arg(::geteuid());
}

// A drive may be shared by the machine's users, each below a folder of its own in the brand's folder.
// The brand's folder is therefore made open to all and sticky (01777), so that no user but its owner
// can move or remove another's folder. One this user made otherwise is never widened (the user chose
// to keep the drive to themselves), only made sticky when others may write in it, and so is this
// user's own volume folder: in a folder others may write without the sticky bit, any user may rename
// any entry, the brand's folder too, and put one of theirs in its place while a backup writes there.
// Root's must be sticky or let no one else write in it, at both levels. Another user's is refused,
// sticky or not: its owner may still move any folder in it, this user's too. Below it, whoever else
// could change a folder could move this user's backups away or slip files of theirs in, so every level
// belongs to this user or root. Root's user folder must let no one else write in it, a deeper one of
// root's only when it is sticky (as the shared index folder is). This user's own folders that others
// may write are narrowed, but for a sticky one below the user folder (the index folder, shared by
// design). Where the file system keeps no modes (FAT) a change does not take, and every file there is
// the mounting user's anyway. "" when the level may be used, else the reason, naming the level, whose
// the folder is and who can clear it: where this user owns the folder it lies in (`ownsFolderAbove`),
// the user may move another's aside, sticky or not.
QString untrustedLevel(int fd, const QString &path, Level level, bool made, bool ownsFolderAbove)
{
    struct stat info
    {};
    const bool own = OwnFile::isOwnFolder(fd, &info);
    // Open as a folder: its status shows none only when it cannot be read.
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 cannot be examined").arg(levelText(path, level));
    const bool othersWrite = info.st_mode & (S_IWGRP | S_IWOTH);
    const bool sticky = info.st_mode & S_ISVTX;
    const QString named = levelText(path, level);
    const QString shellPath = ShellWord::quoted(path);
    const QString movesAside = ownsFolderAbove ? QStringLiteral("you can move it aside, as the folder it lies in is "
                                                                "yours (mv %1 %2), or ")
                                                     .arg(shellPath, ShellWord::quoted(path + QStringLiteral(".aside")))
                                               : QString();
    if (level == Level::Volume || level == Level::Brand) {
        if (level == Level::Brand && own && made)
            OwnFile::setMode(fd, kSharedStickyMode);
        else if (own && othersWrite && !sticky)
            OwnFile::setMode(fd, (info.st_mode & 07777) | S_ISVTX);
        if (!OwnFile::hasTrustedOwner(info))
            return QStringLiteral("%1 belongs to another user (%2), who may move any folder in it, yours too: "
                                  "%3that user or an administrator may give it to root (chown root %4), "
                                  "else back up to another drive")
                .arg(named, OwnFile::ownerText(info), movesAside, shellPath);
        if (own || sticky || !othersWrite)
            return {};
        return QStringLiteral("%1 is root's and can be changed by another user (open to all without the sticky "
                              "bit, it lets any user move the folders in it, yours too): %2, else back up to another "
                              "drive")
            .arg(named, administratorCloses(fd, QStringLiteral("make it sticky (chmod +t %1)").arg(shellPath)));
    }
    if (!OwnFile::hasTrustedOwner(info)) {
        const QString mounted = VolumeFacts::mountedForAnotherUser(path, info);
        return QStringLiteral("%1 belongs to another user (%2)").arg(named, OwnFile::ownerText(info)) +
               (mounted.isEmpty() ? QStringLiteral(": %1that user or an administrator can remove it or give it to "
                                                   "you, else back up to another drive")
                                        .arg(movesAside)
                                  : mounted);
    }
    if (!othersWrite)
        return {};
    if (own) {
        if (level == Level::User || !sticky)
            OwnFile::setMode(fd, kFolderMode);
        return {};
    }
    if (level == Level::Deeper && sticky)
        return {};
    return QStringLiteral("%1 is root's and can be changed by another user: %2, else back up to another drive")
        .arg(named, administratorCloses(fd, level == Level::Deeper
                                                ? QStringLiteral("make it sticky (chmod +t %1)").arg(shellPath)
                                                : QStringLiteral("close it to others (chmod go-w %1)").arg(shellPath)));
}

// The level of a folder on a drive; none above the volume's folder or off a drive.
std::optional<Level> levelOf(const QString &folder, const QString &brandFolder)
{
    if (brandFolder.isEmpty())
        return std::nullopt;
    if (folder == brandFolder)
        return Level::Brand;
    if (folder == QFileInfo(brandFolder).path())
        return Level::Volume;
    if (!folder.startsWith(brandFolder + u'/'))
        return std::nullopt;
    return folder.mid(brandFolder.size() + 1).contains(u'/') ? Level::Deeper : Level::User;
}

// "" when the folder at the descriptor may be used at its level, else the reason; made: this call made it;
// aboveFd: the folder it lies in, held, where known.
QString untrustedFolder(int fd, const QString &folder, const QString &brandFolder, bool made = false, int aboveFd = -1)
{
    const std::optional<Level> level = levelOf(folder, brandFolder);
    return level ? untrustedLevel(fd, folder, *level, made, aboveFd >= 0 && OwnFile::isOwnFolder(aboveFd)) : QString();
}

}  // namespace

QString brandFolderName()
{
    return Brand::pick(EngineDriveNames::kTarnixBrandFolder, EngineDriveNames::kQuellonBrandFolder);
}

QString volumeFolderOf(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QString marker = u'/' + brandFolderName();
    // A drive among the mounted ones is the first folder below their root, whatever its name.
    const QString volumes = QDir::cleanPath(PathRoots::volumesRoot());
    if (clean.startsWith(volumes + u'/')) {
        const QString volume = volumes + u'/' + clean.mid(volumes.size() + 1).section(u'/', 0, 0);
        const QString rest = clean.mid(volume.size());
        if (rest == marker || rest.startsWith(marker + u'/'))
            return volume;
    }
    for (qsizetype at = clean.indexOf(marker); at > 0; at = clean.indexOf(marker, at + 1)) {
        const qsizetype end = at + marker.size();
        if (end == clean.size() || clean.at(end) == u'/')
            return clean.left(at);
    }
    return {};
}

bool isConnected(const QString &volume)
{
    if (qEnvironmentVariableIntValue(kPlainFolderVolumesVariable) == 1 || VolumeFacts::isStartupVolume(volume))
        return QFileInfo(volume).isDir();
    // A folder on its parent's file system and mount is where a drive would be mounted, not the drive.
    const std::optional<std::pair<dev_t, quint64>> own = mountOf(volume);
    const std::optional<std::pair<dev_t, quint64>> parent = mountOf(QFileInfo(volume).path());
    return own && parent && QFileInfo(volume).isDir() && *own != *parent;
}

QString goneFromConnectedDrive(const QString &folder)
{
    const QString volume = volumeFolderOf(folder);
    if (volume.isEmpty() || !isConnected(volume))
        return {};
    return QStringLiteral("%1 was removed or replaced while its drive stayed connected").arg(folder);
}

UniqueFd openBelow(const QString &existing, const QString &path, QString *error)
{
    const QString top = QDir::cleanPath(existing);
    const QString target = QDir::cleanPath(path);
    if (existing.isEmpty() || !target.startsWith(top + u'/'))
        return fail(error, QStringLiteral("%1 is not a folder below %2").arg(path, existing));
    const QString volume = volumeFolderOf(target);
    if (!volume.isEmpty() && !isConnected(volume))
        return fail(error, QStringLiteral("the backup drive is not connected (%1)").arg(volume));
    // On a drive, everything lies on the volume's own device, reached from its folder held open
    // through no link; off a drive, from `existing`.
    if (!volume.isEmpty() && top != volume && !top.startsWith(volume + u'/'))
        return fail(error, QStringLiteral("%1 does not lie on the backup drive %2").arg(top, volume));
    const QString start = volume.isEmpty() ? top : volume;
    UniqueFd folder(::open(QFile::encodeName(start).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat startInfo
    {};
    if (!folder.isValid() || ::fstat(folder.get(), &startInfo) != 0)
        return fail(error, QStringLiteral("%1 is not there").arg(top));
    const dev_t device = startInfo.st_dev;
    // The folder `name` in the one held open, never through a link; `elsewhere` when it lies on another device.
    struct Opened
    {
        UniqueFd fd;
        bool elsewhere = false;
    };
    const auto openLevel = [&](const QString &name) {
        Opened next{UniqueFd(::openat(folder.get(), QFile::encodeName(name).constData(),
                                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))};
        struct stat info
        {};
        if (next.fd.isValid() && (::fstat(next.fd.get(), &info) != 0 || info.st_dev != device))
            next = Opened{UniqueFd(), true};
        return next;
    };
    // Every level from the volume's folder down is checked, those down to `existing` too: whichever
    // program reaches the drive first meets a volume's or brand folder others may change (and makes
    // the user's own sticky). Below `existing`, what is missing is made.
    const QString brandFolder = volume.isEmpty() ? QString() : volume + u'/' + brandFolderName();
    QString level = start;
    if (const QString reason = untrustedFolder(folder.get(), level, brandFolder); !reason.isEmpty())
        return fail(error, reason);
    const qsizetype found = top.mid(start.size() + 1).split(u'/', Qt::SkipEmptyParts).size();
    const QStringList names = target.mid(start.size() + 1).split(u'/', Qt::SkipEmptyParts);
    for (qsizetype at = 0; at < names.size(); ++at) {
        const QString &name = names.at(at);
        level += u'/' + name;
        const bool mayMake = at >= found;
        const bool made = mayMake && ::mkdirat(folder.get(), QFile::encodeName(name).constData(), kFolderMode) == 0;
        if (mayMake && !made && errno != EEXIST)
            return fail(error, QStringLiteral("the folder %1 cannot be made: %2")
                                   .arg(level, QString::fromLocal8Bit(std::strerror(errno))));
        Opened next = openLevel(name);
        if (!next.fd.isValid())
            return fail(error, next.elsewhere
                                   ? QStringLiteral("%1 does not lie on the backup drive %2").arg(level, volume)
                                   : notAFolderText(folder.get(), name, level, levelOf(level, brandFolder)));
        if (const QString reason = untrustedFolder(next.fd.get(), level, brandFolder, made, folder.get());
            !reason.isEmpty())
            return fail(error, reason);
        folder = std::move(next.fd);
    }
    return folder;
}

bool makeBelow(const QString &existing, const QString &path, QString *error)
{
    return openBelow(existing, path, error).isValid();
}

bool makeDataRoot(const QString &dataRoot, QString *error)
{
    const QString volume = volumeFolderOf(dataRoot);
    if (volume.isEmpty()) {
        ErrorSlot::fill(error, QStringLiteral("%1 is not a folder on a backup drive").arg(dataRoot));
        return false;
    }
    return makeBelow(volume, dataRoot, error);
}

std::optional<Identity> identityOf(const QString &folder)
{
    const std::optional<struct stat> info = statOf(folder);
    if (!info || !S_ISDIR(info->st_mode))
        return std::nullopt;
    return Identity{info->st_dev, info->st_ino};
}

bool isStillFolder(const QString &folder, const Identity &noted)
{
    if (identityOf(folder) != noted)
        return false;
    const QString volume = volumeFolderOf(folder);
    if (volume.isEmpty())
        return true;
    const std::optional<struct stat> volumeInfo = statOf(volume);
    return volumeInfo && volumeInfo->st_dev == noted.device && isConnected(volume);
}

QString movedByAnotherUser(const QString &folder, const Identity &noted)
{
    const QString clean = QDir::cleanPath(folder);
    const QString volume = volumeFolderOf(clean);
    const std::optional<struct stat> volumeInfo = volume.isEmpty() ? std::nullopt : statOf(volume);
    if (!volumeInfo || volumeInfo->st_dev != noted.device || !isConnected(volume))
        return {};
    // Every level was this user's or root's when the folder was made or found; one that is not now
    // was put there in place of the one checked, the brand's folder too (swapped in the volume's folder).
    // Each level is looked at in the one above it as held open, never through a link.
    UniqueFd above(::open(QFile::encodeName(volume).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    QString level = volume;
    for (const QString &name : clean.mid(volume.size()).split(u'/', Qt::SkipEmptyParts)) {
        level += u'/' + name;
        UniqueFd at(above.isValid()
                        ? ::openat(above.get(), QFile::encodeName(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC)
                        : -1);
        struct stat info
        {};
        if (!at.isValid() || ::fstat(at.get(), &info) != 0)
            break;
        if (!S_ISDIR(info.st_mode) || !OwnFile::hasTrustedOwner(info))
            return QStringLiteral("%1 was moved by another user").arg(level);
        above = std::move(at);
    }
    return {};
}

}  // namespace DriveFolders
