/*
 * Drives the Backup tab's controller through Backup Now against the fakes, inside a sandbox. Each
 * test builds a controller over fresh fakes with a drive folder, a stored drive choice and a saved
 * set. It answers the alerts in a scripted order, then checks the alert texts, the request the
 * fake driver was started with, and the controls and log reports left after each kind of end. The
 * controller gets its session driver from a factory the fixture supplies; the factory records each
 * setup and keeps a pointer to the newest driver. Some tests also start the account's index
 * manager to follow the Backup Now claim, its note and the journals that receive its rows.
 */
#include "BackupNowFakes.h"

#include "client/backup/now/BackupViewController.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/files/ApplicationStatusFile.h"
#include "common/files/IndexFolderPlace.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/OnlineLogController.h"
#include "common/login/UserFiles.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "common/transfer/ProgressReport.h"
#include "common/utility/QLUtility.h"
#include "engine/controllers/ControllerTexts.h"
#include "index/journals/FinishedJournals.h"
#include "index/manager/TarnixDBManager.h"
#include "platform/PropertyList.h"
#include "support/EventLoopWait.h"
#include "support/FakeApplicationDelegate.h"
#include "support/SandboxFixture.h"
#include "support/SelectionCases.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <unistd.h>

namespace {

// The expected alert texts are compared whole; kInSet takes the volume name through arg.
const QString kDrive = "BackupDrive";
const QString kAskPortable = "WARNING: The selected volume 'BackupDrive' for the local backup does not appear to be "
                             "an attached (portable) volume. Would you like to proceed?";
const QString kAskDefaultSet = "There are no files/ folders selected for backup. Would you like Tarnix Rizered to "
                               "automatically select the files/ folders for backup?";
const QString kAskStart = "Would you like to start Backup Now?";
const QString kNothingSelected = "Nothing is selected for backup, and this home has none of the folders usually backed "
                                 "up. Select files or folders in the list first; no backup was started.";
const QString kReIndex = "Unable to proceed as database re-indexing is underway.";
const QString kInSet = "You cannot select '%1' volume as your portable backup location.Reason: The selected volume is "
                       "part of your backup set.";
const QString kViewLog = "Backup operation has completed. Click the 'View Log' button for details.";

// Pumps the event loop in slices of at most 5 ms until the span has passed, so the controller's
// short timers and queued calls fire before the test checks their effects.
void runEventsFor(std::chrono::milliseconds span)
{
    QDeadlineTimer deadline(span);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class BackupNowTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        // The user name is set before fresh, so the support file paths and the controller are
        // built for alice.
        SandboxFixture::SetUp();
        TXSupportFileManager::txFileManager().setTarnixUserName("alice");
        fresh();
    }

