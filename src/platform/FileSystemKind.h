#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What kind of file system a folder lies on, read once from statfs(2) on a descriptor of the folder,
// and for a FUSE drive (whose driver statfs cannot tell) from the mount table.
// The one table of file-system types: the backup's walk asks whether it is a local disk to enter,
// the engine whether it keeps Unix times, modes and exact names without a probe, the index whether
// its files may be mapped into memory, and a refusal whether the drive keeps owners at all, or
// what is written to it.
class FileSystemKind
{
public:
    enum class Family
    {
        LocalDisk,  // ext2-4, XFS, Btrfs, F2FS, JFS, ReiserFS, ZFS, bcachefs
        Memory,     // tmpfs
        Layered,    // overlay (a container's root)
        Network,    // NFS, CIFS, SMB2
        Other,      // anything else: FAT, exFAT, FUSE, ramfs, ...
        Unreadable  // statfs failed
    };

    // The file system of the folder the descriptor is open on (an O_PATH descriptor does).
    static FileSystemKind ofDescriptor(int fd);
    // The file system holding the path (a link at its end is followed).
    static FileSystemKind ofPath(const QString &path);
    // The kind of a statfs(2) type ("f_type"), as a caller that already knows it names it; with the
    // mount table's type ("vfat", "fuse.fusefat", "fuseblk") and options, and the permission bits
    // the folder shows (on a drive that keeps no modes, those the mount gives every file).
    static FileSystemKind ofType(unsigned long type, const QString &mountType = {}, const QString &mountOptions = {},
                                 mode_t shownMode = 0);
    // The same from the folder's row of the mount table (/proc/self/mountinfo).
    static FileSystemKind ofMountRow(unsigned long type, const QByteArray &row, mode_t shownMode);

    // Whether the driver keeps what is written to a file: false for FAT through fusefat (at every
    // cluster size), which loses a page written to a file opened again and grown, or rewritten in
    // the middle, and may lose both files when a rename meets a long name it cannot place again.
    // Nothing is stored there (a backup's drive, a restore's folder); reading from it is sound.
    bool keepsFilesWritten() const;

    Family family() const { return mFamily; }
    // A local disk's, or one that keeps what a disk keeps (tmpfs, overlay): nanosecond times,
    // Unix modes, names compared exactly.
    bool keepsUnixTraits() const;
    // Whether a file on it may be shared between processes through a memory map written in
    // place: a local disk's, a memory or layered file system. A FUSE, FAT or network drive may
    // fault on such a write (SIGBUS), or not share it.
    bool backsSharedMemory() const { return keepsUnixTraits(); }
    // False for a drive that keeps no owners of its own (FAT, exFAT, NTFS, by the kernel or
    // through FUSE): every file shows the user it was mounted for.
    bool keepsOwners() const;
    // A FUSE drive mounted for every user of the computer (allow_other) whose driver checks no
    // modes (no default_permissions): any local user may read, change and remove anything on it,
    // whatever the modes it shows.
    bool checksNoModes() const;
    // Whether any local user may change and remove what is on the drive: one that checks no modes,
    // or one that keeps no modes of its own and gives every file a mode that lets others write
    // (exFAT or FAT mounted with umask=000, by the kernel or through FUSE for every user).
    bool openToOtherUsers() const;
    // A drive that keeps no modes of its own, reached by other users (by the kernel's driver, or
    // through FUSE for every user with its modes checked), whose mount gives every file a mode
    // that lets others read: the masks of its options (umask, fmask, dmask), or where the mount
    // table shows none (exfat-fuse keeps its umask to itself) the mode its folder shows.
    bool readableByOtherUsers() const;
    // The same for a mode that lets others write a file, or write in a folder.
    bool writableByOtherUsers() const;
    // The kind in words, for a message: "a memory file system (tmpfs)".
    QString description() const;

private:
    // Whether the modes such a drive gives every file let others have the bits asked for, on
    // files and on folders.
    bool othersAreGiven(mode_t onFiles, mode_t onFolders) const;

    FileSystemKind(Family family, unsigned long type, const QString &mountType, const QString &mountOptions,
                   mode_t shownMode)
        : mFamily(family)
        , mType(type)
        , mMountType(mountType)
        , mMountOptions(mountOptions)
        , mShownMode(shownMode)
    {}

    Family mFamily;
    unsigned long mType;
    QString mMountType;     // the type in the mount table ("vfat", "fuse.fusefat"); empty when unread
    QString mMountOptions;  // and its options there, the driver's own with the mount's
    mode_t mShownMode;      // the permission bits the folder shows
};
