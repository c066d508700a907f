#include "platform/FileSystemKind.h"

#include "platform/UniqueFd.h"

#include <QFile>

#include <optional>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace {

constexpr unsigned long kJfs = 0x3153464aUL;
constexpr unsigned long kZfs = 0x2fc12fc1UL;
constexpr unsigned long kBcachefs = 0xca451a4eUL;
constexpr unsigned long kCifs = 0xff534d42UL;
constexpr unsigned long kSmb2 = 0xfe534d42UL;
constexpr unsigned long kNtfs = 0x5346544eUL;
constexpr unsigned long kNtfs3 = 0x7366746eUL;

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

struct MountEntry
{
    QString type;
    QString options;
};

// "<mount id> <parent> <major:minor> <root> <mount point> <options> [fields] - <type> <source> <options>":
// its type ("fuse.fusefat") and its options, the mount's and the driver's own
// ("rw,nosuid,user_id=0,allow_other").
MountEntry mountEntryIn(const QByteArray &row)
{
    const qsizetype separator = row.indexOf(" - ");
    if (separator < 0)
        return {};
    const QList<QByteArray> own = row.left(separator).split(' ');
    const QList<QByteArray> driver = row.mid(separator + 3).split(' ');
    return {QString::fromUtf8(driver.value(0)), QString::fromUtf8(own.value(5) + ',' + driver.value(2))};
}

// The mount table's row of the mount the descriptor lies on.
QByteArray mountRowOf(int fd)
{
    struct statx info
    {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID))
        return {};
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    const QByteArray id = QByteArray::number(quint64(info.stx_mnt_id)) + ' ';
    for (const QByteArray &line : table.readAll().split('\n')) {
        if (line.startsWith(id))
            return line;
    }
    return {};
}

bool hasOption(const QString &options, const QString &option) { return options.split(u',').contains(option); }

// The octal value of "name=0022" among the options.
std::optional<uint> maskOption(const QString &options, QLatin1String name)
{
    const QString prefix = QString(name) + u'=';
    for (const QString &option : options.split(u',')) {
        bool read = false;
        const uint mask = option.startsWith(prefix) ? option.mid(prefix.size()).toUInt(&read, 8) : 0;
        if (read)
            return mask;
    }
    return std::nullopt;
}

}  // namespace

FileSystemKind FileSystemKind::ofDescriptor(int fd)
{
    struct statfs info
    {};
    if (fd < 0 || ::fstatfs(fd, &info) != 0)
        return FileSystemKind(Family::Unreadable, 0, {}, {}, 0);
    struct stat shown
    {};
    if (::fstat(fd, &shown) != 0)
        shown.st_mode = 0;
    return ofMountRow(static_cast<unsigned long>(info.f_type), mountRowOf(fd), shown.st_mode & 07777);
}

FileSystemKind FileSystemKind::ofMountRow(unsigned long type, const QByteArray &row, mode_t shownMode)
{
    const MountEntry entry = mountEntryIn(row);
    return ofType(type, entry.type, entry.options, shownMode);
}

FileSystemKind FileSystemKind::ofPath(const QString &path)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC));
    return ofDescriptor(fd.get());
}

FileSystemKind FileSystemKind::ofType(unsigned long type, const QString &mountType, const QString &mountOptions,
                                      mode_t shownMode)
{
    return FileSystemKind(familyOf(type), type, mountType, mountOptions, shownMode);
}

bool FileSystemKind::keepsFilesWritten() const
{
    return !(mType == FUSE_SUPER_MAGIC && mMountType == QLatin1String("fuse.fusefat"));
}

bool FileSystemKind::keepsOwners() const
{
    switch (mType) {
    case MSDOS_SUPER_MAGIC:  // vfat and msdos
    case EXFAT_SUPER_MAGIC:
    case kNtfs:
    case kNtfs3:
        return false;
    default:
        break;
    }
    // The FUSE drivers of such drives: exFAT's and NTFS's on a block device, FAT's and exFAT's on
    // an image.
    static const QStringList kWithoutOwners{QStringLiteral("fuseblk"), QStringLiteral("fuse.fusefat"),
                                            QStringLiteral("fuse.exfat")};
    return !kWithoutOwners.contains(mMountType);
}

bool FileSystemKind::checksNoModes() const
{
    return mType == FUSE_SUPER_MAGIC && hasOption(mMountOptions, QStringLiteral("allow_other")) &&
           !hasOption(mMountOptions, QStringLiteral("default_permissions"));
}

bool FileSystemKind::openToOtherUsers() const { return checksNoModes() || writableByOtherUsers(); }

bool FileSystemKind::readableByOtherUsers() const
{
    // Others read a file when its mode lets them read, and reach it when the folders' let them search.
    return othersAreGiven(S_IROTH, S_IXOTH);
}

bool FileSystemKind::writableByOtherUsers() const
{
    // Others change a file when its mode lets them write it, and remove or replace any entry of a
    // folder whose mode lets them write and search it.
    return othersAreGiven(S_IWOTH, 0) || othersAreGiven(0, S_IWOTH | S_IXOTH);
}

bool FileSystemKind::othersAreGiven(mode_t onFiles, mode_t onFolders) const
{
    if (keepsOwners())
        return false;
    // Through FUSE only a mount for every user lets others in at all.
    if (mType == FUSE_SUPER_MAGIC && !hasOption(mMountOptions, QStringLiteral("allow_other")))
        return false;
    const std::optional<uint> umask = maskOption(mMountOptions, QLatin1String("umask"));
    const std::optional<uint> fileMask = maskOption(mMountOptions, QLatin1String("fmask"));
    const std::optional<uint> folderMask = maskOption(mMountOptions, QLatin1String("dmask"));
    if (umask || fileMask || folderMask)
        return !(fileMask.value_or(umask.value_or(0)) & onFiles) &&
               !(folderMask.value_or(umask.value_or(0)) & onFolders);
    // Where the mount table shows no masks, every file shows the mode its folder does.
    const mode_t wanted = onFiles | onFolders;
    return (mShownMode & wanted) == wanted;
}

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
    // The mount table's name of the type ("exfat", "fuseblk") says more to a user than its number.
    if (!mMountType.isEmpty())
        return QStringLiteral("a file system of type %1").arg(mMountType);
    return QStringLiteral("a file system of type 0x%1").arg(quint64(mType), 0, 16);
}
