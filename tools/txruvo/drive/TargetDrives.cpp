/*
 * Walks down a path below the restore target one folder at a time. Each file system is learned the
 * first time a folder held on it is seen. Rules are cached by device number under a mutex and kept
 * for the object's life, so the pointers rulesOf returns stay valid. Each level is made or entered
 * by the Drive of the folder above it, and the folder finally reached is checked against its own
 * drive too. inPlace later checks that each learned folder still stands at its path.
 */
#include "txruvo/drive/TargetDrives.h"

#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

TargetDrives::TargetDrives(const QString &target, Hooks hooks)
    : mTarget(target)
    , mHooks(std::move(hooks))
{}

Drive::Walk TargetDrives::holdFolders(int rootFd, const QString &relativePath, std::optional<mode_t> mode,
                                      QStringList *made)
{
    // The target itself: the run's caller chose it, and it is not judged.
    UniqueFd root(::openat(rootFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.isValid())
        return Drive::Walk::failed({{}, errno});
    // The target's held folder has an empty relative path, which makes it the top of the walk.
    auto held = std::make_shared<const Drive::HeldFolder>(Drive::HeldFolder{QString(), std::move(root)});
    for (const QString &folder : Drive::foldersDownTo(relativePath)) {
        // The level's name lies in the folder above it, on that folder's drive.
        const Rules *rules = rulesOf(*held);
        if (!rules)
            return Drive::Walk::failed({{}, errno});
        // A refused drive fails the walk before its level is made or entered.
        if (rules->refusal)
            return Drive::Walk::failed({rules->refusal});
        bool madeHere = false;
        Drive::Walk level = rules->drive->holdLevel(held->fd.get(), folder, mode, &madeHere);
        if (madeHere && made)
            *made << folder;
        if (!level.folder)
            return level;
        held = std::move(level.folder);
    }
    // The folder reached may lie on a drive of its own (a mount point).
    const Rules *rules = rulesOf(*held);
    if (!rules)
        return Drive::Walk::failed({{}, errno});
    if (rules->refusal)
        return Drive::Walk::failed({rules->refusal});
    return {{}, false, held};
}

const TargetDrives::Rules *TargetDrives::rulesOf(const Drive::HeldFolder &folder)
{
    struct stat status
    {};
    if (::fstat(folder.fd.get(), &status) != 0)
        return nullptr;
    QMutexLocker locker(&mLock);
    // operator[] inserts an empty entry first. On failure that entry is erased again, with errno
    // saved around the erase, so the next folder on the same device tries to learn it anew.
    std::unique_ptr<const Rules> &rules = mDrives[status.st_dev];
    if (!rules) {
        rules = learn(folder);
        if (!rules) {
            const int error = errno;
            mDrives.erase(status.st_dev);
            errno = error;
            return nullptr;
        }
        // learned runs under the lock, once per device, with the path of the first folder held
        // there.
        mHooks.learned(*rules, joinPath(mTarget, rules->folderPath));
    }
    return rules.get();
}

std::unique_ptr<const TargetDrives::Rules> TargetDrives::learn(const Drive::HeldFolder &folder)
{
    UniqueFd readable(::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.isValid())
        return nullptr;
    const FileSystemKind kind = FileSystemKind::ofDescriptor(readable.get());
    const QString shown = mHooks.naming.shownPath(folder.relativePath);
    // Nothing is probed on a drive that is refused: the probe writes files there.
    const std::optional<DriveRefusal> refusal =
        kind.keepsFilesWritten() ? std::nullopt : std::optional(DriveRefusal::ofUnkeptFiles(mHooks.naming.verb, shown));
    // On a refused drive the traits stay default, because the probe, which writes a file, is never
    // run there. A probe that yields no traits also leaves the defaults.
    const DriveTraits traits =
        refusal ? DriveTraits() : DriveTraits::ofFolder(readable.get(), [&] {
                                      return mHooks.probePath(folder.fd.get(), folder.relativePath);
                                  }).value_or(DriveTraits());
    // A name put aside goes to a name of the run's own on the same drive.
    Drive::Naming naming = mHooks.naming;
    // Aside names are made in this drive's first learned folder, through the readable descriptor
    // that the Rules keep open as `folder`.
    naming.asidePath = [this, fd = readable.get(), relative = folder.relativePath] {
        return mHooks.probePath(fd, relative);
    };
    auto drive = std::make_unique<Drive>(mTarget, traits, std::move(naming));
    return std::make_unique<const Rules>(
        Rules{kind, traits, std::move(drive), std::move(readable), folder.relativePath, refusal});
}

bool TargetDrives::inPlace() const
{
    QMutexLocker locker(&mLock);
    for (const auto &[device, rules] : mDrives) {
        if (rules->refusal)
            continue;  // nothing was written there
        struct stat held
        {};
        struct stat named
        {};
        // The check fails when the first folder has no links left (it was deleted), when its path
        // no longer resolves, or when the path now names a different device or inode.
        if (::fstat(rules->folder.get(), &held) != 0 || held.st_nlink == 0 ||
            !Posix::statPath(joinPath(mTarget, rules->folderPath), &named) || named.st_dev != held.st_dev ||
            named.st_ino != held.st_ino)
            return false;
    }
    return true;
}
