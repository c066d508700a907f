/*
 * Drives the main controller through the login fixture's client, with its scripted main and login
 * views, to check what the controller does after a login. It covers the backup or sync mode file,
 * the choice and change of destination drive with its index worker, how monitor messages cross to
 * the main thread, and how engine controllers are filled. It also covers the quit question, the
 * session day file, the desktop entry, the installation volume and the disconnect marker. Most
 * tests call startClient and then logIn before acting, and read back files under the fixture's
 * sandbox to see what was stored. Scripted alert answers are queued in mainView->answers and taken
 * one per alert, with 0 for the first button and 1 for the second.
 */
#include "LoginFixture.h"

#include "common/account/BackupModeFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/login/UserFiles.h"
#include "common/texts/QLLocalizedString.h"
#include "engine/command/TXEngineController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

namespace {

class MainControllerTest : public LoginFixture
{
protected:
    // The file where the chosen destination drive's full path is stored, as the tests compare it
    // byte for byte with the volume path.
    QString destinationFile() const
    {
        return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::DestinationDrivePath);
    }
    // Creates a folder under the sandbox's volumes directory, which the controller then sees as an
    // attached drive, and returns its full path.
    QString makeVolume(const QString &name) const
    {
        QDir().mkpath(volumes() + '/' + name);
        return volumes() + '/' + name;
    }
};

// An engine controller's own account record, as the main controller fills it.
struct RecordingController : TXEngineController
{
    User account;
    QString executor;
    User &userInfo() override { return account; }
    void setProxyObjectWithSettingsFile(const QString &) override {}
    void setExecutorPath(const QString &path) override { executor = path; }
};

// Only a file whose content is exactly "0", or "0" followed by a newline, selects sync mode.
// Anything else, including an empty file, "00" or a space, keeps backup mode. A missing file also
// means backup mode and is then written as "1".
TEST_F(MainControllerTest, OnlyAZeroInTheModeFileMeansSyncModeToTheClientAndTheLayersBelow)
{
    const struct
    {
        const char *content;  // nullptr: no mode file
        bool backupMode;
    } cases[] = {{nullptr, true}, {"", true},  {"0", false},   {"1", true},  {"00", true},
                 {" ", true},     {"x", true}, {"0\n", false}, {"1\n", true}};
    for (const auto &c : cases) {
        // Each case removes the mode file before writing its own content, so no case sees the one
        // before it.
        const QString modeFile = UserFiles::path("BackupModePath", "plain");
        QFile::remove(modeFile);
        if (c.content)
            writeText(modeFile, c.content);
        // The drive is chosen before the client starts, so an index worker can start in backup
        // mode.
        chooseDrive("plain");
        startClient();
        ASSERT_TRUE(logIn("plain", "plain password"));
        ASSERT_TRUE(mainView->enabled) << loginView->errorHtml.toStdString();
        EXPECT_EQ(controller->isAppInBackupMode(), c.backupMode) << (c.content ? c.content : "(none)");
        EXPECT_EQ(mainView->backupMode, c.backupMode);
        // The session, rename, delete, index naming and the monitor ask here.
        EXPECT_EQ(BackupModeFile::isAppInBackupMode("plain"), c.backupMode) << (c.content ? c.content : "(none)");
        // No index worker in sync mode until a sync account is confirmed ("plain" has none).
        EXPECT_TRUE(waitUntil([&] { return indexWorkersAlive == (c.backupMode ? 1 : 0); }));
        if (!c.content) {
            EXPECT_EQ(readText(modeFile), "1");
        }
    }
}

