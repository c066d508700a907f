#include "common/account/BackupModeFile.h"
#include "common/account/ComputerFolder.h"
#include "common/account/DestinationDriveFile.h"
#include "common/account/DisconnectMarker.h"
#include "common/account/MultipleComputerFile.h"
#include "common/account/QuotaStatus.h"
#include "common/account/SyncDetailsFile.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/backupset/TimeMachineReferenceList.h"
#include "common/files/ApplicationFile.h"
#include "common/files/ApplicationStatusFile.h"
#include "common/files/LockedPlistFile.h"
#include "common/files/RunLocks.h"
#include "common/files/TXSupportFileManager.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/messaging/MonitorLaunchWord.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/scheduler/SchedulerPauseFiles.h"
#include "common/scheduler/SchedulerPreferences.h"
#include "common/scheduler/SchedulerStateFile.h"
#include "common/scheduler/SchedulerStatusFile.h"
#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/LinkFreeRemoval.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"
#include "support/SandboxFixture.h"
#include "support/SelectionCases.h"
#include "support/WriterProcesses.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The file the writer processes of the two-process test share.
constexpr char kWriterFile[] = "TX_LOCKED_PLIST_WRITER_FILE";
constexpr int kWrites = 300;

const QByteArray kTorn =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Interactive</key>";
const QByteArray kNoDictionary = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>";

// One owner module of a shared property list: where its file is, and one write of it.
struct Owner
{
    const char *name;
    std::function<QString()> path;
    std::function<bool(QString *error)> write;
};

QString statusPath()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ApplicationStatusPath);
}

QString quotaPath() { return UserFiles::path(QStringLiteral("UserDetailsPath"), QStringLiteral("ann")); }

std::vector<Owner> owners()
{
    return {
        {"quota", quotaPath,
         [](QString *error) {
             return QuotaStatus::storeQuotaDetails("ann", {5120, 20}, error);
         }},
        {"sync details: the confirmed account", [] { return SyncDetailsFile::path("ann"); },
         [](QString *error) { return SyncDetailsFile::storeSyncAccount("ann", "ann.sync", "TXE1:pw", error); }},
        {"sync details: the service's answer", [] { return SyncDetailsFile::path("ann"); },
         [](QString *error) {
             return SyncDetailsFile::storeServiceDetails("ann", {{"ruvosrvrip", "10.0.0.2"}}, error);
         }},
        {"multiple computers", [] { return MultipleComputerFile::path(); },
         [](QString *error) { return MultipleComputerFile::storeFolderName("ann", "Office", error); }},
    };
}

class SharedFileOwnersTest : public SandboxFixture
{
protected:
    // A plain file where the folder of `file` belongs: nothing can be written there. Empty
    // when it is in place, else why not.
    QString blockFolderOf(const QString &file)
    {
        const QString folder = QFileInfo(file).absolutePath();
        const QString refused = LinkFreeRemoval::remove(root(), folder);
        if (refused.isEmpty())
            writeText(folder, "in the way");
        return refused;
    }
};

TEST_F(SharedFileOwnersTest, ADamagedFileIsLeftByteForByteAndTheWriteRefusedWithItsReason)
{
    for (const Owner &owner : owners()) {
        for (const QByteArray &damaged : {kTorn, kNoDictionary, QByteArray()}) {
            writeText(owner.path(), damaged);
            QString error;
            EXPECT_FALSE(owner.write(&error)) << owner.name;
            EXPECT_TRUE(error.contains("damaged") && error.contains("left as it is"))
                << owner.name << ": " << error.toStdString();
            EXPECT_EQ(readText(owner.path()), damaged) << owner.name;
        }
        QFile::remove(owner.path());
        EXPECT_TRUE(owner.write(nullptr)) << owner.name << ": a missing file is made";
    }
}

// The status plist holds only who runs a backup now: a damaged one is set aside, byte for byte,
// and started anew by its next write, so that no guard stays off for good. A file a kill left empty
// is no damage: it reads as no entries and nothing is set aside. Either way the next write names
// again the run whose lock is held (bob's Backup Now), which the file no longer shows.
TEST_F(SharedFileOwnersTest, ADamagedStatusFileIsSetAsideAndStartedAnewByItsNextWrite)
{
    bool busy = false;
    const std::optional<SidecarLock> bob = RunLocks::backupNows(statusPath()).take("bob", busy);
    ASSERT_TRUE(bob);
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool damaged;
    } cases[] = {{"cut", kTorn, true}, {"no dictionary", kNoDictionary, true}, {"left empty by a kill", {}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(statusPath() + ".damaged");
        writeText(statusPath(), c.bytes);
        QString reason;
        const std::optional<QVariantMap> entries = ApplicationStatusFile::entries(&reason);
        EXPECT_EQ(entries, c.damaged ? std::nullopt : std::optional<QVariantMap>(QVariantMap()))
            << "damage a guard takes as unknown, an empty file as no entries: " << reason.toStdString();
        EXPECT_TRUE(ApplicationStatusFile::read().isEmpty()) << "the monitor's display reads it as nobody running";
        EXPECT_EQ(readText(statusPath()), c.bytes) << "reading writes nothing";
        ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann"));
        EXPECT_EQ(QFileInfo::exists(statusPath() + ".damaged"), c.damaged);
        EXPECT_EQ(readText(statusPath() + ".damaged"), c.damaged ? c.bytes : QByteArray());
        const QVariantMap written = ApplicationStatusFile::entries().value_or(QVariantMap{{"damaged", true}});
        EXPECT_EQ(written.value("Schedule"), "ann");
        EXPECT_EQ(ApplicationStatusFile::names(written, "Interactive"), QStringList{"bob"});
        EXPECT_EQ(written.size(), 2);
    }
}

TEST_F(SharedFileOwnersTest, AChangeKeepsTheOtherEntriesAndTheFilesMode)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(statusPath()).absolutePath()));
    ASSERT_TRUE(PropertyList::write(statusPath(), QVariantMap{{"Interactive", "bob"}, {"Unknown", 7}}));
    QFile(statusPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann"));
    EXPECT_EQ(ApplicationStatusFile::read(),
              (QVariantMap{{"Interactive", "bob"}, {"Schedule", "ann"}, {"Unknown", 7}}));
    EXPECT_TRUE(QFileInfo(statusPath()).permissions() & QFileDevice::ReadGroup);
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kIneractiveBackupStatusKey, QString()));
    EXPECT_FALSE(ApplicationStatusFile::read().contains("Interactive"));

    QString error;
    EXPECT_FALSE(LockedPlistFile::update(
        "", [](QVariantMap &, QString &) { return true; }, {}, &error));
    EXPECT_FALSE(error.isEmpty()) << "no path: nothing is made in the working folder";
}