    // A new tab over fresh fakes, the drive chosen and stored, and a saved set.
    void fresh()
    {
        // The old controller goes first, so it is destroyed while the fakes it holds references to
        // are still the ones it was built over.
        controller.reset();
        main = FakeBackupMainController();
        alerts = ScriptedAlerts();
        view = FakeBackupView();
        tree = FakeBackupTree();
        setups.clear();
        main.account.setUserName("alice");
        main.volumeName = kDrive;
        // The drive is a folder under the sandbox's volumes, so the controller finds it as an
        // existing volume.
        QDir().mkpath(drivePath());
        // Storing the drive's path as the chosen destination spares the chooser. Tests remove this
        // file to reach the refusals given when there is no stored choice.
        writeText(TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::DestinationDrivePath),
                  drivePath().toUtf8());
        saveSet({home() + "/Documents"});
        // The factory records every setup and repoints driver at the newest fake, which the
        // controller then owns. Construction already calls it once, so driver is valid right after
        // fresh.
        controller = std::make_unique<BackupViewController>(
            main, alerts,
            [this](const SessionDriver::Setup &setup, RuvoBackupRestoreHandlerProtocol &) {
                setups.append(setup);
                auto made = std::make_unique<FakeSessionDriver>();
                driver = made.get();
                return made;
            },
            BackupViewController::Timings{std::chrono::milliseconds(1), {std::chrono::milliseconds(1)}});
        controller->setView(&view);
        controller->setFileSystemObject(&tree);
        // Points the controller at the set file; saveSet rewrites that same file before each
        // backupNow.
        controller->BackupSetSavedAtPath(setPath());
    }

    QString drivePath() const { return volumes() + '/' + kDrive; }

    // The drive's index manager of the account, as the client makes one after a login; its ticks are the test's.
    TarnixDBManager &startIndex()
    {
        bool changed = false;
        // Whether the drive changed is not needed here.
        TXSupportFileManager::txFileManager().setDestinationDrive(kDrive, &changed);
        indexOwner.account.setUserName("alice");
        indexOwner.backupPath = drivePath() + "/TarnixVidezud/alice";
        IndexManagerTimings timings;
        // An hour-long tick keeps the manager from writing rows on its own. The test calls
        // updaterTimer when it wants rows handed to the drive's journals.
        timings.tickInterval = std::chrono::hours(1);
        index = std::make_unique<TarnixDBManager>(timings);
        index->setMainController(&indexOwner);
        main.index = index.get();
        return *index;
    }
    // The claim's note sits in the index's private folder under the account's backup folder. Tests
    // expect it before the engine starts and gone once the rows are written.
    QString notePath() const
    {
        return IndexFolderPlace::privateFolder(indexOwner.backupPath + "/.index") + "/alice.qlenc.backupnow";
    }
    BackedUpFile storedFile() const
    {
        // A stored-file row under the Documents folder, indexed below the same computer folder the
        // fake main controller reports.
        BackedUpFile file{home() + "/Documents/a.txt", QString(), "1", "fid", "/Studio", "enc"};
        file.chosenComputerFolder = "/Studio";
        return file;
    }
    QString setPath() const { return root() + "/BackupSet.plist"; }
    void saveSet(const QStringList &paths) { ASSERT_TRUE(PropertyList::write(setPath(), QVariant(paths))); }

    // Backup Now through its questions, then the session's start.
    void startBackup()
    {
        // A single Yes, to the portable-drive question: the saved set is not empty, so no
        // default-set or start question follows.
        alerts.answers = {1};
        controller->backupNow();
        // On failure the message lists every alert shown, which names the refusal that stopped the
        // start.
        ASSERT_EQ(driver->starts, 1) << alerts.texts().join('\n').toStdString();
        controller->operationDidStart(nullptr);
        // Clears the start-up alerts, so later checks see only those of the session's end.
        alerts.shown.clear();
    }

    FakeBackupMainController main;
    ScriptedAlerts alerts;
    FakeBackupView view;
    FakeBackupTree tree;
    FakeSessionDriver *driver = nullptr;
    QList<SessionDriver::Setup> setups;
    FakeApplicationDelegate indexOwner;
    std::unique_ptr<TarnixDBManager> index;
    std::unique_ptr<BackupViewController> controller;
};

