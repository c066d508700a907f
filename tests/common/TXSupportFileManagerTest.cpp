/*
 * Tests TXSupportFileManager, the process-wide singleton that maps ApplicationFile numbers to
 * paths. The paths come from the sandbox's home, support and volumes roots, the user names, the
 * destination drive, the brand and the localized text table. Forms covered are fixed paths,
 * standardized ones, per-user ones, index folders on the destination drive and progress-file
 * templates. Per-user forms give an empty string when no usable user is set. Some answers depend
 * on a Mode.txt file read at each call, or on environment variables that take effect through a
 * text-table reload. The last test checks that Directiry_Creation::keepApplicationFoldersPrivate
 * sets the data and config folders to 0700 without following links.
 */
#include "common/files/TXSupportFileManager.h"
#include "common/context/ProgramContext.h"
#include "common/files/DirectiryCreation.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextTable.h"
#include "platform/PathRoots.h"
#include "platform/PropertyList.h"
#include "support/OtherUser.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

class TXSupportFileManagerTest : public SandboxFixture
{
protected:
    // The test's own program context is built in SetUp, after the fixture.
    static TXSupportFileManager &files() { return TXSupportFileManager::txFileManager(); }
    // The data root under the sandbox home; most expected paths below begin with it.
    QString dataRoot() const { return home() + "/.local/share/TarnixVidezud"; }
};

TEST_F(TXSupportFileManagerTest, NumbersWithoutAFileGiveNothing)
{
    files().setTarnixUserName("ann");
    // None of these numbers has a file mapped, including -1 and 1000, and each must give an empty
    // string rather than fail.
    for (int number : {56, 57, 74, -1, 1000})
        EXPECT_EQ(files().pathForApplicationFile(number), "") << number;
}

TEST_F(TXSupportFileManagerTest, EachFormBuildsItsPath)
{
    files().setTarnixUserName("ann");
    bool changed = false;
    // Setting the drive is needed for the LDBFolder case, whose path runs through the drive on the
    // volumes root and ends in the effective user id.
    files().setDestinationDrive("Drive", &changed);
    const struct
    {
        ApplicationFile file;
        QString expected;
    } cases[] = {
        {ApplicationFile::ApplicationRootFolderPath, support() + "/TarnixVidezud"},  // as is
        {ApplicationFile::ProxySetting, dataRoot() + "/ProxySetting.plist"},         // standardized
        {ApplicationFile::BackupsetPath, dataRoot() + "/ann/BackupSet.plist"},       // user
        {ApplicationFile::UserFolder, dataRoot() + "/ann"},                          // user, standardized
        {ApplicationFile::InteractiveBackupProgressFilePath, dataRoot() + "/ann/Operation/Progress%d.txt"},
        {ApplicationFile::LDBFolder, volumes() + "/Drive/TarnixVidezud/ann/.index/uid-" + QString::number(::geteuid())},
        {ApplicationFile::LDBDetailsFilePath, dataRoot() + "/ann/IndexDetails.plist"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(files().pathForApplicationFile(c.file), c.expected) << int(c.file);
    // The template keeps %d unfilled, and interactiveBackupProgressFilePath puts the number in its
    // place, here 2.
    EXPECT_EQ(files().interactiveBackupProgressFilePath(2), dataRoot() + "/ann/Operation/Progress2.txt");
}

TEST_F(TXSupportFileManagerTest, SyncModeUsesTheSyncUserForTheIndexFolderOnly)
{
    files().setTarnixUserName("ann");
    files().setSyncUserName("ann_sync");
    bool changed = false;
    files().setDestinationDrive("Drive", &changed);
    // Mode "0" selects sync mode, which moves the index folder under Sync/ann_sync and renames the
    // details file, while the details file stays in ann's own folder.
    writeText(dataRoot() + "/ann/Mode.txt", "0");

    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::LDBFolder),
              volumes() + "/Drive/TarnixVidezud/Sync/ann_sync/.index/uid-" + QString::number(::geteuid()));
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::LDBDetailsFilePath),
              dataRoot() + "/ann/SyncIndexDetails.plist");

    writeText(dataRoot() + "/ann/Mode.txt", "1");  // asked afresh at each call
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::LDBFolder),
              volumes() + "/Drive/TarnixVidezud/ann/.index/uid-" + QString::number(::geteuid()));
}

TEST_F(TXSupportFileManagerTest, PerUserFilesAreRefusedWithoutAUsableUser)
{
    // Before login a per-user path must not fall back to the folder of every user's data.
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::UserFolder), "");
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::BackupsetPath), "");
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::LDBFolder), "");
    EXPECT_EQ(files().interactiveBackupProgressFilePath(1), "");
    // A path not tied to a user, such as the logs folder, still resolves before login.
    EXPECT_NE(files().pathForApplicationFile(ApplicationFile::LogsFolderPath), "");

    // A parent reference, the current folder or a name with a slash is refused the same way as no
    // name at all.
    for (const QString name : {"..", ".", "a/b"}) {
        files().setTarnixUserName(name);
        EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::UserFolder), "") << name.toStdString();
    }
}

TEST_F(TXSupportFileManagerTest, PercentSignsInTheUserNameStayLiteral)
{
    // Neither %@ nor %d in the name is substituted; only the template's own %d is filled, so the
    // name reaches the path unchanged.
    files().setTarnixUserName("a%@b%d");
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::InteractiveBackupProgressFilePath),
              dataRoot() + "/a%@b%d/Operation/Progress%d.txt");
    EXPECT_EQ(files().interactiveBackupProgressFilePath(1), dataRoot() + "/a%@b%d/Operation/Progress1.txt");
}