// A scheduled backup of a user runs while the entry names that user and the daemon holds its
// lock: a killed daemon's entry, or another user's, is no job of this user's.
TEST_F(SharedFileOwnersTest, AScheduledBackupRunsWhileItsEntryNamesTheUserAndItsDaemonRuns)
{
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann"));
    EXPECT_FALSE(ScheduledBackupStatus::isRunningFor("ann")) << "no daemon: a killed one's entry";
    {
        const auto daemon =
            SidecarLock::tryAcquire(BackupDaemonLock::lockedPath(QLLocalizedString(FileKeys::kSchedulerSettingsFile)));
        ASSERT_TRUE(daemon);
        EXPECT_TRUE(ScheduledBackupStatus::isRunningFor("ann"));
        EXPECT_FALSE(ScheduledBackupStatus::isRunningFor("bob"));
        EXPECT_FALSE(ScheduledBackupStatus::isRunningFor(""));
        ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, ""));
        EXPECT_FALSE(ScheduledBackupStatus::isRunningFor("ann"));
    }
}

// The user's own Backup Now holds the user's jobs while the client that named it holds its lock:
// the entry of a client that is gone is cleared by the job's claim, which then stands.
TEST_F(SharedFileOwnersTest, BackupNowHoldsTheUsersJobsWhileItsClientLives)
{
    ScheduledBackupStatus::BackupNowClaim backupNow = ScheduledBackupStatus::claimForBackupNow("ann");
    ASSERT_TRUE(backupNow.claim.claimed) << backupNow.claim.error.toStdString();
    EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("ann"));
    EXPECT_FALSE(ScheduledBackupStatus::isBackupNowRunning("bob"));
    const ApplicationStatusFile::Claim held = ScheduledBackupStatus::claimForJob("ann");
    EXPECT_FALSE(held.claimed);
    EXPECT_EQ(held.heldBy, "the backup of ann in the client runs");
    EXPECT_TRUE(ScheduledBackupStatus::claimForJob("bob").claimed) << "another user's job runs beside it";
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, QString()));

    backupNow.proof.reset();  // as the kernel drops it when the client dies
    EXPECT_FALSE(ScheduledBackupStatus::isBackupNowRunning("ann"));
    const ApplicationStatusFile::Claim job = ScheduledBackupStatus::claimForJob("ann");
    EXPECT_TRUE(job.claimed) << job.heldBy.toStdString() << job.error.toStdString();
    EXPECT_TRUE(job.cleared.contains("Backup Now of ann")) << job.cleared.toStdString();
    EXPECT_EQ(ApplicationStatusFile::read(), (QVariantMap{{"Schedule", "ann"}}));
}

// Each client's claim is kept by its own name: two accounts' Backup Nows run side by side, a second one of
// the same account is refused while the first lives, and an end takes only its own name away. A name a
// killed client left is taken over by the next claim of that account, or cleared by its job's claim.
TEST_F(SharedFileOwnersTest, EachBackupNowIsKeptByItsOwnNameAndEndsOnlyItsOwn)
{
    ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
    ScheduledBackupStatus::BackupNowClaim bob = ScheduledBackupStatus::claimForBackupNow("bob");
    ASSERT_TRUE(ann.claim.claimed && bob.claim.claimed)
        << ann.claim.error.toStdString() << bob.claim.error.toStdString();
    const ScheduledBackupStatus::BackupNowClaim annAgain = ScheduledBackupStatus::claimForBackupNow("ann");
    EXPECT_FALSE(annAgain.claim.claimed);
    EXPECT_EQ(annAgain.claim.heldBy, ScheduledBackupStatus::kBackupNowRunsElsewhere);
    EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"), (QStringList{"ann", "bob"}));

    EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(bob));
    EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("ann")) << "bob's end leaves ann's claim";
    EXPECT_FALSE(ScheduledBackupStatus::claimForJob("ann").claimed);

    ann.proof.reset();  // as the kernel drops it when the client dies
    ScheduledBackupStatus::BackupNowClaim next = ScheduledBackupStatus::claimForBackupNow("ann");
    EXPECT_TRUE(next.claim.claimed) << next.claim.heldBy.toStdString();
    EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"), QStringList{"ann"});
    EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(next));
    EXPECT_EQ(ApplicationStatusFile::read(), QVariantMap());
}

// A delete or rename of the account's stored items under way holds the account's Backup Now, as it holds
// its jobs; another account's goes. Once the change has let go, Backup Now claims, and changes go on beside
// it: the index gate, which counts the claim as a writer, holds them.
TEST_F(SharedFileOwnersTest, BackupNowWaitsForAChangeOfTheAccountsStoredItems)
{
    StoredItemsChangeLock::Attempt change = StoredItemsChangeLock::forChange("ann");
    ASSERT_TRUE(change.lock) << change.error.toStdString();
    const ScheduledBackupStatus::BackupNowClaim held = ScheduledBackupStatus::claimForBackupNow("ann");
    EXPECT_FALSE(held.claim.claimed);
    EXPECT_EQ(held.claim.heldBy, ScheduledBackupStatus::kStoredItemsChange);
    EXPECT_FALSE(ScheduledBackupStatus::isBackupNowRunning("ann"));
    ScheduledBackupStatus::BackupNowClaim bob = ScheduledBackupStatus::claimForBackupNow("bob");
    EXPECT_TRUE(bob.claim.claimed);

    change.lock.reset();
    ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
    EXPECT_TRUE(ann.claim.claimed) << ann.claim.heldBy.toStdString();
    EXPECT_TRUE(StoredItemsChangeLock::forChange("ann").lock) << "held for the moment of the claim only";
    EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
    EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(bob));
}

TEST_F(SharedFileOwnersTest, TwoProcessesWritingDifferentKeysAtOnceLoseNothing)
{
    const QString file = root() + "/shared.plist";
    runWritersTogether("LockedPlistWriterProcess.WritesItsKeys", {"first", "second"}, {{kWriterFile, file}});
    EXPECT_EQ(LockedPlistFile::read(file).value_or(QVariantMap()).size(), 2 * kWrites);
}

// A writer process of the test above; run alone, its keys all land in a sandbox file.
using LockedPlistWriterProcess = WriterProcessFixture;

TEST_F(LockedPlistWriterProcess, WritesItsKeys)
{
    waitForTheStart();
    const QString file = qEnvironmentVariable(kWriterFile, root() + "/alone.plist");
    const QString prefix = writerRole().isEmpty() ? QStringLiteral("alone") : writerRole();
    for (int i = 0; i < kWrites; ++i) {
        const QString key = QStringLiteral("%1-%2").arg(prefix).arg(i);
        ASSERT_TRUE(LockedPlistFile::update(
            file,
            [&key](QVariantMap &entries, QString &) {
                entries.insert(key, 1);
                return true;
            },
            PropertyList::kOwnerReadWrite));
    }
    if (writerRole().isEmpty()) {
        EXPECT_EQ(LockedPlistFile::read(file)->size(), kWrites);
    }
}

// The monitor's General pane of two users saving at once: each keeps its folder.
TEST_F(SharedFileOwnersTest, TwoProcessesStoringComputerFoldersAtOnceLoseNone)
{
    const QString file = root() + "/computers.plist";
    runWritersTogether("ComputerFolderWriterProcess.StoresFolders", {"ann", "bob"}, {{kWriterFile, file}});
    const QVariantMap entries = LockedPlistFile::read(file).value_or(QVariantMap());
    EXPECT_EQ(entries.size(), 2 * kWrites);
    EXPECT_EQ(MultipleComputerFile::chosenFolderName(MultipleComputerFile::entryOf(entries, "bob-7").value()),
              "Folder7");
}

