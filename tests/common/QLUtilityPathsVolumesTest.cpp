#include "common/utility/QLUtility.h"
#include "common/volumes/DriveFolders.h"
#include "platform/ShellWord.h"
#include "platform/VolumeFacts.h"
#include "support/DriveImage.h"
#include "support/IsolatedRerun.h"
#include "support/OtherUser.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class QLUtilityPathsVolumesTest : public SandboxFixture
{};

TEST_F(QLUtilityPathsVolumesTest, PartialReadsStopAtTheEndOfTheFile)
{
    const QString path = root() + "/output.txt";
    writeText(path, "0123456789");
    EXPECT_EQ(*QLUtility::dataWithContentsOfFile(path, 7, 5242880), "789");
    EXPECT_EQ(*QLUtility::dataWithContentsOfFile(path, 2, 3), "234");
    EXPECT_EQ(*QLUtility::dataWithContentsOfFile(path, 4), "0123");
    EXPECT_EQ(*QLUtility::dataWithContentsOfFile(path, 10, 5), "");
    EXPECT_EQ(*QLUtility::dataWithContentsOfFile(path, 50, 5), "");
    EXPECT_FALSE(QLUtility::dataWithContentsOfFile(root() + "/missing.txt", 0, 5).has_value());
}

TEST_F(QLUtilityPathsVolumesTest, SmallPathAndTextTests)
{
    writeText(root() + "/file", "x");
    EXPECT_TRUE(QLUtility::isWritableFileAtPath(root() + "/file"));
    EXPECT_TRUE(QLUtility::isWritableFileAtPath(root()));
    EXPECT_FALSE(QLUtility::isWritableFileAtPath(root() + "/missing"));

    EXPECT_EQ(QLUtility::LocateCharecter("a/b/c", '/'), 1);
    EXPECT_EQ(QLUtility::LocateCharecter("abc", '/'), -1);

    EXPECT_TRUE(QLUtility::isSupportedImage("/p/photo.JPG"));
    EXPECT_TRUE(QLUtility::isSupportedImage("/p/scan.tiff"));
    EXPECT_FALSE(QLUtility::isSupportedImage("/p/movie.mov"));
    EXPECT_FALSE(QLUtility::isSupportedImage("/p/jpg"));
    EXPECT_FALSE(QLUtility::isSupportedImageFile("/p/a.PNG", {"jpg"}));
}

TEST_F(QLUtilityPathsVolumesTest, VolumesAreTheFoldersOfTheVolumesRootWithTheStartUpVolumeAsRoot)
{
    QDir().mkpath(volumes() + "/Backup");
    QDir().mkpath(volumes() + "/Archive Disk");
    ASSERT_TRUE(QFile::link("/", volumes() + "/Startup"));
    writeText(volumes() + "/note.txt", "not a volume");
    EXPECT_EQ(QLUtility::listMountedVolumesPaths(),
              (QStringList{volumes() + "/Archive Disk", volumes() + "/Backup", "/"}));

    QDir(volumes()).removeRecursively();
    EXPECT_TRUE(QLUtility::listMountedVolumesPaths().isEmpty());
}

TEST_F(QLUtilityPathsVolumesTest, TimeMachineFoldersAreTheVolumesDatabaseFoldersInVolumeOrder)
{
    EXPECT_TRUE(QLUtility::timeMachineFolders().isEmpty());
    QDir().mkpath(volumes() + "/Zeta/Backups.backupdb");
    QDir().mkpath(volumes() + "/Alpha/Backups.backupdb/Office");
    QDir().mkpath(volumes() + "/Plain/Documents");
    writeText(volumes() + "/Odd/Backups.backupdb", "a file of that name");
    QDir().mkpath(volumes() + "/Nested/Inner/Backups.backupdb");  // only a volume's top level counts
    EXPECT_EQ(QLUtility::timeMachineFolders(),
              (QStringList{volumes() + "/Alpha/Backups.backupdb", volumes() + "/Zeta/Backups.backupdb"}));
}