TEST_F(TXSupportFileManagerTest, OnlyTheSecondBrandFollowsThePlainUserName)
{
    files().setTarnixUserName("ann");
    // Under the default brand the plain user name is ignored, and the Tarnix user name picks the
    // folder.
    files().setUserName("bob");
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::UserFolder), dataRoot() + "/ann");

    // After the brand changes and the texts reload, the Quellon data root and the plain user name
    // bob are used instead.
    qputenv("TX_BRAND", "QuellonVidezud");
    ProgramContext::current().texts().reload();
    EXPECT_FALSE(files().isTarnixApplication());
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::UserFolder), home() + "/.local/share/QuellonVidezud/bob");
}

TEST_F(TXSupportFileManagerTest, DestinationDriveReportsWhetherItChanged)
{
    bool changed = false;
    // The flag is true on the first set and on a different drive, and false when the same drive is
    // set again.
    files().setDestinationDrive("Drive", &changed);
    EXPECT_TRUE(changed);
    files().setDestinationDrive("Drive", &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(files().destinationDrive(), "Drive");
    files().setDestinationDrive("Other", &changed);
    EXPECT_TRUE(changed);
}

TEST_F(TXSupportFileManagerTest, MissingKeysAndAMissingTableGiveNoPath)
{
    const QByteArray savedResources = qgetenv("TX_RESOURCES");
    const QString resources = root() + "/resources";
    // The table holds only ApplicationName and LogsFolderPath, so the key behind UserFolder is
    // absent.
    writeText(resources + "/Tarnix/Localizable.plist",
              PropertyList::toData(QVariantMap{{"ApplicationName", "Tarnix Rizered"}, {"LogsFolderPath", "/logs"}}));
    qputenv("TX_RESOURCES", resources.toUtf8());
    ProgramContext::current().texts().reload();
    files().setTarnixUserName("ann");

    // A missing key looks up as the key itself, and a null key looks up as an empty string.
    EXPECT_EQ(QLLocalizedString("NoSuchKey"), "NoSuchKey");
    EXPECT_EQ(QLLocalizedString(QString()), "");
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::LogsFolderPath), "/logs");
    EXPECT_EQ(files().pathForApplicationFile(ApplicationFile::UserFolder), "");  // key missing: not a relative path

    // A table that cannot be read is retried at the next lookup.
    qputenv("TX_RESOURCES", (root() + "/nowhere").toUtf8());
    ProgramContext::current().texts().reload();
    // The failed read is not kept as an empty table: once TX_RESOURCES points back, the next
    // lookup finds the value without another reload.
    EXPECT_EQ(QLLocalizedString("LogsFolderPath"), "LogsFolderPath");
    qputenv("TX_RESOURCES", resources.toUtf8());
    EXPECT_EQ(QLLocalizedString("LogsFolderPath"), "/logs");

    // Restored so that later tests in the same process see the original resources.
    qputenv("TX_RESOURCES", savedResources);
}

// The application's folders of the user's files and settings, and the folders in
// them, name the user's accounts and drives: made closed to other users, and closed when an
// earlier version (or a plain mkdir) left them open. A link is never followed.
TEST_F(TXSupportFileManagerTest, TheUsersApplicationFoldersAreClosedToOtherUsers)
{
    // lstat reports a link itself rather than its target, and the mask keeps the permission bits
    // plus setuid, setgid and sticky.
    const auto modeOf = [](const QString &path) {
        struct stat info
        {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    };
    const QString configRoot = home() + "/.config/TarnixVidezud";
    // The first call must create both roots, proving a fresh tree is made 0700.
    ASSERT_TRUE(Directiry_Creation::keepApplicationFoldersPrivate());
    EXPECT_EQ(modeOf(dataRoot()), 0700u) << "made so";
    EXPECT_EQ(modeOf(configRoot), 0700u) << "made so";

    const QString elsewhere = root() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    // The link in the data root points at a 0755 folder outside it, to check that the target's
    // mode is left alone.
    ASSERT_TRUE(QFile::link(elsewhere, dataRoot() + "/link"));
    const QStringList folders = {dataRoot(), dataRoot() + "/ann", dataRoot() + "/Logs", dataRoot() + "/.hidden",
                                 configRoot};
    for (const QString &folder : folders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        // Each folder is opened to 0755, as a plain mkdir would leave it, including a hidden one
        // and the config root.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }
    writeText(dataRoot() + "/ann/DestinationDrive.txt", "Drive");
    ASSERT_TRUE(Directiry_Creation::keepApplicationFoldersPrivate());
    for (const QString &folder : folders)
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(elsewhere), 0755u) << "a link's target is left alone";
    // When a second account is available, the check runs from that account's side: listing and
    // reading must fail even with the home path opened to it.
    if (OtherUser::available()) {
        OtherUser::openPathTo(home());
        EXPECT_NE(OtherUser::run({"ls", dataRoot()}), 0);
        EXPECT_NE(OtherUser::run({"cat", dataRoot() + "/ann/DestinationDrive.txt"}), 0);
        EXPECT_NE(OtherUser::run({"ls", configRoot}), 0);
    }
}