// A writer process of the test above: one user per store.
using ComputerFolderWriterProcess = WriterProcessFixture;

TEST_F(ComputerFolderWriterProcess, StoresFolders)
{
    waitForTheStart();
    const QString file = qEnvironmentVariable(kWriterFile, root() + "/alone.plist");
    const QString prefix = writerRole().isEmpty() ? QStringLiteral("alone") : writerRole();
    for (int i = 0; i < kWrites; ++i) {
        QString error;
        ASSERT_TRUE(MultipleComputerFile::storeFolderName(QStringLiteral("%1-%2").arg(prefix).arg(i),
                                                          QStringLiteral("Folder%1").arg(i), &error, file))
            << error.toStdString();
    }
}

// The client's login and the daemon's setting a refused key aside, in two processes at once:
// neither writes a stale copy over the other's change of the login plists or the key list.
TEST_F(SharedFileOwnersTest, TheLoginAndAKeySetAsideInTwoProcessesLoseNothing)
{
    constexpr int kLogins = 100;
    TXSupportFileManager::txFileManager().setTarnixUserName("ann");
    const auto path = [](ApplicationFile file) {
        return TXSupportFileManager::txFileManager().pathForApplicationFile(file);
    };
    QVariantMap keys;
    for (int i = 0; i < kLogins; ++i)
        keys.insert(QStringLiteral("daemon-%1").arg(i), "refused");
    QDir().mkpath(QFileInfo(path(ApplicationFile::EncPrefKeyPath)).path());
    ASSERT_TRUE(PropertyList::write(path(ApplicationFile::EncPrefKeyPath), keys));
    runWritersTogether("LoginFilesWriterProcess.Writes", {"client", "daemon"},
                       {{"TX_LOGIN_WRITES", QString::number(kLogins)}});

    const QVariantMap stored = LockedPlistFile::read(path(ApplicationFile::EncPrefKeyPath)).value_or(QVariantMap());
    for (int i = 0; i < kLogins; ++i) {
        EXPECT_TRUE(stored.contains(QStringLiteral("client-%1").arg(i))) << "the login's key " << i << " is kept";
        EXPECT_FALSE(stored.contains(QStringLiteral("daemon-%1").arg(i))) << "the key set aside " << i << " stays out";
    }
    for (ApplicationFile file :
         {ApplicationFile::LastUserLoginDetailsFilePath, ApplicationFile::LoginDetailsFilePath}) {
        const QVariantMap details = LockedPlistFile::read(path(file)).value_or(QVariantMap());
        EXPECT_EQ(details.value("Login").toInt(), kLogins - 1) << "the last login's fields are never written over";
        EXPECT_EQ(details.value("TarnixUsername").toString(), "ann");
    }
}

// A writer process of the test above: the client logs in again and again (its key stored under
// a name of each login), the daemon sets the keys it refused aside, ann's among them.
using LoginFilesWriterProcess = WriterProcessFixture;

TEST_F(LoginFilesWriterProcess, Writes)
{
    waitForTheStart();
    TXSupportFileManager::txFileManager().setTarnixUserName("ann");
    const int writes = qEnvironmentVariableIntValue("TX_LOGIN_WRITES");
    for (int i = 0; i < writes; ++i) {
        if (writerRole() == QLatin1String("daemon")) {
            StoredLoginDetails::setAsideStoredKey(QStringLiteral("daemon-%1").arg(i), "refused");
            StoredLoginDetails::setAsideStoredKey("ann", "refused");
            continue;
        }
        ASSERT_TRUE(StoredLoginDetails::writeLoginDetails(
            {{"TarnixUsername", "ann"}, {"Login", i}, {"pvtkey", "scrambled"}, {"EncodedKey", "TXE1:key"}}));
        StoredLoginDetails::setEncryptionDetails(
            {{"TarnixUsername", QStringLiteral("client-%1").arg(i)}, {"pvtkey", "scrambled"}});
        StoredLoginDetails::setRememberDetails(true);
    }
}

// Each reader of a user's entry by its own rule, from one table of entries.
TEST_F(SharedFileOwnersTest, TheComputerFolderEntryHasOneReadingPerReader)
{
    const std::optional<QString> none;
    const struct
    {
        const char *name;
        QVariant entry;  // invalid: the user has none
        QString chosen;
        QString enabled;
        std::optional<QString> reload;  // of a job that is not running
        std::optional<QString> backupNow;
    } cases[] = {
        {"no entry", QVariant(), "", "", "MyTarnix", none},
        {"on, folder", QVariantMap{{"EnableMultipleMacBackupKey", "1"}, {"MultipleMacFolderName", "Office"}}, "Office",
         "Office", "Office", "Office"},
        {"on, empty folder", QVariantMap{{"EnableMultipleMacBackupKey", "1"}, {"MultipleMacFolderName", ""}}, "", "",
         "MyTarnix", "MyTarnix"},
        {"off", QVariantMap{{"EnableMultipleMacBackupKey", "0"}, {"MultipleMacFolderName", "Office"}}, "Office", "",
         "MyTarnix", none},
        {"label", QVariantMap{{"EnableMultipleMacBackupKey", "2"}, {"MultipleMacFolderName", "Office"}}, "Office", "",
         "MyTarnix", "MyTarnix"},
        {"folder only", QVariantMap{{"MultipleMacFolderName", "Office"}}, "Office", "", "MyTarnix", none},
    };
    for (const auto &c : cases) {
        QVariantMap entries{{"bob", QVariantMap{{"MultipleMacFolderName", "Bobs"}}}};
        if (c.entry.isValid())
            entries.insert("ann", c.entry);
        const MultipleComputerFile::Entry entry = MultipleComputerFile::entryOf(entries, "ann").value();
        EXPECT_EQ(MultipleComputerFile::chosenFolderName(entry), c.chosen) << c.name;
        EXPECT_EQ(MultipleComputerFile::enabledFolderName(entry), c.enabled) << c.name;
        EXPECT_EQ(MultipleComputerFile::reloadDestination(entry, false, "MyTarnix"), c.reload) << c.name;
        EXPECT_EQ(MultipleComputerFile::reloadDestination(entry, true, "MyTarnix"), none) << c.name << ": running";
        EXPECT_EQ(MultipleComputerFile::backupNowDestination(entry, "MyTarnix"), c.backupNow) << c.name;
    }
    QString reason;
    EXPECT_FALSE(MultipleComputerFile::entryOf(QVariantMap{{"ann", "Office"}}, "ann", &reason)) << "no reading";
    EXPECT_EQ(reason, "damaged: the entry of ann is no dictionary");
}

// Loading the pane and starting an operation read the file: nothing is made, no byte changes,
// and a store of what the file holds already writes nothing either.
TEST_F(SharedFileOwnersTest, ReadingTheComputerFolderWritesNothing)
{
    const QString file = MultipleComputerFile::path();
    QFile::remove(file);
    EXPECT_EQ(ComputerFolder::chosen("ann"), "") << "no file: no folder chosen";
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + ".lock"));

    writeText(file, kTorn);
    QString reason;
    EXPECT_EQ(ComputerFolder::chosen("ann", &reason), std::nullopt) << "damage is no choice of the machine's folder";
    EXPECT_TRUE(reason.startsWith("The computer folder setting cannot be read")) << reason.toStdString();
    EXPECT_EQ(readText(file), kTorn);

    QFile::remove(file);
    ASSERT_TRUE(MultipleComputerFile::storeFolderName("ann", "Office"));
    const QByteArray stored = readText(file);
    const QDateTime modified = QFileInfo(file).lastModified();
    QFile::remove(file + ".lock");
    ASSERT_TRUE(MultipleComputerFile::storeFolderName("ann", "Office"));
    EXPECT_EQ(readText(file), stored);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    EXPECT_FALSE(QFileInfo::exists(file + ".lock")) << "no change, no write";
}

