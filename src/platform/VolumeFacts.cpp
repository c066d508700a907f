/*
 * Answers questions about the file system under a path from stat, QStorageInfo and sysfs.
 * isStartupVolume, usedBytes and isConnectedViaUsb answer false or 0 when the path cannot be
 * examined, rather than reporting an error; mountedForAnotherUser gives an empty string where the
 * file system keeps owners.
 */
#include "platform/VolumeFacts.h"

#include "platform/FileSystemKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <optional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace VolumeFacts {
namespace {

std::optional<struct stat> statOf(const QString &path)
{
    struct stat info
    {};
    // An empty path is refused without calling stat; stat follows links, so callers see the
    // target's device and inode.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

}  // namespace

QString mountedForAnotherUser(const QString &path, const struct stat &status)
{
    if (FileSystemKind::ofPath(path).keepsOwners())
        return {};
    // The owner shown is the id the drive was mounted for; the uid= suggested is this process's
    // effective user id.
    return QStringLiteral("; the drive is mounted for user id %1: mounted with your user id (the option uid=%2), it "
                          "lets you back up there")
        .arg(status.st_uid)
        .arg(::geteuid());
}

bool isStartupVolume(const QString &path)
{
    const auto candidate = statOf(path);
    const auto root = statOf(QStringLiteral("/"));
    // The same device and inode as "/" means the same directory, even when it is reached through a
    // link.
    return candidate && root && candidate->st_dev == root->st_dev && candidate->st_ino == root->st_ino;
}

quint64 usedBytes(const QString &path)
{
    const QStorageInfo storage(path);
    // Negative sizes are taken as unknown.
    if (!storage.isValid() || storage.bytesTotal() < 0 || storage.bytesFree() < 0)
        return 0;
    // A free count at or above the total gives 0 rather than wrapping the unsigned result.
    return storage.bytesTotal() > storage.bytesFree() ? quint64(storage.bytesTotal() - storage.bytesFree()) : 0;
}

bool isConnectedViaUsb(const QString &path, const QString &sysRoot)
{
    const auto info = statOf(path);
    if (!info)
        return false;
    // The device of the file system holding the path, in the "major:minor" form the sysfs entries
    // are named by, such as "8:17".
    const QString device = QStringLiteral("%1:%2").arg(major(info->st_dev)).arg(minor(info->st_dev));
    // The entry leads to the device's place in the device tree, such as
    // .../usb2/2-1/2-1:1.0/host6/.../block/sdb/sdb1 for a partition of a USB disk.
    const QString devicePath = QFileInfo(sysRoot + "/dev/block/" + device).canonicalFilePath();
    // canonicalFilePath follows the link and is empty when the entry does not exist.
    if (devicePath.isEmpty())
        return false;
    static const QRegularExpression kUsbBus(QStringLiteral("^usb\\d+$"));
    const QStringList components =
        devicePath.mid(QDir::cleanPath(QFileInfo(sysRoot).canonicalFilePath()).size()).split('/', Qt::SkipEmptyParts);
    return std::any_of(components.cbegin(), components.cend(),
                       [](const QString &component) { return kUsbBus.match(component).hasMatch(); });
}

}  // namespace VolumeFacts