TEST_F(BackupNowTest, RefusalsComeInOrderAndLeaveTheDriverUnstarted)
{
    // Each case arranges one obstacle on a fresh tab, scripts answers (1 for Yes, 0 for No) and
    // lists every alert expected, in order.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        std::deque<int> answers;
        QStringList expectedAlerts;
        bool starts;
    };
    const QString noAccess = "You do not have sufficient access rights for this volume. Please select another volume "
                             "for local backup.";
    const QString storedChoice =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::DestinationDrivePath);
    const std::vector<Case> cases = {
        {"re-index, even while a backup runs",
         [this] {
             // Re-indexing is checked ahead of the running session, so its refusal is the only
             // alert.
             main.reIndexing = true;
             driver->running = true;
         },
         {},
         {kReIndex},
         false},
        {"the last backup still ends (a stop asked for)",
         [this] { driver->running = true; },
         {},
         {"The last backup has not ended yet. Press Backup Now again once it has ended."},
         false},
        {"volume gone", [this] { main.volumeName = "Gone"; }, {}, {"'Gone' volume does not exist"}, false},
        {"no volume", [this] { main.volumeName.clear(); }, {}, {"Please select destination drive."}, false},
        {"no stored choice, writable chooser",
         [this, storedChoice] {
             // With the stored drive choice gone, the controller falls back to the tree's selected
             // volume title.
             QFile::remove(storedChoice);
             tree.chosenTitle = kDrive;
         },
         {},
         {"Please select destination Volume"},
         false},
        {"no stored choice, chooser without access",
         [this, storedChoice] {
             QFile::remove(storedChoice);
             // A title with no volume folder behind it gets the access-rights refusal instead.
             tree.chosenTitle = "Nowhere";
         },
         {},
         {noAccess},
         false},
        {"'No' to the drive", [] {}, {0}, {kAskPortable}, false},
        {"the drive itself in the set",
         [this] { saveSet({drivePath()}); },
         {1},
         {kAskPortable, kInSet.arg(kDrive)},
         false},
        {"a folder inside the drive in the set",
         [this] { saveSet({drivePath() + "/Photos"}); },
         {1},
         {kAskPortable},
         true},
        {"empty set, 'No' to the default set", [this] { saveSet({}); }, {1, 0}, {kAskPortable, kAskDefaultSet}, false},
        {"empty set, and a home without any of the default folders",
         [this] {
             saveSet({});
             // The default-set callback writes another empty set, which stands for a home with
             // none of the usual folders.
             tree.saveDefault = [this] { saveSet({}); };
         },
         {1, 1},
         {kAskPortable, kAskDefaultSet, kNothingSelected},
         false},
        {"empty set, default set, 'No' to starting",
         [this] {
             saveSet({});
             tree.saveDefault = [this] { saveSet({home() + "/Pictures"}); };
         },
         {1, 1, 0},
         {kAskPortable, kAskDefaultSet, kAskStart},
         false},
        {"empty set, default set, started",
         [this] {
             saveSet({});
             tree.saveDefault = [this] { saveSet({home() + "/Pictures"}); };
         },
         {1, 1, 1},
         {kAskPortable, kAskDefaultSet, kAskStart},
         true},
    };
    // Only the drive itself in the set is refused. A folder inside the drive passes and starts.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // fresh runs before arrange, so each case starts from the same baseline, and driver points
        // at this case's new fake.
        fresh();
        c.arrange();
        alerts.answers = c.answers;
        controller->backupNow();
        EXPECT_EQ(alerts.texts(), c.expectedAlerts);
        EXPECT_EQ(driver->starts, c.starts ? 1 : 0);
    }
    // The last alert is the start question of the final case; its buttons read Yes and No.
    const AlertRequest &last = alerts.shown.last();
    EXPECT_EQ(last.defaultButton, "Yes");
    EXPECT_EQ(last.alternateButton, "No");
}

// Backup Now reads the selection as every backup does: damage of either file stops it with the
// file named, an empty selection offers the default set, another user's Time Machine list (or a
// link in its place) is left out, and the session's end says so.
TEST_F(BackupNowTest, TheSelectionIsReadAsEveryBackupReadsIt)
{
    const QString list = BackupSetFiles::timeMachineListPath("alice", true);
    // Each shared case arranges the set file and the list. It gives either the paths expected in
    // the request, the opening of a refusal, or the entry to be left out.
    for (const SelectionCase &c : selectionCases(setPath(), list, home() + "/Documents", "/media/alice/TM")) {
        SCOPED_TRACE(c.name);
        fresh();
        c.arrange(setPath(), list);
        // Yes to the drive, then No to the default set, so an empty selection stops at that
        // question.
        alerts.answers = {1, 0};
        controller->backupNow();
        const QStringList texts = alerts.texts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), kAskPortable);
        // A refusal must be the second and last alert, after the drive question.
        if (!c.refusalStart.isEmpty())
            EXPECT_TRUE(texts.size() == 2 && texts.last().startsWith(c.refusalStart)) << texts.join('\n').toStdString();
        else if (c.paths.isEmpty())
            EXPECT_EQ(texts, QStringList({kAskPortable, kAskDefaultSet}));
        else
            EXPECT_EQ(driver->backup.paths, c.paths);
        // A start happens exactly when the case expects paths.
        EXPECT_EQ(driver->starts, c.paths.isEmpty() ? 0 : 1);
        if (c.paths.isEmpty())
            continue;
        controller->operationDidStart(nullptr);
        alerts.shown.clear();
        alerts.answers = {0};  // "OK" to the log
        controller->operationDidFinishSuccessfully(nullptr);
        ASSERT_EQ(alerts.texts().size(), 1);
        const QString end = alerts.texts().first();
        EXPECT_TRUE(end.startsWith("Backup operation has completed")) << end.toStdString();
        // The end's alert mentions a left-out entry only when the case has one.
        EXPECT_EQ(end.contains("The Time Machine list is not backed up: " + c.leftOut), !c.leftOut.isEmpty())
            << end.toStdString();
    }
}