// Reader and writer share one rule of damage, each account judged by its own entry: a damaged
// file is refused to every account, an account's damaged entry to that account alone, both with
// the reason, never read as "no folder chosen"; nothing is written over the damage, through a link
// least of all, and another account's store keeps a damaged entry as it is.
TEST_F(SharedFileOwnersTest, EveryDamagedShapeOfTheComputerFolderFileIsRefusedByReaderAndWriter)
{
    const QString file = MultipleComputerFile::path();
    const QString sound = root() + "/sound.plist";
    ASSERT_TRUE(PropertyList::write(sound, QVariantMap{{"ann", QVariantMap{{"MultipleMacFolderName", "Office"}}}}));
    const QByteArray head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    const struct
    {
        const char *name;
        QByteArray bytes;  // empty: a link to `linkTo`
        QString linkTo;
        const char *told;
        QString whose;  // whose entry is damaged; empty: the file's
    } cases[] = {
        {"cut", kTorn, {}, "damaged", {}},
        {"no dictionary", kNoDictionary, {}, "holds no dictionary", {}},
        {"the user's entry of the wrong type",
         head + "<key>ann</key><string>Studio</string></dict></plist>",
         {},
         "the entry of ann is no dictionary",
         "ann"},
        {"another user's folder of the wrong type",
         head + "<key>bob</key><dict><key>MultipleMacFolderName</key><integer>7</integer></dict></dict></plist>",
         {},
         "the MultipleMacFolderName of bob is no string",
         "bob"},
        {"a switch of the wrong type",
         head + "<key>ann</key><dict><key>EnableMultipleMacBackupKey</key><true/></dict></dict></plist>",
         {},
         "the EnableMultipleMacBackupKey of ann is no string",
         "ann"},
        {"a dangling link", {}, root() + "/nowhere.plist", "a link stands in the place of", {}},
        {"a link to a sound file", {}, sound, "a link stands in the place of", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        QDir().mkpath(QFileInfo(file).path());
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QFile::link(c.linkTo, file));
        else
            writeText(file, c.bytes);
        for (const QString &user : {QString("ann"), QString("bob")}) {
            QString reason;
            const bool refused = c.whose.isEmpty() || c.whose == user;
            EXPECT_EQ(ComputerFolder::chosen(user, &reason), refused ? std::nullopt : std::optional<QString>(""))
                << user.toStdString();
            EXPECT_EQ(reason.contains(c.told), refused) << reason.toStdString();
        }
        QString reason;
        if (c.whose == "bob") {
            // Ann's own entry is sound: her store goes, and bob's damaged entry stays as it was.
            EXPECT_TRUE(MultipleComputerFile::storeFolderName("ann", "Studio", &reason)) << reason.toStdString();
            EXPECT_EQ(ComputerFolder::chosen("ann"), "/Studio");
            EXPECT_EQ(ComputerFolder::chosen("bob", &reason), std::nullopt);
            EXPECT_TRUE(reason.contains(c.told)) << reason.toStdString();
            EXPECT_EQ(MultipleComputerFile::read()->value("bob").toMap().value("MultipleMacFolderName"), QVariant(7));
            continue;
        }
        EXPECT_FALSE(MultipleComputerFile::storeFolderName("ann", "Studio", &reason));
        EXPECT_TRUE(reason.contains(c.told) && reason.contains("left as it is")) << reason.toStdString();
        if (c.bytes.isEmpty())
            EXPECT_EQ(QFileInfo(file).symLinkTarget(), c.linkTo);
        else
            EXPECT_EQ(readText(file), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(root() + "/nowhere.plist")) << "nothing written through a link";
        EXPECT_EQ(MultipleComputerFile::entryOf("ann", nullptr, sound)->folderName, "Office") << "the target is kept";
    }
}

// Only the user's choosing again writes over damage. A damaged entry is replaced and every other
// account's entry kept. A file that cannot be read is kept aside and started anew with the choice:
// the other accounts, whose entries only the damaged copy holds, are refused until they choose
// again, never sent to the machine's own folder.
TEST_F(SharedFileOwnersTest, ChoosingTheComputerFolderAgainReplacesOnlyTheChoosersDamage)
{
    const QString file = MultipleComputerFile::path();
    const QVariantMap bobs{{"EnableMultipleMacBackupKey", "1"}, {"MultipleMacFolderName", "BobStudio"}};
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(PropertyList::write(file, QVariantMap{{"bob", bobs}, {"ann", "Studio"}}));
    QString error;
    EXPECT_FALSE(MultipleComputerFile::storeFolderName("ann", "Studio", &error)) << "only choosing again";
    ASSERT_TRUE(MultipleComputerFile::chooseFolderAgain("ann", "Studio", &error)) << error.toStdString();
    EXPECT_EQ(ComputerFolder::chosen("ann"), "/Studio");
    EXPECT_EQ(ComputerFolder::chosen("bob"), "/BobStudio") << "another account's sound entry stays";
    EXPECT_FALSE(QFileInfo::exists(file + ".damaged")) << "a file that parses is not set aside";
    ASSERT_TRUE(PropertyList::write(file, QVariantMap{{"bob", bobs}, {"ann", 7}}));
    ASSERT_TRUE(MultipleComputerFile::chooseOwnFolderAgain("ann", &error)) << error.toStdString();
    EXPECT_EQ(ComputerFolder::chosen("ann"), "");
    EXPECT_EQ(ComputerFolder::chosen("bob"), "/BobStudio");

    writeText(file, kTorn);
    EXPECT_FALSE(MultipleComputerFile::storeFolderName("ann", "Studio", &error));
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
    EXPECT_EQ(readText(file), kTorn);

    ASSERT_TRUE(MultipleComputerFile::chooseFolderAgain("ann", "Studio", &error)) << error.toStdString();
    EXPECT_EQ(readText(file + ".damaged"), kTorn);
    EXPECT_EQ(ComputerFolder::chosen("ann"), "/Studio");
    EXPECT_EQ(ComputerFolder::chosen("bob", &error), std::nullopt) << "never the machine's folder unasked";
    EXPECT_TRUE(error.contains("started anew")) << error.toStdString();
    ASSERT_TRUE(MultipleComputerFile::chooseOwnFolderAgain("bob"));
    EXPECT_EQ(ComputerFolder::chosen("bob"), "") << "his choice now";
    EXPECT_EQ(ComputerFolder::chosen("ann"), "/Studio") << "a readable file keeps the other users";
    EXPECT_EQ(readText(file + ".damaged"), kTorn);
}

