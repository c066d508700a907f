#pragma once

#include <QString>

// What kind of file system a folder lies on, read once from statfs(2) on a descriptor of the folder,
// and for a FUSE drive (whose driver statfs cannot tell) from the mount table.
// The one table of file-system types: the backup's walk asks whether it is a local disk to enter,
// the engine whether it keeps Unix times, modes and exact names without a probe, the index whether
// its files may be mapped into memory, and a refusal whether the drive keeps owners at all.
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
    // The kind of a statfs(2) type ("f_type"), as a caller that already knows it names it; for a
    // FUSE drive, with the mount table's type ("fuse.fusefat", "fuseblk") and options.
    static FileSystemKind ofType(unsigned long type, const QString &mountType = {}, const QString &mountOptions = {});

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
    // modes (no default_permissions): any local user may read and move anything on it, whatever
    // the modes it shows.
    bool openToOtherUsers() const;
    // The kind in words, for a message: "a memory file system (tmpfs)".
    QString description() const;

private:
    FileSystemKind(Family family, unsigned long type, const QString &mountType, const QString &mountOptions)
        : mFamily(family)
        , mType(type)
        , mMountType(mountType)
        , mMountOptions(mountOptions)
    {}

    Family mFamily;
    unsigned long mType;
    QString mMountType;     // a FUSE drive's type in the mount table; empty otherwise
    QString mMountOptions;  // and its options there, the driver's own with the mount's
};
