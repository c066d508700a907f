#include "platform/VolumeFacts.h"
#include "platform/FileSystemKind.h"
#include "support/DriveImage.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class VolumeFactsTest : public SandboxFixture
{};

TEST_F(VolumeFactsTest, TheStartUpVolumeIsTheRootFolderOrAnEntryLeadingToIt)
{
    ASSERT_TRUE(QFile::link("/", volumes() + "/Startup"));
    QDir().mkpath(volumes() + "/Backup");
    EXPECT_TRUE(VolumeFacts::isStartupVolume("/"));
    EXPECT_TRUE(VolumeFacts::isStartupVolume(volumes() + "/Startup"));
    EXPECT_FALSE(VolumeFacts::isStartupVolume(volumes() + "/Backup"));
    EXPECT_FALSE(VolumeFacts::isStartupVolume(volumes() + "/Missing"));
}

// A fake sysfs tree: the device entry of the sandbox's own file system leads
// to a place in the device tree, on a USB bus or not.
TEST_F(VolumeFactsTest, UsbIsToldFromTheBlockDevicePlaceInSysfs)
{
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(volumes()).constData(), &info), 0);
    const QString device = QStringLiteral("%1:%2").arg(major(info.st_dev)).arg(minor(info.st_dev));
    const struct
    {
        const char *devicePlace;  // under <sys>/devices; null: no entry for the device
        bool usb;
    } cases[] = {
        {"pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", true},
        {"pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", false},
        {"virtual/block/usbdisk0", false},
        {nullptr, false},
    };
    for (const auto &test : cases) {
        const QString sys = root() + "/sys-" + QString::number(&test - cases);
        QDir().mkpath(sys + "/dev/block");
        if (test.devicePlace) {
            QDir().mkpath(sys + "/devices/" + test.devicePlace);
            ASSERT_TRUE(QFile::link(sys + "/devices/" + test.devicePlace, sys + "/dev/block/" + device));
        }
        EXPECT_EQ(VolumeFacts::isConnectedViaUsb(volumes(), sys), test.usb)
            << (test.devicePlace ? test.devicePlace : "none");
    }
    EXPECT_FALSE(VolumeFacts::isConnectedViaUsb(volumes() + "/Missing"));
}

TEST_F(VolumeFactsTest, UsedBytesOfAVolumeAndNoneOfAMissingPath)
{
    EXPECT_GT(VolumeFacts::usedBytes("/"), 0u);
    EXPECT_EQ(VolumeFacts::usedBytes(root() + "/missing/place"), 0u);
}

// A drive that keeps no owners shows every file as the user it was mounted for:
// another user's file there comes with the next step, mounting it for this
// user; a disk that keeps owners has none.
TEST_F(VolumeFactsTest, ADriveMountedForAnotherUserNamesTheOptionThatMountsItForThisOne)
{
    const auto ownedBy = [](uid_t owner) {
        struct stat status
        {};
        status.st_uid = owner;
        return status;
    };
    for (const DriveImage::FileSystem fileSystem : {DriveImage::FileSystem::Exfat, DriveImage::FileSystem::Fat32}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const DriveImage drive(fileSystem, root() + "/mnt-" + DriveImage::name(fileSystem),
                               fileSystem == DriveImage::FileSystem::Exfat ? "uid=0,umask=022" : "");
        ASSERT_TRUE(drive.isMounted()) << qPrintable(drive.reason());
        EXPECT_EQ(VolumeFacts::mountedForAnotherUser(drive.mountPoint(), ownedBy(0)),
                  QStringLiteral("; the drive is mounted for user id 0: mounted with your user id (the option "
                                 "uid=%1), it lets you back up there")
                      .arg(::geteuid()));
    }
    EXPECT_EQ(VolumeFacts::mountedForAnotherUser(volumes(), ownedBy(1000)), QString());
}

// What statfs cannot tell of a FUSE drive the mount table does: that it keeps no owners, and
// whether its driver leaves every local user past the modes it shows (fusefat mounted for every
// user checks none; exfat-fuse adds the kernel's checks). None of them backs a shared memory map,
// and fusefat, however mounted, does not keep what is written.
TEST_F(VolumeFactsTest, TheMountTableTellsWhatAFuseDriveKeepsAndWhomItLetsIn)
{
    using FileSystem = DriveImage::FileSystem;
    const struct
    {
        FileSystem fileSystem;
        QString options;
        bool openToOthers;
        bool readableByOthers;
    } cases[] = {
        {FileSystem::Fat32, "allow_other", true, false},
        {FileSystem::Fat32, "", false, false},
        // fusefat shows every file 0700.
        {FileSystem::Fat32, "allow_other,default_permissions", false, false},
        // exfat-fuse run by root mounts for every user, with its modes checked, and keeps its umask
        // out of the mount table: the mode its folders show tells.
        {FileSystem::Exfat, "uid=0,umask=022,allow_other", false, true},
        {FileSystem::Exfat, "uid=0,umask=077", false, false},
        // Every file shows a mode that lets others write: they change and remove what is there.
        {FileSystem::Exfat, "uid=0,umask=000,allow_other", true, true},
    };
    int index = 0;
    for (const auto &drive : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -o %2").arg(DriveImage::name(drive.fileSystem), drive.options).toStdString());
        const DriveImage image(drive.fileSystem, root() + "/mnt-" + QString::number(index++), drive.options);
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        ASSERT_TRUE(QDir().mkpath(image.mountPoint() + "/Drive"));
        const FileSystemKind kind = FileSystemKind::ofPath(image.mountPoint() + "/Drive");
        EXPECT_EQ(kind.openToOtherUsers(), drive.openToOthers);
        EXPECT_EQ(kind.readableByOtherUsers(), drive.readableByOthers);
        EXPECT_FALSE(kind.keepsOwners());
        EXPECT_FALSE(kind.backsSharedMemory());
        EXPECT_EQ(kind.keepsFilesWritten(), drive.fileSystem != FileSystem::Fat32);
    }
    const FileSystemKind local = FileSystemKind::ofPath(root());
    EXPECT_TRUE(local.keepsOwners());
    EXPECT_TRUE(local.keepsFilesWritten());
    EXPECT_FALSE(local.openToOtherUsers());
    EXPECT_FALSE(local.readableByOtherUsers());
    EXPECT_TRUE(local.backsSharedMemory());
}

