#include "LoggedInClientFixture.h"

#include "client/backup/now/BackupNowFakes.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"
#include "support/IsolatedRerun.h"
#include "support/KeyFileOpenToOthers.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

// How a backup ends, as the user sees it in the window: a session that stored nothing is
// never announced as completed, and a drive that cannot be written is refused before a
// session starts.
class BackupEndsInTheWindowTest : public LoggedInClientFixture
{
protected:
    void SetUp() override
    {
        LoggedInClientFixture::SetUp();
        writeText(volumes() + "/DataDrive/Documents/report.txt", "report");
    }

    void TearDown() override
    {
        qunsetenv("TXRUVO_SCENARIO");
        LoggedInClientFixture::TearDown();
    }

    void useScenario(const QVariantMap &scenario)
    {
        ASSERT_TRUE(PropertyList::write(root() + "/scenario.plist", scenario));
        qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
    }

    // Clicks Backup Now with the folder checked, proceeds with the drive, and waits for the
    // session's end alert.
    void backUpDocuments()
    {
        openLoggedIn(&alerts);
        check("DataDrive", "Documents");
        backUpAgain();
    }

    // Clicks Backup Now once more in the open client and waits for the session's end alert
    // (a minute at most: a retry would come a minute later).
    void backUpAgain()
    {
        alerts.shown.clear();
        alerts.answers = {1, 0};  // proceed with BackupDrive; "OK" at the end
        client->backup.page()->backupButton()->click();
        ASSERT_TRUE(waitUntil([&] { return alerts.shown.size() >= 2; }, 60000))
            << alerts.texts().join('\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return !client->backup.controller().isBackupRunning(); }));
    }

    ScriptedAlerts alerts;
};

TEST_F(BackupEndsInTheWindowTest, AnEngineThatFailsIsAnnouncedAsAFailureWithItsReason)
{
    useScenario({{"errorText", "account is under maintenance"}, {"stopMode", "exit"}, {"exitCode", 1}});
    backUpDocuments();
    const QString end = alerts.texts().last();
    EXPECT_TRUE(end.startsWith("Backup operation has failed")) << end.toStdString();
    EXPECT_FALSE(end.contains("completed")) << end.toStdString();
    EXPECT_TRUE(client->backup.page()->backupButton()->isEnabled());
}

TEST_F(BackupEndsInTheWindowTest, AFileTheEngineCouldNotStoreIsCounted)
{
    const QString failing = volumes() + "/DataDrive/Documents/report.txt";
    useScenario({{"failFiles", QVariantMap{{failing, "Permission denied"}}}});
    backUpDocuments();
    const QString end = alerts.texts().last();
    EXPECT_TRUE(end.contains("1 file(s) could not be backed up")) << end.toStdString();
}

// The engine's own error ("txruvo error: ...") over the account's record on the drive or its
// key file is its last word on the run: Backup Now ends at once, is not retried, and says so in
// the engine's words; the record, the stored key and the login stay as they were. A file whose
// error names the network is one failed file, counted once.
TEST_F(BackupEndsInTheWindowTest, TheEnginesOwnErrorEndsBackupNowAtOnceInItsWords)
{
    backUpDocuments();
    ASSERT_TRUE(alerts.texts().last().contains("completed")) << alerts.texts().last().toStdString();
    QDirIterator records(volumes() + "/BackupDrive", {".txruvo-account-*"}, QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
    ASSERT_TRUE(records.hasNext()) << "the first backup keeps the account's record";
    const QString record = records.next();
    const QString userFolder = QFileInfo(record).path();
    const QByteArray fingerprints = readText(record);
    const auto userFile = [](const char *key) {
        return QDir::cleanPath(PathTemplate::fillTemplate(QLLocalizedString(key), {QStringLiteral("demo")}));
    };
    const auto storedLogin = [&] {
        QByteArrayList files;
        for (const char *key : {"LoginDetailsFilePath", "EncKeyPath", "EncPrefKeyPath"})
            files << readText(userFile(key));
        return files;
    };
    const QByteArrayList loginBefore = storedLogin();
    const QString failing = volumes() + "/DataDrive/Documents/report.txt";
    const QString engineStopped = "Reason: the backup engine stopped: ";
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString told;
        bool keyFileOpenToOthers = false;
        QVariantMap scenario = {};
        // How the end begins: a user folder of another user's is refused before the engine starts, whether
        // this Backup Now took a claim of its own or went on under the last one's, whose rows may still be
        // handed over to the drive's journals.
        QString opening = QStringLiteral("Backup operation has failed");
    };
    const Case cases[] = {
        {"a folder at the record's name",
         [&] {
             QFile::remove(record);
             ASSERT_TRUE(QDir().mkpath(record + "/inside"));
         },
         engineStopped + "account record " + record + ": a folder stands in its place"},
        {"garbage in the record", [&] { writeText(record, "garbage\n"); },
         engineStopped + "account record " + record + ": not an account record"},
        {"a key file others can read", [] {}, engineStopped + "private key file ", true},
        {"a user folder it cannot keep records in",
         [&] { ASSERT_EQ(::chown(QFile::encodeName(userFolder).constData(), 4242, 4242), 0); },
         userFolder + " belongs to another user",
         false,
         {},
         QStringLiteral("The backup was not started")},
        {"a file whose error names the network",
         [] {},
         "1 file(s) could not be backed up",
         false,
         {{"failFiles", QVariantMap{{failing, "failed to connect to 10.0.0.1: Connection refused"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(record).removeRecursively();
        writeText(record, fingerprints);
        ::chmod(QFile::encodeName(record).constData(), 0600);
        c.arrange();
        const auto recordNow = [&record] {
            return QFileInfo(record).isDir() ? QByteArray("a folder") : readText(record);
        };
        const QByteArray recordBefore = recordNow();
        useScenario(c.scenario);
        std::optional<KeyFileOpenToOthers> looseKey;
        if (c.keyFileOpenToOthers) {
            ASSERT_TRUE(looseKey.emplace(root() + "/loose-key-bin").ready());
        }
        backUpAgain();
        const QString end = alerts.texts().last();
        EXPECT_TRUE(end.startsWith(c.opening)) << end.toStdString();
        EXPECT_TRUE(end.contains(c.told)) << end.toStdString();
        EXPECT_FALSE(end.contains("Connection Failed")) << end.toStdString();
        EXPECT_EQ(recordNow(), recordBefore) << "the engine's record is kept as it was";
        EXPECT_EQ(storedLogin(), loginBefore);
        ASSERT_EQ(::chown(QFile::encodeName(userFolder).constData(), ::geteuid(), ::getegid()), 0);
    }
}

// The backup drive's mount folder, left in place while the drive is not
// mounted, lies on the system disk: Backup Now fails, saying the drive is not
// connected, and writes nothing there.
TEST_F(BackupEndsInTheWindowTest, AMountFolderWithoutItsDriveTakesNothing)
{
    qunsetenv("TX_PLAIN_FOLDER_VOLUMES");  // the drive is a plain folder, as an empty mount folder is
    backUpDocuments();
    const QString end = alerts.texts().last();
    EXPECT_TRUE(end.startsWith("Backup operation has failed")) << end.toStdString();
    EXPECT_TRUE(end.contains("not connected")) << end.toStdString();
    QDirIterator stored(volumes() + "/BackupDrive", {"report.txt*"}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
    EXPECT_FALSE(stored.hasNext()) << stored.next().toStdString();
}

TEST_F(BackupEndsInTheWindowTest, AReadOnlyDriveIsRefusedBeforeTheSessionStarts)
{
    if (rerunAsAnotherUser())
        return;
    QFile::setPermissions(volumes() + "/BackupDrive", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    openLoggedIn(&alerts);
    check("DataDrive", "Documents");
    alerts.answers = {1};  // proceed with BackupDrive
    client->backup.page()->backupButton()->click();
    EXPECT_FALSE(client->backup.controller().isBackupRunning());
    ASSERT_EQ(alerts.shown.size(), 2) << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(alerts.shown[1].title, "Permission denied!");
    EXPECT_EQ(alerts.shown[1].message, "You do not have sufficient access rights for this volume. Please select "
                                       "another volume for local backup.");
    EXPECT_TRUE(client->backup.page()->backupButton()->isEnabled());
}