TEST_F(SharedFileOwnersTest, TheBackupModeFileHasOneRuleAndOneWriter)
{
    const struct
    {
        const char *content;  // nullptr: no file
        bool backupMode;
    } cases[] = {{nullptr, true}, {"", true},  {"0", false},   {"1", true},  {"00", true},
                 {" ", true},     {"x", true}, {"0\n", false}, {"1\n", true}};
    const QString file = BackupModeFile::path("ann");
    for (const auto &c : cases) {
        QFile::remove(file);
        if (c.content)
            writeText(file, c.content);
        const QByteArray before = c.content ? QByteArray(c.content) : QByteArray();
        EXPECT_EQ(BackupModeFile::isAppInBackupMode("ann"), c.backupMode) << (c.content ? c.content : "(none)");
        EXPECT_EQ(BackupModeFile::read("ann").has_value(), c.content != nullptr);
        EXPECT_EQ(QFileInfo::exists(file), c.content != nullptr) << "reading writes nothing";
        if (c.content) {
            EXPECT_EQ(readText(file), before);
        }
    }
    for (const bool backupMode : {false, true}) {
        ASSERT_TRUE(BackupModeFile::write("ann", backupMode));
        EXPECT_EQ(readText(file), backupMode ? "1" : "0");
        EXPECT_EQ(BackupModeFile::isAppInBackupMode("ann"), backupMode);
    }
    // A file where the file's folder belongs: the switch is refused, with the reason.
    ASSERT_EQ(blockFolderOf(file), "");
    QString error;
    EXPECT_FALSE(BackupModeFile::write("ann", false, &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
}

TEST_F(SharedFileOwnersTest, APauseHoldsTheJobAndAResumePutsTheLimitBack)
{
    const SchedulerPauseFiles::Files files = SchedulerPauseFiles::forUser("ann");
    writeText(files.throttle, "512");
    EXPECT_FALSE(SchedulerPauseFiles::holdsTheJob(files));
    EXPECT_EQ(SchedulerPauseFiles::pause(files), QString("512"));
    EXPECT_TRUE(SchedulerPauseFiles::isPauseRequested(files));
    EXPECT_TRUE(SchedulerPauseFiles::holdsTheJob(files));
    EXPECT_EQ(SchedulerPauseFiles::pause(files), std::nullopt) << "paused already: the kept limit stays";
    SchedulerPauseFiles::resume(files, std::nullopt);  // after a restart: the limit kept on disk
    EXPECT_FALSE(SchedulerPauseFiles::holdsTheJob(files));
    EXPECT_EQ(readText(files.throttle), "512");
    EXPECT_EQ(readText(files.secondThrottle), "512");
    EXPECT_FALSE(QFileInfo::exists(files.kept));

    writeText(files.throttle, "-1");
    EXPECT_TRUE(SchedulerPauseFiles::holdsTheJob(files)) << "no bandwidth holds the job too";
    EXPECT_FALSE(SchedulerPauseFiles::isPauseRequested(files));
}

TEST_F(SharedFileOwnersTest, OnlyAZeroInTheSchedulerStatusDisablesTheJobsForEveryReader)
{
    // The daemon reads the file as trimmed text, "0" disabled: the monitor and the client now read it alike.
    const struct
    {
        const char *content;  // nullptr: no file
        bool disabled;
    } cases[] = {{nullptr, false}, {"", false}, {"0", true}, {"1", false}, {"0\n", true}, {" 0 ", true}, {"00", false}};
    for (const auto &c : cases) {
        QFile::remove(SchedulerStatusFile::path());
        if (c.content)
            writeText(SchedulerStatusFile::path(), c.content);
        EXPECT_EQ(SchedulerStatusFile::areAllSchedulesDisabled(), c.disabled) << (c.content ? c.content : "(none)");
    }
    ASSERT_TRUE(SchedulerStatusFile::write(false));
    EXPECT_EQ(readText(SchedulerStatusFile::path()), "1");
}

// The account's own files: the quota record and the plan (QuotaStatus), the disconnect marker.
// Reading any of them makes nothing and changes no byte, whatever the file holds.
TEST_F(SharedFileOwnersTest, ReadingTheAccountsFilesWritesNothing)
{
    const struct
    {
        const char *name;
        QString path;
        std::function<void()> read;
    } files[] = {
        {"quota record", QuotaStatus::recordPath("ann"), [] { QuotaStatus::readQuota("ann"); }},
        {"plan", QuotaStatus::planPath("ann"), [] { QuotaStatus::getPlanForUser("ann"); }},
        {"disconnect marker", UserFiles::path(QStringLiteral("DisconnectMarkerPath"), QStringLiteral("ann")),
         [] { DisconnectMarker::isThere("ann"); }},
    };
    for (const auto &file : files) {
        QFile::remove(file.path);
        file.read();
        EXPECT_FALSE(QFileInfo::exists(file.path)) << file.name;
        EXPECT_FALSE(QFileInfo::exists(file.path + ".lock")) << file.name;
        for (const QByteArray &content : {kTorn, QByteArray("Business"), QByteArray("1")}) {
            writeText(file.path, content);
            const QDateTime modified = QFileInfo(file.path).lastModified();
            file.read();
            EXPECT_EQ(readText(file.path), content) << file.name;
            EXPECT_EQ(QFileInfo(file.path).lastModified(), modified) << file.name;
        }
    }
}

TEST_F(SharedFileOwnersTest, ADamagedQuotaRecordReadsAsNoRecordWithItsReason)
{
    for (const QByteArray &damaged : {kTorn, kNoDictionary, QByteArray()}) {
        writeText(quotaPath(), damaged);
        QString error;
        EXPECT_FALSE(QuotaStatus::readQuota("ann", &error).has_value());
        EXPECT_TRUE(error.contains("damaged") && error.contains(quotaPath())) << error.toStdString();
        EXPECT_EQ(QuotaStatus::getQuotaDetailsForUser("ann").totalMB, 0);
    }
    QFile::remove(quotaPath());
    QString error;
    EXPECT_FALSE(QuotaStatus::readQuota("ann", &error).has_value()) << "no record";
    EXPECT_TRUE(error.isEmpty()) << "a missing record is no fault: " << error.toStdString();

    ASSERT_TRUE(QuotaStatus::storeQuotaDetails("ann", {5120, -3}));
    const std::optional<QuotaStatus::Quota> stored = QuotaStatus::readQuota("ann");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->totalMB, 5120);
    EXPECT_EQ(stored->usedMB, 0) << "a use below 0 is stored as 0";
    ASSERT_TRUE(PropertyList::write(quotaPath(), QVariantMap{{"TOTALQUOTASIZE", 100.0}, {"USEDQUOTASIZE", -7.0}}));
    EXPECT_EQ(QuotaStatus::readQuota("ann")->usedMB, 0) << "and read as 0 whoever wrote it";
}

// The client after a quota answer and the daemon after a job store the record at the same
// time, while each reads it back: every store lands and no read finds the record torn.
TEST_F(SharedFileOwnersTest, TwoProcessesStoringTheQuotaAtOnceNeverTearTheRecord)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(quotaPath()).absolutePath()));
    ASSERT_TRUE(PropertyList::write(quotaPath(), QVariantMap{{"Kept", "by both"}}));
    runWritersTogether("QuotaRecordWriterProcess.StoresAndReadsBack", {"1", "2"});
    const QVariantMap record = LockedPlistFile::read(quotaPath()).value_or(QVariantMap());
    EXPECT_EQ(record.value("Kept"), "by both");
    const std::optional<QuotaStatus::Quota> last = QuotaStatus::readQuota("ann");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->usedMB, kWrites - 1) << "the last store of one of them";
    EXPECT_TRUE(last->totalMB == 1000 || last->totalMB == 2000) << last->totalMB;
}