TEST_F(BackupNowTest, PermissionRefusalHasItsOwnTitleAndIcon)
{
    // With no stored choice and the tree's title empty, the single refusal carries the permission
    // title and the small alert icon.
    QFile::remove(TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::DestinationDrivePath));
    controller->backupNow();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].title, "Permission denied!");
    EXPECT_EQ(alerts.shown[0].image, "alert_icon_small.png");
}

TEST_F(BackupNowTest, StartupDiskIsRefusedOnlyWhenTheWholeDiskIsInTheSet)
{
    // The startup disk is a link to / in the volumes folder. A set holding / therefore contains
    // the whole drive, while /home is only a folder on it.
    ASSERT_TRUE(QFile::link("/", volumes() + "/Startup"));
    main.volumeName = "Startup";
    // Both rounds use one controller and driver, so starts accumulates: 0 after the / round and 1
    // after the /home round.
    for (const auto &[set, starts] : std::vector<std::pair<QStringList, int>>{{{"/"}, 0}, {{"/home"}, 1}}) {
        saveSet(set);
        alerts.shown.clear();
        alerts.answers = {1};
        controller->backupNow();
        EXPECT_EQ(driver->starts, starts) << set.join(',').toStdString();
        EXPECT_EQ(alerts.texts().contains(kInSet.arg("Startup")), starts == 0);
    }
}

TEST_F(BackupNowTest, SessionIsSetUpForTheBrandModeAndAccount)
{
    main.preferences = {{"EnableVersion", true}};
    // The repeated Documents entry appears once in the request, and the order is kept.
    saveSet({home() + "/Documents", home() + "/Documents", home() + "/Music"});
    startBackup();
    // The destination is the drive, the fixed folder and the account, then the computer folder
    // /Studio with its slash dropped.
    EXPECT_EQ(driver->backup.destinationPath, drivePath() + "/TarnixVidezud/alice/Studio");
    EXPECT_EQ(driver->backup.chosenComputerFolder, "/Studio")
        << "its stored files are indexed below the folder it read";
    EXPECT_TRUE(driver->backup.keepVersions);
    EXPECT_EQ(driver->backup.paths, (QStringList{home() + "/Documents", home() + "/Music"}));
    EXPECT_TRUE(driver->executor.endsWith("/txruvo"));
    EXPECT_FALSE(main.miniProgressHidden);
    EXPECT_EQ(controller->progressViewController().state().status, "Preparing file list...");
    EXPECT_TRUE(main.operationActive);
    EXPECT_FALSE(view.buttonEnabled);
    EXPECT_FALSE(view.chooserEnabled);
    EXPECT_TRUE(controller->mBackupSessionFilePath().contains("/Backup/"));
}

TEST_F(BackupNowTest, WithoutAComputerFolderTheBackupGoesToThisComputersFolderNeverTheAccountRoot)
{
    // Empty but present: the setting was read and names no folder, so the path uses the machine's
    // name.
    main.computerFolder = QString();
    startBackup();
    EXPECT_EQ(driver->backup.destinationPath, drivePath() + "/TarnixVidezud/alice/" + QLUtility::machineName());
    EXPECT_EQ(driver->backup.chosenComputerFolder, "") << "indexed as they are, as the computer's folder is";
}

