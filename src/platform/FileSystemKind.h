#pragma once

#include <QString>

// What kind of file system a folder lies on, read once from statfs(2) on a descriptor of the folder.
// The one table of file-system types: the backup's walk asks whether it is a local disk to enter,
// the engine whether it keeps Unix times, modes and exact names without a probe.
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
    // The kind of a statfs(2) type ("f_type"), as a caller that already knows it names it.
    static FileSystemKind ofType(unsigned long type);

    Family family() const { return mFamily; }
    // A local disk's, or one that keeps what a disk keeps (tmpfs, overlay): nanosecond times,
    // Unix modes, names compared exactly.
    bool keepsUnixTraits() const;
    // The kind in words, for a message: "a memory file system (tmpfs)".
    QString description() const;

private:
    FileSystemKind(Family family, unsigned long type)
        : mFamily(family)
        , mType(type)
    {}

    Family mFamily;
    unsigned long mType;
};