// Each drive's row of the mount table decides whether its driver keeps what is written (every
// driver but fusefat: the kernel's FAT driver too) and whether its backups are told open to other
// users of the computer.
TEST_F(VolumeFactsTest, EachMountTableRowTellsWhetherItsDriverKeepsFilesAndTheOpenToOthersNotice)
{
    constexpr unsigned long kExt4 = 0xEF53;
    constexpr unsigned long kMsdos = 0x4d44;
    constexpr unsigned long kFuse = 0x65735546;
    const auto row = [](const char *type, const char *source, const char *options) {
        return QByteArray("46 27 7:1 / /media/alice/STICK rw,nosuid,nodev,relatime - ") + type + ' ' + source + ' ' +
               options;
    };
    const struct
    {
        const char *name;
        unsigned long type;
        QByteArray row;
        mode_t shownMode;
        bool keepsFilesWritten;
        bool openToOthers;
        bool readableByOthers;
    } cases[] = {
        {"ext4", kExt4, row("ext4", "/dev/sdb1", "rw"), 0755, true, false, false},
        {"vfat as a desktop mounts it", kMsdos, row("vfat", "/dev/sdb1", "rw,uid=1000,gid=1000,fmask=0022,dmask=0022"),
         0755, true, false, true},
        {"vfat private", kMsdos, row("vfat", "/dev/sdb1", "rw,uid=1000,gid=1000,fmask=0077,dmask=0077"), 0700, true,
         false, false},
        {"vfat, files private, folders open", kMsdos, row("vfat", "/dev/sdb1", "rw,uid=1000,fmask=0177,dmask=0022"),
         0755, true, false, false},
        {"fusefat for its user", kFuse, row("fuse.fusefat", "fusefat", "rw,user_id=1000,group_id=1000"), 0700, false,
         false, false},
        {"fusefat for every user", kFuse, row("fuse.fusefat", "fusefat", "rw,user_id=0,group_id=0,allow_other"), 0700,
         false, true, false},
        {"fusefat for every user, modes checked", kFuse,
         row("fuse.fusefat", "fusefat", "rw,user_id=0,group_id=0,default_permissions,allow_other"), 0700, false, false,
         false},
        {"exfat-fuse, umask 022", kFuse,
         row("fuseblk", "/dev/loop1", "rw,user_id=0,group_id=0,default_permissions,allow_other,blksize=4096"), 0755,
         true, false, true},
        {"exfat-fuse, umask 077", kFuse,
         row("fuseblk", "/dev/loop1", "rw,user_id=0,group_id=0,default_permissions,allow_other,blksize=4096"), 0700,
         true, false, false},
        {"exfat-fuse for its user only", kFuse,
         row("fuseblk", "/dev/loop1", "rw,user_id=1000,group_id=1000,default_permissions,blksize=4096"), 0755, true,
         false, false},
        {"vfat open to all", kMsdos, row("vfat", "/dev/sdb1", "rw,uid=1000,gid=1000,fmask=0000,dmask=0000"), 0777, true,
         true, true},
        {"vfat, folders open to changes", kMsdos, row("vfat", "/dev/sdb1", "rw,uid=1000,fmask=0022,dmask=0000"), 0777,
         true, true, true},
        {"exfat-fuse, umask 000", kFuse,
         row("fuseblk", "/dev/loop1", "rw,user_id=0,group_id=0,default_permissions,allow_other,blksize=4096"), 0777,
         true, true, true},
        {"exfat-fuse for every user, no checks", kFuse,
         row("fuseblk", "/dev/loop1", "rw,user_id=0,group_id=0,allow_other,blksize=4096"), 0700, true, true, false},
    };
    for (const auto &drive : cases) {
        SCOPED_TRACE(drive.name);
        const FileSystemKind kind = FileSystemKind::ofMountRow(drive.type, drive.row, drive.shownMode);
        EXPECT_EQ(kind.keepsFilesWritten(), drive.keepsFilesWritten);
        EXPECT_EQ(kind.openToOtherUsers(), drive.openToOthers);
        EXPECT_EQ(kind.readableByOtherUsers(), drive.readableByOthers);
    }
}
