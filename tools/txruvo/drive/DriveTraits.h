#pragma once

#include "txruvo/run/Posix.h"

#include "platform/FileSystemKind.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <sys/stat.h>

// What a drive keeps of what the engine gives its files: how finely it keeps
// modification times, whether it keeps Unix modes, whether it folds letter
// case (two names that differ only by case are one name there), and which
// characters it cannot hold in a name. A local disk keeps all of it; FAT and
// exFAT drives keep whole seconds (or two), no modes, fold case and refuse
// " * : < > ? \ | and control characters. Learned once per run, from the file
// system's type or by a probe: a file of the run's own made in a folder of the
// engine's on that drive, given modes and times and looked up under its name
// in upper case, and names of its own that hold each of those characters.
// A Unix disk's folder with case folding switched on (ext4's "chattr +F") is
// probed as well.
class DriveTraits
{
public:
    // A drive that keeps everything, to the nanosecond (as a local ext4 disk).
    DriveTraits() = default;
    // Probes with a fresh file at `probePath` (a name of the run's own, in a
    // folder it may write in), removed again. A probe that cannot be made
    // learns nothing: the run meets the drive's trouble at its first copy.
    static DriveTraits probe(const QString &probePath);
    // What the drive of `folder` keeps: known from its type for the file
    // systems of Unix disks (ext4, XFS, Btrfs and the like), which keep
    // everything; any other (FAT, exFAT, a FUSE or network drive) is probed
    // with a file at the path `probePath` gives.
    static DriveTraits of(const QString &folder, const std::function<QString()> &probePath);
    // The same for the folder open as `folderFd` (for reading); none where a probe was needed and
    // could not be made there.
    static std::optional<DriveTraits> ofFolder(int folderFd, const std::function<QString()> &probePath);
    // Whether a folder's file system (FileSystemKind) and its own flags (FS_IOC_GETFLAGS) tell that
    // it keeps everything, without a probe: a Unix disk's folder that does not fold case.
    static bool keepsEverything(const FileSystemKind &kind, unsigned int folderFlags);
    // Whether the drive of a file of the run's own, open for writing, keeps Unix modes: known from
    // its type for a Unix disk, else as the probe finds it, on the file itself (left 0600 where kept).
    static bool keepsModesAt(int fd);

    std::chrono::nanoseconds timeResolution() const { return mResolution; }
    bool keepsExactTimes() const { return mResolution == std::chrono::nanoseconds(1); }
    // Whether the drive keeps times before 1980, which FAT-family drives cannot hold.
    bool keepsEarlyTimes() const { return mKeepsEarlyTimes; }
    // Whether a stored copy's own time cannot tell that its source changed, so that the item
    // marker keeps the source's exact time: on every probed drive, which may keep times coarsely
    // (a change within the same second), before 1980 not at all, or lose them when a file is
    // renamed (FAT through FUSE gives it the time of the rename). A Unix disk keeps them.
    bool recordsSourceTimes() const { return mRecordsSourceTimes; }
    bool keepsModes() const { return mKeepsModes; }
    bool foldsCase() const { return mFoldsCase; }
    // Why the drive cannot hold a name on the path, as the end of an error text:
    // ("/a/b:c/d") -> "the name b:c holds ':', which no name there may hold"; none when it can.
    std::optional<QString> nameRefusalOn(QStringView path) const;

    // Whether a time the drive holds stands for the time it was given.
    bool sameTime(const struct timespec &given, const struct timespec &kept) const;
    // Posix::sameItemContent at this drive's resolution: `kept` lies on this drive.
    bool sameItemContent(const Posix::FolderEntry &givenEntry, const struct stat &given,
                         const Posix::FolderEntry &keptEntry, const struct stat &kept) const;
    // Whether a regular file's permission bits differ from those the drive shows; never on a drive without modes.
    bool permissionsDiffer(const struct stat &given, const struct stat &kept) const;

private:
    // What the probe learns; none when it cannot make its file.
    static std::optional<DriveTraits> probed(const QString &probePath);

    std::chrono::nanoseconds mResolution{1};
    bool mKeepsEarlyTimes = true;
    bool mRecordsSourceTimes = false;
    bool mKeepsModes = true;
    bool mFoldsCase = false;
    QString mRefusedCharacters;  // of those FAT-family drives refuse, the ones this drive refused
};
