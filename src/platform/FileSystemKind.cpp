#include "platform/FileSystemKind.h"

#include <linux/magic.h>
#include <sys/vfs.h>

namespace {

constexpr unsigned long kJfs = 0x3153464aUL;
constexpr unsigned long kZfs = 0x2fc12fc1UL;
constexpr unsigned long kBcachefs = 0xca451a4eUL;
constexpr unsigned long kCifs = 0xff534d42UL;
constexpr unsigned long kSmb2 = 0xfe534d42UL;

FileSystemKind::Family familyOf(unsigned long type)
{
    using Family = FileSystemKind::Family;
    switch (type) {
    case EXT4_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case kJfs:
    case kZfs:
    case kBcachefs:
        return Family::LocalDisk;
    case TMPFS_MAGIC:
        return Family::Memory;
    case OVERLAYFS_SUPER_MAGIC:
        return Family::Layered;
    case NFS_SUPER_MAGIC:
    case kCifs:
    case kSmb2:
        return Family::Network;
    default:
        return Family::Other;
    }
}

}  // namespace

FileSystemKind FileSystemKind::ofDescriptor(int fd)
{
    struct statfs info
    {};
    if (fd < 0 || ::fstatfs(fd, &info) != 0)
        return FileSystemKind(Family::Unreadable, 0);
    return ofType(static_cast<unsigned long>(info.f_type));
}

FileSystemKind FileSystemKind::ofType(unsigned long type) { return FileSystemKind(familyOf(type), type); }

bool FileSystemKind::keepsUnixTraits() const
{
    return mFamily == Family::LocalDisk || mFamily == Family::Memory || mFamily == Family::Layered;
}

QString FileSystemKind::description() const
{
    switch (mFamily) {
    case Family::LocalDisk:
        return QStringLiteral("a local disk's file system");
    case Family::Memory:
        return QStringLiteral("a memory file system (tmpfs)");
    case Family::Network:
        return QStringLiteral("a network file system");
    case Family::Unreadable:
        return QStringLiteral("a file system that cannot be read");
    case Family::Layered:
    case Family::Other:
        break;
    }
    return QStringLiteral("a file system of type 0x%1").arg(quint64(mType), 0, 16);
}