// Without backups on the old drive, a change is silent. With backups present, the user is asked,
// and a running operation refuses the change. An unmount of the current drive is ignored. Each
// accepted change stores the new path and leaves one index worker running.
TEST_F(MainControllerTest, DestinationChangeAsksRefusesAndReplacesTheIndexWorker)
{
    const QString first = makeVolume("First");
    const QString second = makeVolume("Second");
    startClient();
    ASSERT_TRUE(logIn("plain", "plain password"));
    EXPECT_TRUE(mainView->destination.isEmpty());  // the client runs from no volume: none chosen
    EXPECT_EQ(indexWorkersAlive, 0);               // and without a drive there is no index

    controller->destinationDriveDidChange(first);
    EXPECT_EQ(readText(destinationFile()), first.toUtf8());
    EXPECT_EQ(controller->currentDestinationDrive(), "First");
    EXPECT_TRUE(mainView->alerts.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return indexWorkersAlive == 1; }));

    // Backups on the old drive: the question, and "No" keeps the old drive everywhere.
    writeText(first + "/TarnixVidezud/plain/Computer/a", "x");
    writeText(first + "/TarnixVidezud/plain/.index/b", "x");
    mainView->answers = {1};
    controller->destinationDriveDidChange(second);
    ASSERT_EQ(mainView->alerts.size(), 1);
    EXPECT_TRUE(mainView->alerts[0].message.startsWith(
        "Do you want to change the local backup volume from 'First' to 'Second' ?"));
    EXPECT_EQ(readText(destinationFile()), first.toUtf8());
    EXPECT_EQ(mainView->destination, first);
    EXPECT_EQ(controller->currentDestinationDrive(), "First");

    // While an operation runs the drive stays.
    controller->setOperationActive(this, true);
    controller->destinationDriveDidChange(second);
    EXPECT_EQ(mainView->alerts.size(), 2);
    EXPECT_EQ(controller->currentDestinationDrive(), "First");
    controller->setOperationActive(this, false);

    // The unmounting of the current drive changes nothing.
    controller->destinationDriveDidChange(second, first);
    EXPECT_EQ(mainView->alerts.size(), 2);

    mainView->answers = {0};
    controller->destinationDriveDidChange(second);
    EXPECT_EQ(readText(destinationFile()), second.toUtf8());
    EXPECT_EQ(controller->currentDestinationDrive(), "Second");
    EXPECT_TRUE(waitUntil([&] { return indexWorkersAlive == 1; }));

    // The next login takes the stored drive.
    startClient();
    ASSERT_TRUE(waitUntil([&] { return mainView->enabled; }));
    EXPECT_EQ(mainView->destination, second);
}

TEST_F(MainControllerTest, MonitorMessagesAreHandledOnTheMainThread)
{
    startClient();
    // The call comes from another thread. Once that thread is joined, the main view has not been
    // touched yet, because handling is queued to the main thread's event loop and only runs when
    // waitUntil spins it.
    std::thread listener([this] { controller->didReceiveIPCMessage({"1", "8", "monitor", "client"}); });
    listener.join();
    EXPECT_TRUE(mainView->browseState.isNull());  // not on the listener's thread
    ASSERT_TRUE(waitUntil([&] { return !mainView->browseState.isNull(); }));
    EXPECT_EQ(mainView->browseState, "1");
    EXPECT_EQ(mainView->browseStateThread, QThread::currentThread());

    mainView->browseState.clear();
    // A message with "7" in the type position sets no browse state. processEvents makes sure any
    // queued handling would have run before the check.
    controller->didReceiveIPCMessage({"", "7", "monitor", "client"});  // unknown type: ignored
    QCoreApplication::processEvents();
    EXPECT_TRUE(mainView->browseState.isEmpty());
}

TEST_F(MainControllerTest, EngineControllersGetTheCurrentAccountOnly)
{
    startClient();
    ASSERT_TRUE(logIn("plain", "plain password"));
    // The held account starts with sync credentials from elsewhere. Filling must overwrite the
    // user name with the logged-in one and clear both sync fields.
    RecordingController held;
    held.account.setMSyncUserName("demo.sync");
    held.account.setMSyncEncodedPwd("TXE1:old");
    controller->fillEngineController(held);
    EXPECT_EQ(held.account.UserName(), "plain");
    EXPECT_TRUE(held.account.mSyncUserName().isEmpty());
    EXPECT_TRUE(held.account.mSyncEncodedPwd().isEmpty());
    EXPECT_EQ(held.executor, QLLocalizedString("ExecuterPathRuvo"));
}

TEST_F(MainControllerTest, QuitAsksWhileAnOperationRuns)
{
    startClient();
    int stops = 0;
    // stops counts each stopAllOperations signal the controller emits.
    QObject::connect(controller.get(), &TXMainController::stopAllOperations, [&stops] { ++stops; });
    EXPECT_TRUE(controller->windowShouldClose());  // nothing runs: no question
    EXPECT_TRUE(mainView->alerts.isEmpty());
    controller->setOperationActive(this, true);
    // Two answers are queued for the two questions that follow: 1 ("No") for the first and 0
    // ("Yes") for the second.
    mainView->answers = {1, 0};
    EXPECT_FALSE(controller->windowShouldClose());  // "No"
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(controller->windowShouldClose());  // "Yes" stops everything
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(mainView->alerts.size(), 2);
}

TEST_F(MainControllerTest, FinishedOperationsAreRecordedInTheDayFile)
{
    startClient();
    ASSERT_TRUE(logIn("plain", "plain password"));
    // A finished backup with its counts and duration must appear in the day's XML log, which is
    // complete up to its closing records tag.
    controller->sendSessionLogInformation("Backup", 3, 0, QString(), "00:00:05");
    const QByteArray day = readText(controller->sessionLogXmlFile().logXmlFilePath());
    EXPECT_TRUE(day.contains("</records>")) << day.toStdString();
    EXPECT_TRUE(day.contains("00:00:05")) << day.toStdString();
}