TEST_F(QLUtilityPathsVolumesTest, FileSizesResolveLinksAndMissingPathsAreEmpty)
{
    writeText(root() + "/five.txt", "12345");
    ASSERT_TRUE(QFile::link(root() + "/five.txt", root() + "/link-to-five"));
    ASSERT_TRUE(QFile::link(root() + "/gone.txt", root() + "/dangling"));
    EXPECT_EQ(QLUtility::calculateSizeOfFile(root() + "/five.txt"), 5u);
    EXPECT_EQ(QLUtility::calculateSizeOfFile(root() + "/link-to-five"), 5u);
    EXPECT_EQ(QLUtility::calculateSizeOfFile(root() + "/missing"), 0u);
    EXPECT_EQ(QLUtility::calculateSizeOfFile(root() + "/dangling"), 0u);
}

// Links inside a folder are not followed: neither out of the folder to a big
// file, nor back up into a parent (which would loop).
TEST_F(QLUtilityPathsVolumesTest, FolderSizeSumsItsOwnFilesWithoutFollowingLinks)
{
    const QString folder = root() + "/tree";
    writeText(folder + "/a.txt", "12345");
    writeText(folder + "/sub/.hidden", "123");
    writeText(folder + "/sub/deeper/b.bin", QByteArray(1000, 'x'));
    QDir().mkpath(folder + "/empty");
    writeText(root() + "/outside.bin", QByteArray(100000, 'y'));
    ASSERT_TRUE(QFile::link(root() + "/outside.bin", folder + "/to-outside"));
    ASSERT_TRUE(QFile::link(folder, folder + "/sub/loop"));
    EXPECT_EQ(QLUtility::calculateSizeOfFile(folder, std::chrono::microseconds(0)), 1008u);
    EXPECT_EQ(QLUtility::calculateSizeOfFile(folder + "/empty", std::chrono::microseconds(0)), 0u);
}

TEST_F(QLUtilityPathsVolumesTest, RootAndListedVolumesAreMeasuredButASlashedVolumePathIsWalked)
{
    writeText(volumes() + "/Backup/five.txt", "12345");
    EXPECT_EQ(QLUtility::calculateSizeOfFile(volumes() + "/Backup/", std::chrono::microseconds(0)), 5u);
    // The used bytes of the file system (other programs on the machine may
    // change them meanwhile), never the 5 bytes of the walk.
    const quint64 measured = QLUtility::calculateSizeOfFile(volumes() + "/Backup");
    EXPECT_NE(measured, 5u);
    EXPECT_NEAR(double(measured), double(VolumeFacts::usedBytes(volumes())), double(quint64(64) << 20));
    EXPECT_NEAR(double(QLUtility::calculateSizeOfFile("/")), double(VolumeFacts::usedBytes("/")),
                double(quint64(64) << 20));
}