TEST_F(BackupNowTest, ProgressShowsScanningUntilTheSizeIsKnownAndDropsASyncTransferMode)
{
    startBackup();
    const ProgressPaneState &pane = controller->progressViewController().state();
    // Before the size calculation finishes, percentage and estimate are withheld and the scanning
    // message is shown.
    controller->operationDidReceiveData(
        {{ProgressReport::Percentage, "12"}, {ProgressReport::EstimatedTime, "00:01:00"}}, nullptr);
    EXPECT_EQ(pane.message, "File scanning is in progress...");
    EXPECT_EQ(pane.percentageText, "");
    EXPECT_EQ(pane.estimatedTime, "");
    EXPECT_EQ(main.miniPercentage, "");

    // From here on, reports are shown. Percentage 42.5 gives the text "42.5 %", level 42.5 and the
    // same mini text, while the SYNC mode adds nothing to the pane.
    controller->backupsetSizeCalculationDidFinishSuccessfully();
    controller->operationDidReceiveData({{ProgressReport::Percentage, "42.5"},
                                         {ProgressReport::EstimatedTime, "00:01:00"},
                                         {ProgressReport::TansferMode, "SYNC"},
                                         {ProgressReport::Filename, "/a/b.txt"},
                                         {ProgressReport::Filesize, "3 KB"},
                                         {ProgressReport::TotalFileCount, "7"},
                                         {ProgressReport::TransferSpeed, "1 Mb/s"}},
                                        nullptr);
    EXPECT_EQ(pane.message, "");
    EXPECT_EQ(pane.percentageText, "42.5 %");
    EXPECT_DOUBLE_EQ(pane.level, 42.5);
    EXPECT_EQ(main.miniPercentage, "42.5 %");
    EXPECT_EQ(pane.estimatedTime, "Estimated Time: 00:01:00");
    // The path is preceded by one space and followed by two spaces and the size in parentheses.
    EXPECT_EQ(pane.filePath, " /a/b.txt  (3 KB)");
    EXPECT_EQ(pane.speed, "1 Mb/s");
    EXPECT_EQ(pane.status, "Backup progress");
    EXPECT_FALSE(pane.pauseButtonHidden);
    EXPECT_EQ(controller->mTotalFileCount(), 7);

    // Nothing left to do: no estimate is shown.
    controller->operationDidReceiveData({{ProgressReport::Percentage, "100"}, {ProgressReport::EstimatedTime, ""}},
                                        nullptr);
    EXPECT_EQ(pane.estimatedTime, "");
}

TEST_F(BackupNowTest, EachEndRestoresTheControlsAndReportsTheSession)
{
    enum class End
    {
        Success,
        Failure,
        Cancel,
        OverQuota
    };
    struct Case
    {
        const char *name;
        End end;
        std::deque<int> answers;
        QStringList expectedAlerts;
        bool followUp;
        QString status;
    };
    const QString overQuota =
        "You have utilized the allocated storage space. For further backups, upgrade your account.";
    // On the end alert, answer 1 picks View Log or Upgrade and 0 is OK. A cancel shows no alert
    // and runs no follow-up.
    const std::vector<Case> cases = {
        {"success, View Log", End::Success, {1}, {kViewLog}, true, "Success"},
        {"failure, OK",
         End::Failure,
         {0},
         {"Backup operation has failed: engine died\n\nClick the 'View Log' button for details."},
         true,
         "Failure"},
        {"cancel", End::Cancel, {}, {}, false, "Cancelled"},
        {"over quota, Upgrade", End::OverQuota, {1}, {overQuota}, true, "Failure"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        int followUps = 0;
        // Counts follow-up calls: one per finished session except a cancel.
        controller->setFollowUp([&followUps](const SessionDriver &) { ++followUps; });
        // The shared status starts at Success, so the failure and cancel cases must overwrite it.
        OnlineLogController::SharedOnlineLogController().setOperationStatus("Success");
        startBackup();
        // Two stored and one already present: the report's syncFileCount is 1, or 0 over quota,
        // and its total of 3 comes from the progress report.
        driver->stored = 2;
        driver->alreadyPresent = 1;
        controller->operationDidReceiveData({{ProgressReport::Filename, "/a"}, {ProgressReport::TotalFileCount, "3"}},
                                            nullptr);
        controller->showProgressView();
        alerts.answers = c.answers;
        switch (c.end) {
        case End::Success:
            controller->operationDidFinishSuccessfully(nullptr);
            break;
        case End::Failure:
            controller->operationDidFailWithError("engine died", nullptr);
            break;
        case End::Cancel:
            controller->operationDidCancel(nullptr);
            break;
        case End::OverQuota:
            controller->operationDidFailWithOverQuota("quota");
            break;
        }
        EXPECT_EQ(alerts.texts(), c.expectedAlerts);
        EXPECT_FALSE(driver->running);
        EXPECT_FALSE(main.operationActive);
        EXPECT_TRUE(main.miniProgressHidden);
        EXPECT_TRUE(view.buttonEnabled);
        EXPECT_TRUE(view.chooserEnabled);
        EXPECT_FALSE(view.pathLabelHidden);
        EXPECT_FALSE(view.progressShown);
        EXPECT_EQ(followUps, c.followUp ? 1 : 0);
        EXPECT_EQ(OnlineLogController::SharedOnlineLogController().operationStatus(), c.status);
        ASSERT_EQ(main.reports.size(), 1);
        const SessionLogReport &report = main.reports[0];
        EXPECT_EQ(report.operation, "Backup");
        EXPECT_EQ(report.totalFileCount, 3);
        EXPECT_EQ(report.syncFileCount, c.end == End::OverQuota ? 0 : 1);
        EXPECT_EQ(report.sessionLogFilePath, controller->mBackupSessionFilePath());
        EXPECT_EQ(main.logViewsShown, c.end == End::Success ? 1 : 0);
        EXPECT_EQ(main.upgrades, c.end == End::OverQuota ? 1 : 0);
        EXPECT_EQ(main.refreshGuide, c.end == End::Success);
        EXPECT_TRUE(QFile::exists(controller->mBackupSessionFilePath()));
        // The quota recount runs from the event loop, so it is checked only after events have run.
        // A cancel asks for none.
        runEventsFor(std::chrono::milliseconds(20));
        EXPECT_EQ(main.quotaCalls, c.end == End::Cancel ? 0 : 1);
        EXPECT_TRUE(main.refusedKeys.isEmpty());
    }
}

// The engines' notices about the user's backups are told where the end is read, at a success as at a
// failure: in the end's alert and the summary the Log page shows, each once.
TEST_F(BackupNowTest, TheEnginesNoticesAreInTheEndsAlertAndSummary)
{
    const QStringList notices{"Other users of this computer can read the backups on this drive (umask=022).",
                              "This drive does not keep the modification times of the files stored on it."};
    // The same check runs for a success and then a failure, each on a fresh tab.
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "success" : "failure");
        fresh();
        startBackup();
        driver->noticesGiven = notices;
        alerts.answers = {0};
        if (succeeds)
            controller->operationDidFinishSuccessfully(nullptr);
        else
            controller->operationDidFailWithError("engine died", nullptr);
        ASSERT_EQ(alerts.texts().size(), 1);
        // The notices close the alert after a blank line, one per line.
        EXPECT_TRUE(alerts.texts().first().endsWith("\n\n" + notices.join('\n')))
            << alerts.texts().first().toStdString();
        const QString summary = QString::fromUtf8(readText(controller->mBackupSessionFilePath() + ".summary"));
        for (const QString &notice : notices)
            EXPECT_EQ(summary.count(notice), 1) << summary.toStdString();
        // The next session may start within the same second, under the same name.
        QFile::remove(controller->mBackupSessionFilePath() + ".summary");
    }
}