// A writer process of the test above: role "1" stores totals of 1000 MB, role "2" of 2000 MB.
using QuotaRecordWriterProcess = WriterProcessFixture;

TEST_F(QuotaRecordWriterProcess, StoresAndReadsBack)
{
    waitForTheStart();
    const double total = 1000 * (writerRole().isEmpty() ? 1 : writerRole().toInt());
    int torn = 0;
    for (int i = 0; i < kWrites; ++i) {
        QString error;
        ASSERT_TRUE(QuotaStatus::storeQuotaDetails("ann", {total, double(i)}, &error)) << error.toStdString();
        torn += !QuotaStatus::readQuota("ann").has_value();
    }
    EXPECT_EQ(torn, 0);
}

TEST_F(SharedFileOwnersTest, ThePlanIsOneWordWrittenWholeAndAFailureToldWithItsReason)
{
    ASSERT_TRUE(QuotaStatus::storePlan("ann", "Business"));
    EXPECT_EQ(QuotaStatus::getPlanForUser("ann"), QuotaStatus::Plan::Business);
    ASSERT_TRUE(QuotaStatus::storePlan("ann", QString()));
    EXPECT_EQ(readText(QuotaStatus::planPath("ann")), "") << "no plan given: an empty word, never a made-up one";
    EXPECT_EQ(QuotaStatus::getPlanForUser("ann"), QuotaStatus::Plan::Unknown);

    ASSERT_EQ(blockFolderOf(QuotaStatus::planPath("ann")), "");
    QString error;
    EXPECT_FALSE(QuotaStatus::storePlan("ann", "Personal", &error));
    EXPECT_TRUE(error.contains(QuotaStatus::planPath("ann"))) << error.toStdString();
}