// What the programs make on a backup drive: the data root from the brand's
// folder down, never the drive's own folder (a mount point) or anything above.
class DriveFoldersTest : public SandboxFixture
{
protected:
    QString volume() const { return volumes() + "/Drive"; }
    QString dataRoot() const { return volume() + "/TarnixVidezud/ann/Office"; }
    static mode_t modeOf(const QString &path)
    {
        struct stat info
        {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    }
};

TEST_F(DriveFoldersTest, TheDataRootIsMadeOnlyBelowAVolumeThatIsThere)
{
    QString error;
    EXPECT_FALSE(DriveFolders::makeDataRoot(dataRoot(), &error));
    EXPECT_TRUE(error.contains("not connected")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(volume())) << "a missing drive is never made";

    EXPECT_FALSE(DriveFolders::makeDataRoot(root() + "/elsewhere/ann/Office", &error)) << "no brand folder";
    EXPECT_FALSE(QFileInfo::exists(root() + "/elsewhere"));

    ASSERT_TRUE(QDir().mkpath(volume()));
    EXPECT_TRUE(DriveFolders::makeDataRoot(dataRoot(), &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dataRoot()).isDir());
    EXPECT_TRUE(DriveFolders::makeDataRoot(dataRoot())) << "once there, it is found";
    EXPECT_EQ(DriveFolders::volumeFolderOf(dataRoot()), volume());

    // A drive named as the brand's folder is a drive all the same.
    const QString sameName = volumes() + "/TarnixVidezud";
    EXPECT_EQ(DriveFolders::volumeFolderOf(sameName + "/TarnixVidezud/ann/Office"), sameName);
    EXPECT_FALSE(DriveFolders::makeDataRoot(sameName + "/TarnixVidezud/ann/Office"));
    EXPECT_FALSE(QFileInfo::exists(sameName));
}

TEST_F(DriveFoldersTest, ALinkOnTheDriveIsNeverFollowed)
{
    ASSERT_TRUE(QDir().mkpath(volume()));
    ASSERT_TRUE(QDir().mkpath(root() + "/system disk"));
    ASSERT_TRUE(QFile::link(root() + "/system disk", volume() + "/TarnixVidezud"));
    EXPECT_FALSE(DriveFolders::makeDataRoot(dataRoot()));
    EXPECT_TRUE(QDir(root() + "/system disk").isEmpty());
}

TEST_F(DriveFoldersTest, AFolderRemovedOrMovedIsNoLongerTheOneNoted)
{
    ASSERT_TRUE(QDir().mkpath(dataRoot()));
    const auto noted = DriveFolders::identityOf(dataRoot());
    ASSERT_TRUE(noted.has_value());
    EXPECT_TRUE(DriveFolders::isStillFolder(dataRoot(), *noted));

    ASSERT_TRUE(QDir().rename(volume(), volume() + " 1"));
    ASSERT_TRUE(QDir().mkpath(dataRoot()));  // another folder in its place
    EXPECT_FALSE(DriveFolders::isStillFolder(dataRoot(), *noted));
    ASSERT_TRUE(QDir(volume()).removeRecursively());
    EXPECT_FALSE(DriveFolders::isStillFolder(dataRoot(), *noted));
}

// A drive's mount folder that stays when the drive is gone (fstab, systemd) is
// a folder of the system disk: nothing may land there. A drive is the folder
// only while another file system or mount is on it; the sandbox's plain
// folders count through their variable.
TEST_F(DriveFoldersTest, AMountFolderWithoutItsDriveIsNotTheDrive)
{
    switch (rerunInMountNamespace()) {
    case MountNamespace::Parent:
        return;
    case MountNamespace::CannotMount:
        GTEST_SKIP() << "this machine allows no user and mount namespace: no drive can be mounted";
    case MountNamespace::Child:
        break;
    }
    qunsetenv(DriveFolders::kPlainFolderVolumesVariable);
    const QByteArray mountPoint = QFile::encodeName(volume());
    ASSERT_TRUE(QDir().mkpath(volume()));
    QString error;
    EXPECT_FALSE(DriveFolders::isConnected(volume()));
    EXPECT_FALSE(DriveFolders::makeDataRoot(dataRoot(), &error));
    EXPECT_TRUE(error.contains("not connected")) << error.toStdString();
    EXPECT_TRUE(QDir(volume()).isEmpty()) << "nothing is made in the mount folder";

    const QString disk = root() + "/another disk folder";
    ASSERT_TRUE(QDir().mkpath(disk));
    const struct
    {
        const char *name;
        std::function<int()> mount;
    } drives[] = {
        {"memory file system", [&] { return ::mount("none", mountPoint.constData(), "tmpfs", 0, nullptr); }},
        // The same device as its parent: only its mount tells it apart.
        {"bind mount",
         [&] {
             return ::mount(QFile::encodeName(disk).constData(), mountPoint.constData(), nullptr, MS_BIND, nullptr);
         }},
    };
    for (const auto &drive : drives) {
        SCOPED_TRACE(drive.name);
        ASSERT_EQ(drive.mount(), 0) << std::strerror(errno);
        EXPECT_TRUE(DriveFolders::isConnected(volume()));
        ASSERT_TRUE(DriveFolders::makeDataRoot(dataRoot(), &error)) << error.toStdString();
        const auto noted = DriveFolders::identityOf(dataRoot());
        ASSERT_TRUE(noted.has_value());
        EXPECT_TRUE(DriveFolders::isStillFolder(dataRoot(), *noted));

        ASSERT_EQ(::umount(mountPoint.constData()), 0) << std::strerror(errno);
        EXPECT_FALSE(DriveFolders::isStillFolder(dataRoot(), *noted));
        EXPECT_FALSE(DriveFolders::makeDataRoot(dataRoot()));
        EXPECT_TRUE(QDir(volume()).isEmpty());
    }
    EXPECT_TRUE(QFileInfo(disk + "/TarnixVidezud/ann/Office").isDir()) << "the bind mount's backup is on its disk";

    qputenv(DriveFolders::kPlainFolderVolumesVariable, "1");
    EXPECT_TRUE(DriveFolders::isConnected(volume()));
    EXPECT_TRUE(DriveFolders::makeDataRoot(dataRoot()));
}

// A drive shared by the machine's users: each user's folder, and what lies
// below it, belongs to that user or root, so that no other user can move the
// backups away or slip files in. Whoever reached the drive first gains nothing.
TEST_F(DriveFoldersTest, AUserFolderAnotherUserHoldsIsRefused)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString brand = volume() + "/TarnixVidezud";
    const QString userFolder = brand + "/ann";
    const QByteArray native = QFile::encodeName(userFolder);
    ASSERT_TRUE(QDir().mkpath(brand));
    ASSERT_EQ(::chmod(QFile::encodeName(brand).constData(), 01777), 0);  // a brand folder all users share
    OtherUser::openPathTo(brand);