// A Backup Now the drive refuses before anything is stored is on the Log page as a failure, with the
// reason in its session log, as a scheduled job's refusal is.
TEST_F(BackupNowTest, ARefusedBackupNowHasAFailureRecordWithItsReason)
{
    // With an index, the controller checks the account's user folder on the drive before starting
    // the engine.
    startIndex();
    const QString userFolder = drivePath() + "/TarnixVidezud/alice";
    ASSERT_TRUE(QDir().mkpath(userFolder));
    // Giving the folder to uid 4242 makes it belong to another user, so the drive check refuses.
    ASSERT_EQ(::chown(QFile::encodeName(userFolder).constData(), 4242, 4242), 0);
    alerts.answers = {1};
    controller->backupNow();
    EXPECT_EQ(driver->starts, 0);
    ASSERT_FALSE(alerts.shown.isEmpty());
    const QString told = alerts.texts().last();
    const QString notStarted = "The backup was not started. ";
    ASSERT_TRUE(told.startsWith(notStarted) && told.contains(userFolder + " belongs to another user"))
        << told.toStdString();
    // The reason is the alert's text after its fixed opening. It must appear in both the session
    // log and its summary.
    const QString why = told.mid(notStarted.size());
    ASSERT_EQ(main.reports.size(), 1);
    EXPECT_EQ(main.reports[0].operation, "Backup");
    EXPECT_EQ(main.reports[0].totalFileCount, 0);
    EXPECT_EQ(OnlineLogController::SharedOnlineLogController().operationStatus(), "Failure");
    EXPECT_TRUE(QString::fromUtf8(readText(main.reports[0].sessionLogFilePath)).contains(why));
    EXPECT_TRUE(QString::fromUtf8(readText(main.reports[0].sessionLogFilePath + ".summary")).contains(why));

    // Once the folder is the user's again, the next Backup Now starts and its end is its own record.
    ASSERT_EQ(::chown(QFile::encodeName(userFolder).constData(), ::geteuid(), ::getegid()), 0);
    // The same controller and driver are used, so this start is the driver's first.
    alerts.answers = {1};
    controller->backupNow();
    EXPECT_EQ(driver->starts, 1) << alerts.texts().join('\n').toStdString();
}