TEST_F(SharedFileOwnersTest, TheDisconnectMarkerIsThereWhenItsFileIsAndAFailureIsToldWithItsReason)
{
    const QString marker = UserFiles::path(QStringLiteral("DisconnectMarkerPath"), QStringLiteral("ann"));
    const struct
    {
        const char *content;  // nullptr: no file
        bool there;
    } cases[] = {{nullptr, false}, {"1", true}, {"", true}, {"0", true}, {"1\n", true}};
    for (const auto &c : cases) {
        QFile::remove(marker);
        if (c.content)
            writeText(marker, c.content);
        EXPECT_EQ(DisconnectMarker::isThere("ann"), c.there) << (c.content ? c.content : "(none)");
    }
    EXPECT_TRUE(DisconnectMarker::remove("ann"));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_TRUE(DisconnectMarker::remove("ann")) << "none there: nothing to remove";
    ASSERT_TRUE(DisconnectMarker::make("ann"));
    EXPECT_EQ(readText(marker), "1");
    EXPECT_FALSE(DisconnectMarker::isThere("bob")) << "another user's marker is another file";

    // Nobody logged in: no marker is made, and the refusal says why.
    QString error;
    EXPECT_FALSE(DisconnectMarker::make("", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(DisconnectMarker::isThere(""));

    // A marker that cannot be removed (a folder in its place) stays, and the refusal names it.
    ASSERT_TRUE(QFile::remove(marker));
    writeText(marker + "/inside", "x");
    error.clear();
    EXPECT_FALSE(DisconnectMarker::remove("ann", &error));
    EXPECT_TRUE(error.contains(marker)) << error.toStdString();
    EXPECT_TRUE(DisconnectMarker::isThere("ann"));

    // A marker that cannot be made (a file where its folder belongs) is refused with its path.
    ASSERT_EQ(blockFolderOf(marker), "");
    error.clear();
    EXPECT_FALSE(DisconnectMarker::make("ann", &error));
    EXPECT_TRUE(error.contains(marker)) << error.toStdString();
}

TEST_F(SharedFileOwnersTest, TheSyncDetailsFileKeepsTheServiceAnswerAndItsReadersWriteNothing)
{
    const QString file = SyncDetailsFile::path("ann");
    EXPECT_TRUE(SyncDetailsFile::readOrEmpty("ann").isEmpty());
    EXPECT_TRUE(SyncDetailsFile::syncUserName("ann").isNull());
    EXPECT_FALSE(QFileInfo::exists(file)) << "reading writes nothing";

    ASSERT_TRUE(SyncDetailsFile::storeServiceDetails("ann", {{"ruvosrvrip", "10.0.0.2"}, {"old", 1}}));
    EXPECT_FALSE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        << "the record holds a password: a new file is the owner's alone";
    ASSERT_TRUE(SyncDetailsFile::storeSyncAccount("ann", "ann.sync", "TXE1:pw"));
    ASSERT_TRUE(SyncDetailsFile::storeServiceDetails(
        "ann", {{"ruvosrvrip", "10.0.0.3"}, {"syncUserName", "ann.sync"}, {"syncEncodedPassword", "TXE1:pw"}}));
    EXPECT_EQ(
        SyncDetailsFile::readOrEmpty("ann"),
        (QVariantMap{{"ruvosrvrip", "10.0.0.3"}, {"syncUserName", "ann.sync"}, {"syncEncodedPassword", "TXE1:pw"}}))
        << "the service's answer replaces the record whole";
    EXPECT_EQ(SyncDetailsFile::syncUserName("ann"), "ann.sync");

    writeText(file, kTorn);
    EXPECT_TRUE(SyncDetailsFile::readOrEmpty("ann").isEmpty()) << "a damaged record reads as no sync account";
    EXPECT_TRUE(SyncDetailsFile::syncUserName("ann").isNull());
    QString error;
    EXPECT_FALSE(SyncDetailsFile::read("ann", &error).has_value());
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
    EXPECT_EQ(readText(file), kTorn) << "reading writes nothing";
}

// The scheduler's state: "0\n" read "0" to the daemon and "not idle" to the monitor, whose
// Backup now then refused for good ("already scheduled"): one rule now, the daemon's.
TEST_F(SharedFileOwnersTest, TheSchedulerStateIsOneWordToTheMonitorAndTheDaemon)
{
    const struct
    {
        const char *content;  // nullptr: no file
        std::optional<QString> word;
    } cases[] = {{nullptr, std::nullopt}, {"0", "0"}, {"0\n", "0"}, {" 2 ", "2"}, {"3", "3"},
                 {"5\r\n", "5"},          {"", ""},   {"x", "x"}};
    const QString file = SchedulerStateFile::path();
    for (const auto &c : cases) {
        QFile::remove(file);
        if (c.content)
            writeText(file, c.content);
        EXPECT_EQ(SchedulerStateFile::read(), c.word) << (c.content ? c.content : "(none)");
        EXPECT_EQ(QFileInfo::exists(file), c.content != nullptr) << "reading writes nothing";
        if (c.content) {
            EXPECT_EQ(readText(file), QByteArray(c.content));
        }
    }
    ASSERT_TRUE(SchedulerStateFile::write(SchedulerStateFile::kImmediate));
    EXPECT_EQ(readText(file), "2") << "one digit, no line end";
    SchedulerStateFile::remove();
    EXPECT_FALSE(QFileInfo::exists(file));

    ASSERT_EQ(blockFolderOf(file), "");
    EXPECT_FALSE(SchedulerStateFile::write(SchedulerStateFile::kStop)) << "a failed write is told";
}

TEST_F(SharedFileOwnersTest, TheLaunchWordTheClientLeavesIsTakenOnceByTheMonitor)
{
    using Action = MonitorLaunchWord::Action;
    const struct
    {
        const QString &word;
        Action action;
    } cases[] = {{DistributedNotificationNames::kViewExclude, Action::OpenExclusionPreferences},
                 {DistributedNotificationNames::kSendErrorReport, Action::SendErrorReport},
                 {MonitorLaunchWord::kDisablePreferencesWord, Action::LockAndOpenPreferences}};
    for (const auto &c : cases) {
        ASSERT_TRUE(MonitorLaunchWord::leave(c.word));
        EXPECT_EQ(readText(MonitorLaunchWord::path()), c.word.toUtf8());
        EXPECT_EQ(MonitorLaunchWord::take(), c.action) << c.word.toStdString();
        EXPECT_EQ(MonitorLaunchWord::take(), Action::None) << "acted on once";
    }
    ASSERT_EQ(blockFolderOf(MonitorLaunchWord::path()), "");
    EXPECT_FALSE(MonitorLaunchWord::leave(DistributedNotificationNames::kViewExclude)) << "a failed write is told";
}

// The drive the client chose, as the client and the daemon read it.
TEST_F(SharedFileOwnersTest, TheDestinationDriveIsTheStoredTextAndAFailureIsToldWithItsReason)
{
    const QString file = DestinationDriveFile::path("ann");
    const struct
    {
        const char *content;  // nullptr: no file
        const char *drive;
    } cases[] = {
        {nullptr, ""}, {"", ""}, {"/media/ann/Drive", "/media/ann/Drive"}, {"/media/ann/Drive\n", "/media/ann/Drive"}};
    for (const auto &c : cases) {
        QFile::remove(file);
        if (c.content)
            writeText(file, c.content);
        EXPECT_EQ(DestinationDriveFile::read("ann"), QString(c.drive)) << (c.content ? c.content : "(none)");
        EXPECT_EQ(DestinationDriveFile::isStored("ann"), c.content != nullptr);
        EXPECT_EQ(QFileInfo::exists(file), c.content != nullptr) << "reading writes nothing";
    }
    ASSERT_TRUE(DestinationDriveFile::write("ann", "/media/ann/Other"));
    EXPECT_EQ(readText(file), "/media/ann/Other");

    QString error;
    EXPECT_FALSE(DestinationDriveFile::write("", "/media/ann/Other", &error)) << "no user: no shared file";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(DestinationDriveFile::read(""), "");
    ASSERT_EQ(blockFolderOf(file), "");
    EXPECT_FALSE(DestinationDriveFile::write("ann", "/media/ann/Third", &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
}

constexpr char kOneWordFile[] = "TX_ONE_WORD_FILE";
constexpr int kReads = 1000;

// A file of one word that one program rewrites while the other reads it: the writer's
// words, and the reader's look at it (none: no file there now).
struct OneWordFile
{
    const char *name;
    std::function<void(int)> write;
    std::function<std::optional<QString>()> read;
    QStringList words;
    bool mayBeAbsent;  // the reader takes the file away
};

std::vector<OneWordFile> oneWordFiles()
{
    const QString &viewExclude = DistributedNotificationNames::kViewExclude;
    const QString &locked = MonitorLaunchWord::kDisablePreferencesWord;
    return {
        {"state",
         [](int i) { SchedulerStateFile::write(i % 2 ? SchedulerStateFile::kImmediate : SchedulerStateFile::kStop); },
         [] { return SchedulerStateFile::read(); },
         {SchedulerStateFile::kImmediate, SchedulerStateFile::kStop},
         false},
        {"launch",
         [=](int i) { MonitorLaunchWord::leave(i % 2 ? locked : viewExclude); },
         [] { return MonitorLaunchWord::takeWord(); },
         {viewExclude, locked},
         true},
        // The client changing drive while the daemon starts a job.
        {"destination",
         [](int i) { DestinationDriveFile::write("ann", i % 2 ? "/media/ann/Second" : "/media/ann/First"); },
         []() -> std::optional<QString> {
             if (!DestinationDriveFile::isStored("ann"))
                 return std::nullopt;
             return DestinationDriveFile::read("ann");
         },
         {"/media/ann/First", "/media/ann/Second"},
         false},
    };
}

TEST_F(SharedFileOwnersTest, AReaderNeverSeesAPartOfAWordAnotherProcessWrites)
{
    for (const OneWordFile &file : oneWordFiles()) {
        int seen = 0;
        readWhileAnotherProcessWrites("OneWordWriterProcess.WritesItsWords", kReads,
                                      [&] {
                                          const std::optional<QString> word = file.read();
                                          if (!word) {
                                              EXPECT_TRUE(file.mayBeAbsent)
                                                  << file.name << ": the file was gone while it was rewritten";
                                              return;
                                          }
                                          ++seen;
                                          EXPECT_TRUE(file.words.contains(*word))
                                              << file.name << ": read \"" << word->toStdString() << "\"";
                                      },
                                      {{kOneWordFile, file.name}});
        EXPECT_GT(seen, 0) << file.name;
    }
}

// The writer process of the test above; run alone, it writes once.
using OneWordWriterProcess = WriterProcessFixture;

TEST_F(OneWordWriterProcess, WritesItsWords)
{
    const QString kind = qEnvironmentVariable(kOneWordFile, QStringLiteral("state"));
    for (const OneWordFile &file : oneWordFiles())
        if (kind == QLatin1String(file.name)) {
            EXPECT_GE(writeUntilStopped(file.write), 1);
        }
}

// The five files the client, the monitor and the daemon share, each with its owner: the
// scheduler preferences (a dictionary), the two sets and the two Time Machine lists (lists).
struct SharedList
{
    const char *name;
    std::function<QString()> path;
    QByteArray wrongShape;                     // well-formed, but not what the file holds
    std::function<bool(QString *error)> read;  // true when the owner could read it
    std::function<bool(QString *error)> write;
};

std::vector<SharedList> sharedLists()
{
    const QByteArray aDictionary = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>";
    const auto list = [&aDictionary](const char *name, bool backupMode, bool timeMachine) {
        const auto path = [=] {
            return timeMachine ? BackupSetFiles::timeMachineListPath("ann", backupMode)
                               : BackupSetFiles::setFilePath("ann", backupMode);
        };
        return SharedList{name, path, aDictionary,
                          [path](QString *error) { return BackupSetFiles::readList(path(), error).has_value(); },
                          [path](QString *error) {
                              return BackupSetFiles::updateList(
                                  path(),
                                  [](QStringList &paths) {
                                      paths.append("/home/ann/Documents");
                                      return true;
                                  },
                                  error);
                          }};
    };
    return {
        {"scheduler preferences", [] { return SchedulerPreferences::path(); }, kNoDictionary,
         [](QString *error) {
             return SchedulerPreferences(SchedulerPreferences::path()).read("ann", error).has_value();
         },
         [](QString *error) {
             return SchedulerPreferences(SchedulerPreferences::path()).apply("ann", {{}, {}, true, {}}, error);
         }},
        list("backup set", true, false),
        list("sync set", false, false),
        list("Time Machine backup list", true, true),
        list("Time Machine sync list", false, true),
    };
}

TEST_F(SharedFileOwnersTest, ADamagedSharedListIsLeftByteForByteAndToldOnReadAndWrite)
{
    for (const SharedList &file : sharedLists()) {
        ASSERT_FALSE(file.path().isEmpty()) << file.name;
        for (const QByteArray &damaged : {kTorn, file.wrongShape, QByteArray()}) {
            writeText(file.path(), damaged);
            QString error;
            EXPECT_FALSE(file.read(&error)) << file.name << ": a damaged file is not read as empty";
            EXPECT_TRUE(error.contains("damaged")) << file.name << ": " << error.toStdString();
            error.clear();
            EXPECT_FALSE(file.write(&error)) << file.name;
            EXPECT_TRUE(error.contains("left as it is")) << file.name << ": " << error.toStdString();
            EXPECT_EQ(readText(file.path()), damaged) << file.name;
        }
        QFile::remove(file.path());
        EXPECT_TRUE(file.read(nullptr)) << file.name << ": a missing file reads as empty";
        EXPECT_FALSE(QFileInfo::exists(file.path())) << file.name << ": reading makes nothing";
        EXPECT_TRUE(file.write(nullptr)) << file.name << ": a missing file is made";
        const QByteArray written = readText(file.path());
        const QDateTime modified = QFileInfo(file.path()).lastModified();
        QFile::remove(file.path() + ".lock");
        EXPECT_TRUE(file.read(nullptr)) << file.name;
        EXPECT_EQ(readText(file.path()), written) << file.name << ": reading writes nothing";
        EXPECT_EQ(QFileInfo(file.path()).lastModified(), modified) << file.name;
        EXPECT_FALSE(QFileInfo::exists(file.path() + ".lock")) << file.name << ": reading takes no lock file";
    }
}

// The selection every backup takes, read by one function: damage of either file refuses it,
// naming the file; another user's Time Machine list is left out with the reason; nothing is written.
TEST_F(SharedFileOwnersTest, TheSelectionIsReadByOneRule)
{
    const QString setFile = BackupSetFiles::setFilePath("ann", true);
    const QString list = BackupSetFiles::timeMachineListPath("ann", true);
    for (const SelectionCase &c :
         selectionCases(setFile, list, "/home/ann/Documents", "/media/ann/TM/Backups.backupdb")) {
        SCOPED_TRACE(c.name);
        c.arrange(setFile, list);
        const QByteArray setBytes = readText(setFile);
        QString refusal;
        const auto selection = BackupSetFiles::readSelectionOf("ann", true, &refusal);
        if (!c.refusalStart.isEmpty()) {
            EXPECT_FALSE(selection);
            EXPECT_TRUE(refusal.startsWith(c.refusalStart)) << refusal.toStdString();
        } else {
            ASSERT_TRUE(selection) << refusal.toStdString();
            EXPECT_EQ(selection->paths, c.paths);
            EXPECT_TRUE(c.leftOut.isEmpty() ? selection->leftOut.isEmpty() : selection->leftOut.startsWith(c.leftOut))
                << selection->leftOut.toStdString();
        }
        EXPECT_EQ(readText(setFile), setBytes) << "reading writes nothing";
    }
}

// A change applies what it names only: the other user's cut-off, the other shared setting and
// keys this version does not know stay as they are.
TEST_F(SharedFileOwnersTest, ASchedulerPreferenceChangeKeepsWhatItDoesNotName)
{
    const QString file = SchedulerPreferences::path();
    const QDateTime cutoff(QDate(2026, 3, 2), QTime(22, 15));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    ASSERT_TRUE(PropertyList::write(
        file, QVariantMap{{"bob", QVariantMap{{"EnableCutoffTimeKey", true}, {"CutoffTimeKey", cutoff}}},
                          {"StartMissedScheduleBackupKey", true},
                          {"Unknown", 7}}));
    const SchedulerPreferences preferences(file);
    SchedulerPreferences::Change change;
    change.cutoff = cutoff;
    ASSERT_TRUE(preferences.apply("ann", change));
    const QVariantMap stored = PropertyList::readDictionary(file);
    EXPECT_EQ(stored.value("Unknown").toInt(), 7);
    EXPECT_TRUE(stored.value("StartMissedScheduleBackupKey").toBool());
    EXPECT_FALSE(stored.contains("DesktopNotificationKey ")) << "not named, not written";
    EXPECT_TRUE(preferences.read("bob")->cutoffOn);
    EXPECT_EQ(preferences.read("ann")->cutoff, cutoff);
    EXPECT_FALSE(preferences.read("ann")->cutoffOn);
}

// The client's set list and the monitor's General pane changing one Time Machine list, and two
// editors of the scheduler preferences, each in its own process: no change is lost.
TEST_F(SharedFileOwnersTest, TwoProcessesChangingASharedListAtOnceLoseNothing)
{
    const QString list = root() + "/TimeMachinebackupReferenceFile.plist";
    runWritersTogether("SharedListWriterProcess.AddsItsPaths", {"client", "monitor"}, {{kWriterFile, list}});
    EXPECT_EQ(BackupSetFiles::readList(list).value_or(QStringList()).size(), 2 * kWrites);

    const QString preferences = root() + "/Scheduler.plist";
    runWritersTogether("SharedListWriterProcess.SetsCutOffs", {"ann", "bob"}, {{kWriterFile, preferences}});
    EXPECT_EQ(LockedPlistFile::read(preferences).value_or(QVariantMap()).size(), 2 * kWrites);
}

using SharedListWriterProcess = WriterProcessFixture;

TEST_F(SharedListWriterProcess, AddsItsPaths)
{
    waitForTheStart();
    const QString file = qEnvironmentVariable(kWriterFile, root() + "/alone.plist");
    const QString prefix = writerRole().isEmpty() ? QStringLiteral("alone") : writerRole();
    for (int i = 0; i < kWrites; ++i) {
        const QString path = QStringLiteral("/Volumes/%1-%2/Backups.backupdb").arg(prefix).arg(i);
        ASSERT_TRUE(TimeMachineReferenceList(file).add(path)) << path.toStdString();
    }
}

TEST_F(SharedListWriterProcess, SetsCutOffs)
{
    waitForTheStart();
    const SchedulerPreferences preferences(qEnvironmentVariable(kWriterFile, root() + "/alone.plist"));
    const QString prefix = writerRole().isEmpty() ? QStringLiteral("alone") : writerRole();
    SchedulerPreferences::Change change;
    change.cutoffOn = true;
    for (int i = 0; i < kWrites; ++i) {
        QString error;
        ASSERT_TRUE(preferences.apply(QStringLiteral("%1-%2").arg(prefix).arg(i), change, &error))
            << error.toStdString();
    }
}

}  // namespace