    QString error;
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0755", userFolder}), 0);
    EXPECT_FALSE(DriveFolders::makeDataRoot(dataRoot(), &error));
    EXPECT_TRUE(error.contains(userFolder + " belongs to another user")) << error.toStdString();
    EXPECT_TRUE(QDir(userFolder).isEmpty()) << "nothing is made in another user's folder";
    ASSERT_EQ(OtherUser::run({"rmdir", userFolder}), 0);

    // The user's own folders that others could write in are closed to them; a sticky one deeper
    // down (as the index folder is) stays shared.
    ASSERT_EQ(::mkdir(native.constData(), 0777), 0);
    ASSERT_EQ(::chmod(native.constData(), 0777), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(dataRoot()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dataRoot()).constData(), 0777), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(userFolder + "/.index").constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(userFolder + "/.index").constData(), 01777), 0);
    EXPECT_TRUE(DriveFolders::makeDataRoot(dataRoot(), &error)) << error.toStdString();
    EXPECT_TRUE(DriveFolders::makeDataRoot(userFolder + "/.index", &error)) << error.toStdString();
    EXPECT_EQ(modeOf(userFolder), 0755u);
    EXPECT_EQ(modeOf(dataRoot()), 0755u);
    EXPECT_EQ(modeOf(userFolder + "/.index"), 01777u);

    // A level deeper down that another user holds: made by this user, then given away.
    const QString computerFolder = userFolder + "/Laptop";
    ASSERT_EQ(::mkdir(QFile::encodeName(computerFolder).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(computerFolder).constData(), OtherUser::kUid, OtherUser::kUid), 0);
    EXPECT_FALSE(DriveFolders::makeDataRoot(computerFolder + "/Home", &error));
    EXPECT_TRUE(error.contains(computerFolder + " belongs to another user")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(computerFolder + "/Home"));
}