// The session ended on the engine's verdict on the key: the end names it, and the private-key
// page is asked for. A failure whose text only mentions the phrase asks for nothing.
TEST_F(BackupNowTest, OnlyTheEnginesVerdictOnTheKeyAsksForTheKey)
{
    // The exact text the engine gives when it refuses the key.
    const QString refused = ControllerTexts::keyRefusedText("encryption verification failed (x)", true);
    startBackup();
    alerts.answers = {0};
    // A generic failure whose text merely contains that wording; the driver's keyRefused is still
    // false.
    controller->operationDidFailWithError("The engine's run failed: " + refused, nullptr);
    EXPECT_TRUE(main.refusedKeys.isEmpty()) << "a text that mentions the phrase is no verdict";

    alerts.answers = {1};
    controller->backupNow();
    ASSERT_EQ(driver->starts, 2) << alerts.texts().join('\n').toStdString();
    controller->operationDidStart(nullptr);
    alerts.shown.clear();
    alerts.answers = {0};
    // Only the driver's own flag makes the end pass the failure's text to privateKeyRefused.
    driver->keyRefused = true;
    controller->operationDidFailWithError(refused, nullptr);
    EXPECT_EQ(alerts.texts(),
              QStringList{"Backup operation has failed: " + refused + "\n\nClick the 'View Log' button for details."});
    EXPECT_EQ(main.refusedKeys, QStringList{refused});
}

// Every window's index gate counts a Backup Now as a writer while its claim stands: the end gives the
// claim back only once the session's rows have left this process for the drive's journals, and a
// Backup Now pressed meanwhile goes on under it. Each such Backup Now asks the drive again before the
// engine starts: a user folder another user took since the last session is refused. Another account's
// claim is never touched.
TEST_F(BackupNowTest, ABackupNowUnderTheLastClaimChecksTheDriveAndTheClaimGoesOnceTheRowsAreHandedOver)
{
    // Another account's claim is taken first, and it must outlast this test's sessions untouched.
    ScheduledBackupStatus::BackupNowClaim other = ScheduledBackupStatus::claimForBackupNow("bob");
    ASSERT_TRUE(other.claim.claimed);
    TarnixDBManager &index = startIndex();
    startBackup();
    ASSERT_TRUE(QFileInfo::exists(notePath())) << "noted before the engine starts";
    index.addBackedUpFile(storedFile());
    // The cancel ends the session, but the added row is still queued in this process, so the claim
    // stays.
    controller->operationDidCancel(nullptr);
    EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("alice")) << "its rows are in this process only";

    const QByteArray userFolder = QFile::encodeName(drivePath() + "/TarnixVidezud/alice");
    // The folder is taken away while alice's claim still stands.
    ASSERT_EQ(::chown(userFolder.constData(), 4242, 4242), 0);
    alerts.answers = {1};
    controller->backupNow();
    // Still one start from startBackup: the refused press did not start the engine.
    EXPECT_EQ(driver->starts, 1) << "the engine is not started";
    ASSERT_FALSE(alerts.shown.isEmpty());
    const QString told = alerts.texts().last();
    EXPECT_TRUE(told.startsWith("The backup was not started.")) << told.toStdString();
    EXPECT_TRUE(told.contains(QFile::decodeName(userFolder) + " belongs to another user")) << told.toStdString();
    EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("alice")) << "the last session's rows still wait";
    EXPECT_TRUE(QFileInfo::exists(notePath())) << "the claim keeps its note";

    // Giving the folder back lets the next press start under the same claim.
    ASSERT_EQ(::chown(userFolder.constData(), ::geteuid(), ::getegid()), 0);
    alerts.shown.clear();
    alerts.answers = {1};
    controller->backupNow();
    ASSERT_EQ(driver->starts, 2) << alerts.texts().join('\n').toStdString();
    // The second session is cancelled as well; the claim still waits for rows.
    controller->operationDidStart(nullptr);
    controller->operationDidCancel(nullptr);
    EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("alice"));
    index.updaterTimer();  // the rows go to a journal of the drive
    // Waits up to 60 s for the claim to be given back once the rows reach a journal.
    EXPECT_TRUE(waitUntil([] { return !ScheduledBackupStatus::isBackupNowRunning("alice"); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(notePath()));
    // Only bob's claim remains in the status file.
    EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"), QStringList{"bob"});
    // bob's claim must still be valid to end.
    EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(other));
}

