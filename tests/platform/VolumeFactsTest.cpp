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
// user checks none; exfat-fuse adds the kernel's checks). None of them backs a shared memory map.
TEST_F(VolumeFactsTest, TheMountTableTellsWhatAFuseDriveKeepsAndWhomItLetsIn)
{
    using FileSystem = DriveImage::FileSystem;
    const struct
    {
        FileSystem fileSystem;
        QString options;
        bool openToOthers;
    } cases[] = {
        {FileSystem::Fat32, "allow_other", true},
        {FileSystem::Fat32, "", false},
        {FileSystem::Fat32, "allow_other,default_permissions", false},
        {FileSystem::Exfat, "uid=0,umask=022,allow_other", false},
    };
    int index = 0;
    for (const auto &drive : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -o %2").arg(DriveImage::name(drive.fileSystem), drive.options).toStdString());
        const DriveImage image(drive.fileSystem, root() + "/mnt-" + QString::number(index++), drive.options);
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        ASSERT_TRUE(QDir().mkpath(image.mountPoint() + "/Drive"));
        const FileSystemKind kind = FileSystemKind::ofPath(image.mountPoint() + "/Drive");
        EXPECT_EQ(kind.openToOtherUsers(), drive.openToOthers);
        EXPECT_FALSE(kind.keepsOwners());
        EXPECT_FALSE(kind.backsSharedMemory());
    }
    const FileSystemKind local = FileSystemKind::ofPath(root());
    EXPECT_TRUE(local.keepsOwners());
    EXPECT_FALSE(local.openToOtherUsers());
    EXPECT_TRUE(local.backsSharedMemory());
}