// The brand's folder holds a folder of each user sharing the drive: the program
// makes it open to all and sticky, so that no user can move another's folder;
// one the user made is never widened. One that another user made is refused,
// sticky or not (its owner may move any folder in it), with what clears it: the
// user who owns the volume's folder may move it aside; once given to root, it is
// shared. A volume's folder of another user's likewise.
TEST_F(DriveFoldersTest, TheBrandFolderIsSharedAndStickyAndOneAnotherUserHoldsIsRefused)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString brand = volume() + "/TarnixVidezud";
    const QByteArray nativeBrand = QFile::encodeName(brand);
    ASSERT_TRUE(QDir().mkpath(volume()));
    ASSERT_EQ(::chmod(QFile::encodeName(volume()).constData(), 01777), 0);  // a drive all users share
    OtherUser::openPathTo(volume());
    QString error;
    ASSERT_TRUE(DriveFolders::makeDataRoot(dataRoot(), &error)) << error.toStdString();
    EXPECT_EQ(modeOf(brand), 01777u);
    EXPECT_EQ(modeOf(brand + "/ann"), 0755u);

    // One the user keeps to themselves is never widened; one others may write in is made sticky.
    for (const auto &[mode, kept] : {std::pair{0700u, 0700u}, {0755u, 0755u}, {0777u, 01777u}}) {
        ASSERT_EQ(::chmod(nativeBrand.constData(), mode), 0);
        EXPECT_TRUE(DriveFolders::makeDataRoot(dataRoot(), &error)) << error.toStdString();
        EXPECT_EQ(modeOf(brand), kept) << std::oct << mode;
    }

    // Another user made it first.
    ASSERT_TRUE(QDir(brand).removeRecursively());
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0777", brand}), 0);
    for (const mode_t mode : {0777u, 01777u}) {
        ASSERT_EQ(OtherUser::run({"chmod", QString::number(mode, 8), brand}), 0);
        EXPECT_FALSE(DriveFolders::makeDataRoot(dataRoot(), &error));
        EXPECT_TRUE(error.contains(brand + " belongs to another user (") && error.contains("user id 65534") &&
                    error.contains("chown root " + ShellWord::quoted(brand)) &&
                    error.contains("you can move it aside, as the folder it lies in is yours (mv " +
                                   ShellWord::quoted(brand) + ' ' + ShellWord::quoted(brand + ".aside") + ")"))
            << error.toStdString();
        EXPECT_TRUE(QDir(brand).isEmpty()) << "nothing is made in it";
        EXPECT_EQ(modeOf(brand), mode) << "another user's folder is left as it is";
    }

    // Moved aside by the user, who owns the volume's folder, as the refusal says: the next one goes on.
    const QByteArray aside = nativeBrand + ".aside";
    ASSERT_EQ(::rename(nativeBrand.constData(), aside.constData()), 0);
    EXPECT_TRUE(DriveFolders::makeDataRoot(dataRoot(), &error)) << error.toStdString();
    EXPECT_EQ(modeOf(brand), 01777u);
    ASSERT_TRUE(QDir(brand).removeRecursively());
    ASSERT_EQ(::rename(aside.constData(), nativeBrand.constData()), 0);

    // Given to root, as the refusal says.
    ASSERT_EQ(::chown(nativeBrand.constData(), 0, 0), 0);
    EXPECT_TRUE(DriveFolders::makeDataRoot(dataRoot(), &error)) << error.toStdString();
    EXPECT_EQ(modeOf(brand + "/ann"), 0755u);
    EXPECT_EQ(modeOf(brand), 01777u);

    ASSERT_EQ(::chown(QFile::encodeName(volume()).constData(), OtherUser::kUid, OtherUser::kUid), 0);
    EXPECT_FALSE(DriveFolders::makeDataRoot(dataRoot(), &error));
    EXPECT_TRUE(error.contains(volume() + " belongs to another user (") && !error.contains("move it aside"))
        << error.toStdString();
}

// On a drive that keeps no modes (exFAT), a folder shows the mode its mount gives every folder: met by a user
// other than root, a refusal of root's drive folder open to all offers no chmod, which changes nothing there,
// but the mount that closes it.
TEST_F(DriveFoldersTest, OnADriveThatKeepsNoModesARefusalOffersTheMountNotAChmod)
{
    const QString given = qEnvironmentVariable("TX_TEST_DRIVES");
    if (!given.isEmpty()) {
        QString error;
        EXPECT_FALSE(DriveFolders::makeDataRoot(given + "/TarnixVidezud/ann/Office", &error));
        EXPECT_TRUE(error.contains("the drive keeps no modes, so no chmod changes it: an administrator may mount the "
                                   "drive for you alone (with the options uid=" +
                                   QString::number(::geteuid()) + ",umask=077)"))
            << error.toStdString();
        EXPECT_FALSE(error.contains("(chmod")) << error.toStdString();
        return;
    }
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString drive = root() + "/drives/Stick";
    const DriveImage stick(DriveImage::FileSystem::Exfat, drive, "allow_other,uid=0,gid=0,umask=000");
    ASSERT_TRUE(stick.isMounted()) << stick.reason().toStdString();
    OtherUser::openPathTo(drive);
    ASSERT_TRUE(rerunAsAnotherUser({{"TX_TEST_DRIVES", drive}}));
}