// Closing the window mid-session: the program ends with the session's rows still queued; they are written into
// the drive's journals before the claim and the note go.
TEST_F(BackupNowTest, ClosingTheWindowGivesTheClaimBackOnlyOnceTheSessionsRowsAreWritten)
{
    TarnixDBManager &index = startIndex();
    startBackup();
    index.addBackedUpFile(storedFile());
    // Destroying the controller acts as closing the window mid-session. By the time reset returns,
    // the row is in a drive journal and the claim and note are gone.
    controller.reset();
    EXPECT_FALSE(ScheduledBackupStatus::isBackupNowRunning("alice"));
    EXPECT_FALSE(QFileInfo::exists(notePath()));
    EXPECT_FALSE(FinishedJournals::mergeableOldestFirst(QFileInfo(notePath()).path()).isEmpty())
        << "the rows wait in a journal of the drive";
}

TEST_F(BackupNowTest, ADisconnectKeepsBackupNowOffAfterTheEnd)
{
    startBackup();
    // A disconnect marker for alice keeps Backup Now disabled after the end.
    writeText(UserFiles::path("DisconnectMarkerPath", "alice"), "1");
    controller->operationDidCancel(nullptr);
    EXPECT_FALSE(view.buttonEnabled);
}

TEST_F(BackupNowTest, PauseResumeAndStopReachTheDriver)
{
    startBackup();
    ProgressViewController &pane = controller->progressViewController();
    // Two presses toggle: pause, then resume, leaving the pane unpaused.
    pane.pause();
    pane.pause();
    EXPECT_EQ(driver->pauses, (QList<bool>{true, false}));
    EXPECT_FALSE(pane.state().paused);
    pane.stop();
    EXPECT_EQ(driver->cancels, 1);
    EXPECT_EQ(pane.state().status, "Stopping backup operation...");
}

TEST_F(BackupNowTest, ADriverIsMadeAgainOnlyForAnotherModeOrDriveAndNeverUnderASession)
{
    // Construction already made one driver.
    ASSERT_EQ(setups.size(), 1);
    controller->backupInitialise();  // the account told again
    EXPECT_EQ(setups.size(), 1);
    // A change of mode makes a new driver whose setup carries the mode; switching back makes a
    // third.
    main.backupMode = false;
    controller->backupInitialise();
    ASSERT_EQ(setups.size(), 2);
    EXPECT_FALSE(setups.last().backupMode);
    main.backupMode = true;
    controller->backupInitialise();
    ASSERT_EQ(setups.size(), 3);

    startBackup();
    // A drive change during a session is held until the session ends, then made from the event
    // loop.
    main.volumeName = "OtherDrive";
    controller->backupInitialise();
    EXPECT_EQ(setups.size(), 3);
    EXPECT_TRUE(controller->isBackupRunning());
    controller->operationDidCancel(nullptr);
    runEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(setups.size(), 4);  // after the session's end
}

TEST_F(BackupNowTest, BeforeALoginNoDriverIsMadeAndBackupNowDoesNothing)
{
    // Without a user there is no user folder: a driver would make its operation folder at the root.
    TXSupportFileManager::txFileManager().setTarnixUserName(QString());
    // This factory keeps no pointer, since no driver should be made at all.
    setups.clear();
    controller = std::make_unique<BackupViewController>(
        main, alerts, [this](const SessionDriver::Setup &setup, RuvoBackupRestoreHandlerProtocol &) {
            setups.append(setup);
            return std::make_unique<FakeSessionDriver>();
        });
    controller->backupInitialise();
    EXPECT_TRUE(setups.isEmpty());
    // With no user, Backup Now shows no alert and starts nothing.
    controller->backupNow();
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_FALSE(controller->isBackupRunning());
}

}  // namespace