TEST_F(MainControllerTest, FirstStartCreatesTheDesktopEntryOnce)
{
    const QString entry = QLLocalizedString("ShortcutPath");
    startClient();
    // The first start writes a desktop entry and a preference file next to it. The second start
    // sees that file and leaves the user's edit in place.
    EXPECT_TRUE(readText(entry).startsWith("[Desktop Entry]\nType=Application\nName=Tarnix Rizered\nExec=\""));
    EXPECT_TRUE(QFileInfo::exists(QLLocalizedString("ShortcutPreferencePath")));
    writeText(entry, "edited by the user");
    startClient();
    EXPECT_EQ(readText(entry), "edited by the user");
}

TEST_F(MainControllerTest, InstallationVolumeIsTheDriveTheClientRunsFrom)
{
    // TX_BIN_DIR is saved so that the run-location override set further down can be put back.
    const QByteArray savedBin = qgetenv("TX_BIN_DIR");
    EXPECT_TRUE(TXMainController::getInstallationVolume().isEmpty());  // no drive at all
    // A link to "/" stands for the start-up volume, the drive the test binary itself runs from.
    QFile::link("/", volumes() + "/Startup");
    EXPECT_EQ(TXMainController::getInstallationVolume(), volumes() + "/Startup");  // the start-up volume
    makeVolume("Portable");
    // The only drive besides the start-up volume, though the build folder is on none.
    EXPECT_EQ(TXMainController::getInstallationVolume(), volumes() + "/Portable");
    // Of several drives, the one the client runs from.
    makeVolume("Camera");
    // With three drives, the choice falls back to the drive that holds the running binary, which
    // here is the start-up link.
    EXPECT_EQ(TXMainController::getInstallationVolume(), volumes() + "/Startup");
    QDir().mkpath(volumes() + "/Portable/TarnixVidezud/bin");
    // Pointing TX_BIN_DIR at a brand folder on Portable makes Portable the drive the client runs
    // from.
    qputenv("TX_BIN_DIR", (volumes() + "/Portable/TarnixVidezud/bin").toUtf8());
    EXPECT_EQ(TXMainController::getInstallationVolume(), volumes() + "/Portable");
    qputenv("TX_BIN_DIR", savedBin);
    // Else the one that holds this brand's backups.
    QDir().mkpath(volumes() + "/Camera/TarnixVidezud");
    // With the Portable brand folder gone and Camera given one, Camera is chosen as the drive
    // holding this brand's backups.
    QDir(volumes() + "/Portable/TarnixVidezud").removeRecursively();
    EXPECT_EQ(TXMainController::getInstallationVolume(), volumes() + "/Camera");
}

TEST_F(MainControllerTest, AFirstLoginTakesTheOnlyDriveAttached)
{
    // With exactly one drive attached and none stored, the first login picks it and stores its
    // full path.
    const QString drive = makeVolume("BackupDrive");
    startClient();
    ASSERT_TRUE(logIn("plain", "plain password"));
    EXPECT_EQ(mainView->destination, drive);
    EXPECT_EQ(controller->currentDestinationDrive(), "BackupDrive");
    EXPECT_EQ(readText(destinationFile()), drive.toUtf8());
}

TEST_F(MainControllerTest, APlanlessAccountWritesAnEmptyPlan)
{
    startClient();
    ASSERT_TRUE(logIn("plain", "plain password"));
    // An account without a plan still gets a plan file, written empty.
    EXPECT_TRUE(QFileInfo::exists(UserFiles::path("PlanFilePath", "plain")));
    EXPECT_EQ(readText(UserFiles::path("PlanFilePath", "plain")), "");
}

// A folder where the disconnect marker belongs: it can be neither removed at the login nor
// made at the disconnect, and each failure is traced with the marker's path, not passed over.
TEST_F(MainControllerTest, ADisconnectMarkerThatCannotBeRemovedOrMadeIsTraced)
{
    // A file written inside the marker's path makes it a non-empty folder, so it can neither be
    // removed nor created as the marker.
    const QString marker = UserFiles::path("DisconnectMarkerPath", "plain");
    writeText(marker + "/in the way", "x");
    // The logger is flushed before each read, so lines still buffered are on disk when the trace
    // file is read.
    const auto trace = [] {
        QLBackupProgressLogger::progressLogger().flushAll();
        return QString::fromUtf8(readText(
            TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::InteractiveTraceFilePath)));
    };
    startClient();
    ASSERT_TRUE(logIn("plain", "plain password"));
    EXPECT_TRUE(trace().contains("the disconnect marker " + marker + " could not be removed")) << trace().toStdString();
    controller->loginViewController().DisconnectAccount();
    EXPECT_TRUE(trace().contains("the disconnect marker could not be made at " + marker)) << trace().toStdString();
}

}  // namespace