// Met by a user other than root, each refusal names its level, whose the folder or
// what stands in its place is, and who can clear it; the user's own volume folder
// others may write in is made sticky, by whichever walk reaches it first, so that no
// one can move the brand's folder out of it. Nothing is made where a level is refused.
TEST_F(DriveFoldersTest, EachRefusalNamesItsLevelWhoseItIsAndWhoClearsIt)
{
    constexpr uid_t kThirdUser = 4242;
    const auto userFolderIn = [](const QString &drive) { return drive + "/TarnixVidezud/ann"; };
    const struct
    {
        const char *name;
        std::function<void(const QString &drive)> make;  // as root, before the user's walk
        std::function<QStringList(const QString &drive)> told;
    } cases[] = {
        {"root's volume folder open to all without the sticky bit",
         [](const QString &drive) { ASSERT_EQ(::chmod(QFile::encodeName(drive).constData(), 0777), 0); },
         [](const QString &drive) {
             return QStringList{"the drive's folder " + drive + " is root's and can be changed by another user",
                                "an administrator may make it sticky (chmod +t " + ShellWord::quoted(drive) + ")"};
         }},
        {"another user's link at the brand folder's name",
         [&](const QString &drive) {
             ASSERT_EQ(::symlink("/etc", QFile::encodeName(drive + "/TarnixVidezud").constData()), 0);
             ASSERT_EQ(::lchown(QFile::encodeName(drive + "/TarnixVidezud").constData(), kThirdUser, kThirdUser), 0);
         },
         [](const QString &drive) {
             return QStringList{"the drive's shared backup folder " + drive +
                                "/TarnixVidezud is not a folder but a link, another user's (user id 4242): that "
                                "user or an administrator can remove it (rm " +
                                ShellWord::quoted(drive + "/TarnixVidezud") + ")"};
         }},
        {"root's file at the brand folder's name",
         [](const QString &drive) {
             QFile file(drive + "/TarnixVidezud");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         [](const QString &drive) {
             return QStringList{"the drive's shared backup folder " + drive +
                                "/TarnixVidezud is not a folder but a file, root's: an administrator can remove it"};
         }},
        {"another user's link at the user folder's name",
         [&](const QString &drive) {
             ASSERT_EQ(::mkdir(QFile::encodeName(drive + "/TarnixVidezud").constData(), 01777), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(drive + "/TarnixVidezud").constData(), 01777), 0);
             ASSERT_EQ(::symlink("/etc", QFile::encodeName(userFolderIn(drive)).constData()), 0);
             ASSERT_EQ(::lchown(QFile::encodeName(userFolderIn(drive)).constData(), kThirdUser, kThirdUser), 0);
         },
         [&](const QString &drive) {
             return QStringList{"your backup folder " + userFolderIn(drive) +
                                " is not a folder but a link, another user's (user id 4242): that user or an "
                                "administrator can remove it (rm " +
                                ShellWord::quoted(userFolderIn(drive)) + ")"};
         }},
        {"the user's own link at the user folder's name",
         [&](const QString &drive) {
             ASSERT_EQ(::mkdir(QFile::encodeName(drive + "/TarnixVidezud").constData(), 01777), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(drive + "/TarnixVidezud").constData(), 01777), 0);
             ASSERT_EQ(::symlink("/etc", QFile::encodeName(userFolderIn(drive)).constData()), 0);
             ASSERT_EQ(::lchown(QFile::encodeName(userFolderIn(drive)).constData(), OtherUser::kUid, OtherUser::kUid),
                       0);
         },
         [&](const QString &drive) {
             return QStringList{"your backup folder " + userFolderIn(drive) +
                                " is not a folder but a link, yours: you can remove it (rm " +
                                ShellWord::quoted(userFolderIn(drive)) + ")"};
         }},
        {"root's user folder others may write in",
         [&](const QString &drive) {
             ASSERT_TRUE(QDir().mkpath(userFolderIn(drive)));
             ASSERT_EQ(::chmod(QFile::encodeName(drive + "/TarnixVidezud").constData(), 01777), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(userFolderIn(drive)).constData(), 0777), 0);
         },
         [&](const QString &drive) {
             return QStringList{"your backup folder " + userFolderIn(drive) +
                                " is root's and can be changed by another user: an administrator may close it to "
                                "others (chmod go-w " +
                                ShellWord::quoted(userFolderIn(drive)) + ")"};
         }},
        {"a third user's user folder",
         [&](const QString &drive) {
             ASSERT_TRUE(QDir().mkpath(userFolderIn(drive)));
             ASSERT_EQ(::chmod(QFile::encodeName(drive + "/TarnixVidezud").constData(), 01777), 0);
             ASSERT_EQ(::chown(QFile::encodeName(userFolderIn(drive)).constData(), kThirdUser, kThirdUser), 0);
         },
         [&](const QString &drive) {
             return QStringList{"your backup folder " + userFolderIn(drive) +
                                " belongs to another user (user id 4242): that user or an administrator can remove "
                                "it or give it to you"};
         }},
        // The user's own: made sticky, and the backup goes on.
        {"the user's own volume folder open to all without the sticky bit",
         [](const QString &drive) {
             ASSERT_EQ(::chmod(QFile::encodeName(drive).constData(), 0777), 0);
             ASSERT_EQ(::chown(QFile::encodeName(drive).constData(), OtherUser::kUid, OtherUser::kUid), 0);
         },
         [](const QString &) { return QStringList{}; }},
    };
    const QString given = qEnvironmentVariable("TX_TEST_DRIVES");
    if (!given.isEmpty()) {
        for (int at = 0; at < int(std::size(cases)); ++at) {
            SCOPED_TRACE(cases[at].name);
            const QString drive = given + "/Drive " + QString::number(at);
            const QString dataRoot = userFolderIn(drive) + "/Office";
            QString error;
            const QStringList told = cases[at].told(drive);
            EXPECT_EQ(DriveFolders::makeDataRoot(dataRoot, &error), told.isEmpty()) << error.toStdString();
            for (const QString &part : told)
                EXPECT_TRUE(error.contains(part)) << error.toStdString() << "\nwithout: " << part.toStdString();
            EXPECT_EQ(QFileInfo(dataRoot).isDir(), told.isEmpty());
            if (told.isEmpty()) {
                EXPECT_EQ(modeOf(drive), 01777u);
                // Widened again by hand, the index's walk from the brand folder makes it sticky as well.
                ASSERT_EQ(::chmod(QFile::encodeName(drive).constData(), 0777), 0);
                EXPECT_TRUE(DriveFolders::makeBelow(drive + "/TarnixVidezud", userFolderIn(drive) + "/.index", &error))
                    << error.toStdString();
                EXPECT_EQ(modeOf(drive), 01777u);
            }
        }
        return;
    }
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString drives = root() + "/drives";
    for (int at = 0; at < int(std::size(cases)); ++at) {
        SCOPED_TRACE(cases[at].name);
        const QString drive = drives + "/Drive " + QString::number(at);
        ASSERT_TRUE(QDir().mkpath(drive));
        ASSERT_EQ(::chmod(QFile::encodeName(drive).constData(), 01777), 0);  // a drive all users share
        ASSERT_NO_FATAL_FAILURE(cases[at].make(drive));
    }
    OtherUser::openPathTo(drives);
    ASSERT_TRUE(rerunAsAnotherUser({{"TX_TEST_DRIVES", drives}}));
}
