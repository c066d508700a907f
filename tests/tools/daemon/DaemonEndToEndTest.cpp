// The daemon as its own program, with the stand-in engine: a job's run, its end and what the
// status file, the drive and the index hold after it.

#include "common/logging/InterruptedRunLog.h"
#include "platform/DateFormat.h"
#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

TEST_F(DaemonEndToEndTest, ImmediateRecordIsBackedUpToTheDriveAndTheIndex)
{
    listenAsMonitor();
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime().addSecs(45));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(store().writeSchedulerState("2"));

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once);
    EXPECT_EQ(store().schedulerState(), "0") << "the request was taken";
    expectDriveHoldsTree();
    EXPECT_FALSE(statusPlistNamesAJob());

    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 10000));
    const QVariantMap notice = messagesOfType(IPCMessageType::DesktopNotification).first().toMap();
    const QString count = QString::number(treeFiles().size());
    EXPECT_EQ(notice.value("SuccessCount"), count);
    EXPECT_EQ(notice.value("TotalCount"), count);
    EXPECT_EQ(notice.value("FailureCount"), "0");
    EXPECT_EQ(notice.value("Username"), "ann");
    EXPECT_FALSE(notice.contains("ErrorMessage"));
    EXPECT_FALSE(notice.contains("ShouldForceHide"));
    const QString sessionLog = notice.value("SessionLogPath").toString();
    EXPECT_TRUE(QFileInfo(sessionLog).fileName().startsWith("Backup ")) << sessionLog.toStdString();
    EXPECT_TRUE(readText(sessionLog).contains("Scheduled backup completed")) << readText(sessionLog).toStdString();
    ASSERT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::ClientRunState).size() == 2; }, 10000));
    EXPECT_EQ(messagesOfType(IPCMessageType::ClientRunState), (QVariantList{"Start", "Terminate"}));
    EXPECT_TRUE(messagesOfType(IPCMessageType::ShellCommand).isEmpty() &&
                messagesOfType(IPCMessageType::ShellCommandOther).isEmpty());

    const QList<LogNode> records = viewerRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].logfile, sessionLog);
    EXPECT_EQ(records[0].optype, "2") << "a scheduled backup";
    EXPECT_EQ(records[0].status, "Success");
    EXPECT_EQ(records[0].files, count);

    EXPECT_EQ(daemon.stop(), 0);
    // Named as the client names them: no computer folder chosen, none in front.
    QStringList indexed = indexedFiles().filter(QRegularExpression("\\.txt$"));
    indexed.sort();
    EXPECT_EQ(indexed, treeFiles());
}

// A one-off job that has run stays in the archive; a timed job turned into an immediate one in the edit
// sheet afterwards is merged into it, and the backup the user asked for runs.
TEST_F(DaemonEndToEndTest, AnImmediateJobSavedInTheEditSheetAfterAOneOffRanRunsToo)
{
    listenAsMonitor();
    DaemonProgram daemon;
    QVariantMap notice;
    runOneOffJob(daemon, notice);
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());

    const TarnixScheduleItem opened = *archived(daily);
    TarnixScheduleItem edited = opened;
    ScheduleEditorState sheet = ScheduleEditorRules::open(edited);
    const QDateTime now = QDateTime::currentDateTime();
    ScheduleEditorRules::rowClicked(sheet, ScheduleEditorState::ImmediateRow, edited, now);
    ASSERT_TRUE(ScheduleEditorRules::applyChoice(sheet, edited, now, 0, now));
    ScheduleActionsController actions(store());
    ASSERT_TRUE(actions.saveEdit(opened, edited, false).saved());

    const auto startsOfAnn = [] { return daemonTrace().count("Starting the scheduled backup of ann"); };
    ASSERT_TRUE(waitUntil([&] { return startsOfAnn() == 2 && !statusPlistNamesAJob(); }, 60000)) << daemon.describe();
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto records = store().tarnixSchedulerDetailsForAllUsers();
            return records && records->size() == 1 && records->first().status() == TarnixScheduleItem::Completed;
        },
        10000));
    EXPECT_EQ(daemon.stop(), 0);
}

// With a computer folder chosen in the multiple-computer state, the job stores
// its files in that folder and the index names them below it, as the client's
// Backup Now does; the record's destination label plays no part.
TEST_F(DaemonEndToEndTest, AChosenComputerFolderNamesTheDriveFolderAndTheIndexPathsAsTheClientDoes)
{
    const QString state =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
    QDir().mkpath(QFileInfo(state).path());
    ASSERT_TRUE(PropertyList::write(state, QVariantMap{{"ann", QVariantMap{{"MultipleMacFolderName", "Studio"},
                                                                           {"EnableMultipleMacBackupKey", "1"}}}}));
    ASSERT_EQ(ComputerFolder::chosen("ann"), "/Studio");
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    EXPECT_EQ(daemon.stop(), 0);
    QStringList expected;
    for (const QString &file : treeFiles()) {
        EXPECT_TRUE(QFileInfo::exists(drive() + "/TarnixVidezud/ann/Studio" + file)) << file.toStdString();
        expected << "/Studio" + file;
    }
    EXPECT_FALSE(QFileInfo::exists(dataRoot())) << "nothing in the computer's own folder";
    QStringList indexed = indexedFiles().filter(QRegularExpression("\\.txt$"));
    indexed.sort();
    EXPECT_EQ(indexed, expected);
}

// A damaged file the job reads (the computer-folder file in each damaged shape, the Time Machine
// list) is no choice of the machine's own folder and no narrower selection: the job stores
// nothing, fails with the reason the user is told, and the file is left for the user to mend.
TEST_F(DaemonEndToEndTest, ADamagedFileTheJobReadsRefusesTheJobWithTheReasonAndStoresNothing)
{
    listenAsMonitor();
    const QString state =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
    const QString list = userFile("TimeMachineBackupReferencePath");
    const QByteArray chosen = readText(state);  // the fixture's choice of "Office"
    const struct
    {
        const char *name;
        QString file;
        QByteArray bytes;  // empty: a link to a file that is not there
        QString told;
    } cases[] = {
        {"a cut computer-folder file", state, "<?xml version=\"1.0\"?><plist><dict><key>ann</key><dict><key>Multiple",
         "The computer folder setting cannot be read"},
        {"a computer-folder entry of the wrong type", state,
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ann</key><string>Studio</string></dict></plist>",
         "The computer folder setting cannot be read"},
        {"a dangling link at the computer-folder file", state, {}, "The computer folder setting cannot be read"},
        {"a cut Time Machine list", list, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>/ho",
         "The Time Machine list cannot be read: " + list},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        QDir().mkpath(QFileInfo(c.file).path());
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QFile::link(root() + "/nowhere.plist", c.file));
        else
            writeText(c.file, c.bytes);
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > told; }, 60000))
            << daemon.describe();
        EXPECT_EQ(daemon.stop(), 0);
        const QString error = messagesOfType(IPCMessageType::DesktopNotification)
                                  .at(told)
                                  .toMap()
                                  .value(DesktopNotificationKeys::kErrorMessage)
                                  .toString();
        EXPECT_TRUE(error.contains(c.told)) << error.toStdString();
        EXPECT_NE(statusOf(once), TarnixScheduleItem::Completed);
        EXPECT_FALSE(QFileInfo::exists(drive() + "/TarnixVidezud/ann")) << "nothing stored under any computer folder";
        if (c.bytes.isEmpty())
            EXPECT_TRUE(QFileInfo(c.file).isSymLink()) << "the link is left as it is";
        else
            EXPECT_EQ(readText(c.file), c.bytes);
        QFile::remove(c.file);
        if (c.file == state && !chosen.isEmpty())
            writeText(state, chosen);
    }
}

// The stop acts while the job runs, not at the next scan: the scans here are ten minutes apart.
TEST_F(DaemonEndToEndTest, StopRequestEndsTheRunningJobAsCancelled)
{
    listenAsMonitor();
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"stopAfterFiles", 1}, {"stopMode", "hang"}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--poll-ms", "600000"}));
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::InProgress; }, 30000));
    EXPECT_TRUE(statusPlistNamesAJob());
    EXPECT_EQ(store().tarnixaddSchedulerDetails(record(2, QDateTime::currentDateTime())).result,
              TarnixSchedulerController::Saved::HeldBack);
    ASSERT_TRUE(store().requestStopOfRunningJob());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Canceled; }, 30000))
        << "status " << statusOf(once) << ", " << daemon.describe() << "\n"
        << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString()
        << readText(QLLocalizedString("InteractiveTraceFilePath")).right(3000).toStdString();
    EXPECT_EQ(store().schedulerState(), "0");
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 10000));
    EXPECT_TRUE(messagesOfType(IPCMessageType::DesktopNotification).first().toMap().contains("ErrorMessage"));
    EXPECT_EQ(daemon.stop(), 0);
}

// A damaged status file holds the jobs for one poll: the monitor hears once that they are held and
// why, then the daemon sets the file aside itself and the job runs.
TEST_F(DaemonEndToEndTest, AJobHeldByADamagedStatusFileIsToldOnceAndRunsOnceTheDaemonMendsTheFile)
{
    listenAsMonitor();
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    const QString status = QLLocalizedString("ApplicationStatusPath");
    writeText(status, "<plist><dict><key>Interactive");
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << "\n"
        << daemonTrace().toStdString();
    ASSERT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() >= 2; }, 60000))
        << daemonTrace().toStdString();
    const QVariantList notices = messagesOfType(IPCMessageType::DesktopNotification);
    const QString held = notices.first().toMap().value(DesktopNotificationKeys::kErrorMessage).toString();
    EXPECT_TRUE(held.startsWith("Scheduled backups are held: the backup status file cannot be read (damaged"))
        << held.toStdString();
    EXPECT_FALSE(notices.last().toMap().contains(DesktopNotificationKeys::kErrorMessage)) << "the job's own end";
    EXPECT_EQ(readText(status + ".damaged"), "<plist><dict><key>Interactive");
    EXPECT_FALSE(statusPlistNamesAJob());
    EXPECT_EQ(daemon.stop(), 0);
}

// What may stand in the status file's place that no program can open as its own file: a FIFO (which a
// blocking open would wait on for good), a folder, and a file of root's that only root may read, as a
// run under sudo leaves it (made by root, read by this user: the test runs again as another user).
struct StatusInPlace
{
    const char *name;
    QString told;  // how the reason names it, with whose it is
    std::function<bool(const QString &status)> make;
    mode_t type;  // the kind of the thing moved aside
};

QList<StatusInPlace> thingsInTheStatusFilesPlace(const QString &rootsFiles)
{
    QList<StatusInPlace> things{
        {"a FIFO", "a FIFO of ",
         [](const QString &status) { return ::mkfifo(QFile::encodeName(status).constData(), 0600) == 0; }, S_IFIFO},
        {"a folder", "a folder of ", [](const QString &status) { return QDir().mkpath(status + "/inside"); }, S_IFDIR},
    };
    if (!rootsFiles.isEmpty())
        things.append({"root's file", "a file of root, user id 0, mode 0600",
                       [rootsFiles](const QString &status) {
                           // One of the files root made, each taken once.
                           const QStringList left = QDir(rootsFiles).entryList(QDir::Files);
                           return !left.isEmpty() &&
                                  ::rename(QFile::encodeName(rootsFiles + "/" + left.first()).constData(),
                                           QFile::encodeName(status).constData()) == 0;
                       },
                       S_IFREG});
    return things;
}

mode_t typeAt(const QString &path)
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Whatever stands in the status file's place, no program waits on it: Backup Now sets it aside and
// claims; where the folder refuses the move, the refusal says whose it is and what clears it; the daemon
// tells the monitor the jobs are held and whose the thing is, sets it aside at its next check and runs the
// job, and ends within its bound on SIGTERM.
TEST_F(DaemonEndToEndTest, WhateverStandsInTheStatusFilesPlaceHoldsNoProgramAndIsSetAside)
{
    const QString rootsFiles = qEnvironmentVariable("TX_TEST_ROOTS_STATUS_FILES");
    if (rootsFiles.isEmpty() && OtherUser::available()) {
        // Root's files in a folder of the other user's, who moves each into its status file's place.
        QTemporaryDir folder(QDir::tempPath() + "/roots-status-XXXXXX");
        ASSERT_TRUE(folder.isValid());
        for (int i = 0; i < 2; ++i) {
            const QString file = folder.filePath(QStringLiteral("status%1.plist").arg(i));
            writeText(file, "<plist><dict/></plist>");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), OtherUser::kUid, OtherUser::kUid), 0);
        ASSERT_TRUE(rerunAsAnotherUser({{"TX_TEST_ROOTS_STATUS_FILES", folder.path()}}));
        return;
    }
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const QString aside = status + ".damaged";
    const auto place = [&](const StatusInPlace &thing) {
        QFile::remove(status);
        return thing.make(status);
    };
    listenAsMonitor();
    for (const StatusInPlace &thing : thingsInTheStatusFilesPlace(rootsFiles)) {
        SCOPED_TRACE(thing.name);
        removeSetAside(status);
        ASSERT_TRUE(place(thing));
        QString reason;
        EXPECT_FALSE(ApplicationStatusFile::entries(&reason));
        EXPECT_TRUE(reason.contains(thing.told)) << reason.toStdString();

        // Backup Now, with no daemon: the thing goes aside whole and the claim is made.
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        ASSERT_TRUE(ann.claim.claimed) << ann.claim.error.toStdString();
        EXPECT_EQ(typeAt(aside), thing.type);
        EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"), QStringList{"ann"});
        EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
        removeSetAside(status);

        // The daemon: held and told, then set aside at its next check, and the job runs. Placed once the
        // daemon's start has written the file (a writer sets it aside).
        QFile::remove(status);
        const qsizetype noticesBefore = messagesOfType(IPCMessageType::DesktopNotification).size();
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_TRUE(waitUntil([&] { return typeAt(status) == S_IFREG; }, 10000)) << daemon.describe();
        ASSERT_TRUE(place(thing));
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
            << daemon.describe() << "\n"
            << daemonTrace().right(2000).toStdString();
        ASSERT_TRUE(waitUntil(
            [&] { return messagesOfType(IPCMessageType::DesktopNotification).size() >= noticesBefore + 2; }, 10000))
            << messagesOfType(IPCMessageType::DesktopNotification).size() << " notices\n"
            << daemonTrace().right(2000).toStdString();
        const QString held = messagesOfType(IPCMessageType::DesktopNotification)
                                 .at(noticesBefore)
                                 .toMap()
                                 .value(DesktopNotificationKeys::kErrorMessage)
                                 .toString();
        EXPECT_TRUE(held.startsWith("Scheduled backups are held: the backup status file cannot be read"))
            << held.toStdString();
        EXPECT_TRUE(held.contains(thing.told)) << held.toStdString();
        EXPECT_EQ(typeAt(aside), thing.type);
        QElapsedTimer stopping;
        stopping.start();
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_LT(stopping.elapsed(), timeBound(2000));
        removeSetAside(status);
    }

    // A folder that refuses the move (root's would not): the claim is refused, naming the thing and what
    // clears it, once.
    const StatusInPlace fifo = thingsInTheStatusFilesPlace({}).first();
    ASSERT_TRUE(place(fifo));
    const QByteArray folder = QFile::encodeName(QFileInfo(status).absolutePath());
    ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
    const ScheduledBackupStatus::BackupNowClaim refused = ScheduledBackupStatus::claimForBackupNow("ann");
    ::chmod(folder.constData(), 0700);
    EXPECT_FALSE(refused.claim.claimed);
    const QString error = refused.claim.error;
    EXPECT_TRUE(error.contains(fifo.told)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("can rename or remove it (mv %1 ").arg(ShellWord::quoted(status))))
        << error.toStdString();
    EXPECT_EQ(error.count("left as it is"), 0) << error.toStdString();
    EXPECT_EQ(typeAt(status), S_IFIFO) << "left where it was";
}

// The monitor's "disable all", as its status menu writes it, read by the daemon program: of two
// records due, the timed one first in the archive, only the one-off runs.
TEST_F(DaemonEndToEndTest, TheMonitorsDisableAllHoldsADueTimedJobWhileADueOneOffRuns)
{
    ScheduledJobControl menu(store(), nullptr);
    menu.removeAllSchedules(true);
    const QDateTime due = QDateTime::currentDateTime();
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, due);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, due);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    const QDateTime dailyTime = archived(daily)->scheduleTime();

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--missed-after-seconds", "600"}));
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    EXPECT_EQ(statusOf(daily), 0) << "disabled: not run";
    EXPECT_EQ(archived(daily)->scheduleTime(), dailyTime) << "nor moved on as missed";
    EXPECT_EQ(daemon.stop(), 0);
}

TEST_F(DaemonEndToEndTest, AJobDueWhileAnotherRunsIsRunAfterIt)
{
    // Each job takes longer than the missed-after limit of one second.
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"lineDelayMs", 400}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--missed-after-seconds", "1"}));
    const QDateTime soon = QDateTime::currentDateTime().addSecs(2);
    const TarnixScheduleItem first = record(TarnixScheduleItem::Daily, soon);
    // The second comes due a moment later, as the first runs (two due at the same moment run once).
    const QDateTime then = soon.addSecs(1);
    const TarnixScheduleItem second = record(TarnixScheduleItem::Daily, then);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());

    ASSERT_TRUE(waitUntil([&] { return statusOf(first) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(first) << ", " << daemon.describe();
    ASSERT_TRUE(waitUntil([&] { return statusOf(second) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(second) << ", " << daemon.describe() << "\n"
        << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
    const auto tomorrowAt = [](const QDateTime &time) { return time.addMSecs(-time.time().msec()).addDays(1); };
    EXPECT_EQ(archived(first)->scheduleTime(), tomorrowAt(soon)) << "once, then tomorrow at its time";
    EXPECT_EQ(archived(second)->scheduleTime(), tomorrowAt(then)) << "once, then tomorrow at its time";
    EXPECT_EQ(daemon.stop(), 0);
}

// After a boot or a login: two jobs due just before the daemon starts. The first holds the
// engine until the second is further behind than the missed-after limit; the second was on
// time when the daemon began watching, so it waits its turn and runs.
TEST_F(DaemonEndToEndTest, TwoJobsDueJustBeforeTheDaemonStartsBothRun)
{
    const QString hold = holdEngineAfterFiles(1);
    const QDateTime start = QDateTime::currentDateTime();
    const TarnixScheduleItem first = record(TarnixScheduleItem::Daily, start.addSecs(-2));
    const TarnixScheduleItem second = record(TarnixScheduleItem::Daily, start.addSecs(-1));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());

    // The limit leaves the daemon three seconds to start on a busy machine.
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--missed-after-seconds", "5"}));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(hold + ".reached"); }, 60000)) << daemon.describe();
    ASSERT_TRUE(waitUntil([&] { return QDateTime::currentDateTime() > start.addSecs(6); }, 60000));
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    QFile::remove(hold);

    for (const TarnixScheduleItem &job : {first, second})
        ASSERT_TRUE(waitUntil([&] { return statusOf(job) == TarnixScheduleItem::Completed; }, 60000))
            << "status " << statusOf(job) << ", " << daemon.describe() << "\n"
            << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
    EXPECT_FALSE(readText(QLLocalizedString("DaemonTraceFilePath")).contains("Missed"));
    EXPECT_EQ(daemon.stop(), 0);
}

// A drive pulled (its folder removed) or renamed while the daemon's job has
// the engine held: the job fails with the message and counts nothing as
// backed up, nothing is made in the drive's place (no folder, no index), and
// the renamed drive's index names only files that are on it.
TEST_F(DaemonEndToEndTest, ADriveRemovedOrRenamedMidBackupFailsTheJob)
{
    listenAsMonitor();
    const QString moved = drive() + " 1";
    const struct
    {
        const char *name;
        std::function<bool()> takeAway;
    } cases[] = {
        // Not at once as a pulled drive goes: the run may write meanwhile, and the removal goes on until all is gone.
        {"removed", [&] { return waitUntil([&] { return QDir(drive()).removeRecursively(); }, 10000); }},
        {"renamed", [&] { return QDir().rename(drive(), moved); }},
    };
    const QString release = holdEngineAfterFiles(2);
    const auto storedFiles = [this] {
        QDirIterator it(dataRoot() + tree(), QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        for (; it.hasNext(); it.next())
            ++count;
        return count;
    };
    for (const auto &c : cases) {
        QDir(moved).removeRecursively();
        QDir().mkpath(drive());
        writeText(release, "");  // the run holds while it is there
        const qsizetype endsBefore = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_TRUE(waitUntil([&] { return storedFiles() >= 1; }, 60000)) << c.name << ", " << daemon.describe();
        ASSERT_TRUE(c.takeAway()) << c.name;
        QFile::remove(release);
        ASSERT_TRUE(
            waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > endsBefore; }, 60000))
            << c.name;
        const QVariantMap notice = messagesOfType(IPCMessageType::DesktopNotification).last().toMap();
        EXPECT_TRUE(notice.value(DesktopNotificationKeys::kErrorMessage)
                        .toString()
                        .contains("The backup drive was disconnected."))
            << c.name << ": " << notice.value(DesktopNotificationKeys::kErrorMessage).toString().toStdString();
        EXPECT_EQ(notice.value("SuccessCount"), "0") << c.name;
        EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled) << c.name << ": a failed run is not completed";
        EXPECT_EQ(daemon.stop(), 0) << c.name;
        EXPECT_FALSE(QFileInfo::exists(drive())) << c.name << ": nothing is made in the drive's place";
    }
    TXDatabaseWrapper renamedIndex(IndexTimings{});
    ASSERT_TRUE(renamedIndex.initializeDatabaseAtPath(
        IndexFolderPlace::privateFolder(moved + "/TarnixVidezud/ann/.index"), "ann", TXDatabaseWrapper::kListingMode));
    for (const QString &path : renamedIndex.getAllFilesInside(tree()).value_or(QStringList()))
        EXPECT_TRUE(QFileInfo::exists(moved + "/TarnixVidezud/ann/Office" + path)) << path.toStdString();
}

// The job's computer folder emptied while the engine is held (its contents
// removed, the folder itself left): the job fails naming the stored files that
// are gone, counts as backed up only what is on the drive, and the drive's
// index names no file that is not on it.
TEST_F(DaemonEndToEndTest, AComputerFolderEmptiedMidBackupFailsTheJobAndCountsWhatIsOnTheDrive)
{
    listenAsMonitor();
    const QString release = holdEngineAfterFiles(2);
    const auto storedFiles = [this] {
        QStringList files;
        for (QDirIterator it(dataRoot() + tree(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            if (const QString path = it.next(); !path.endsWith("_.chk"))  // the engine's markers beside them
                files << path.mid(dataRoot().size());
        return files;
    };
    QDir().mkpath(drive());
    writeText(release, "");  // the run holds while it is there
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return !storedFiles().isEmpty(); }, 60000)) << daemon.describe();
    // Until all is gone: the run may write meanwhile.
    ASSERT_TRUE(waitUntil([&] { return emptyFolder(dataRoot()); }, 10000));
    QFile::remove(release);
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 60000));
    const QVariantMap notice = messagesOfType(IPCMessageType::DesktopNotification).last().toMap();
    const QString message = notice.value(DesktopNotificationKeys::kErrorMessage).toString();
    EXPECT_TRUE(message.contains("no longer on the backup drive.")) << message.toStdString();
    EXPECT_EQ(notice.value("SuccessCount").toString(), QString::number(storedFiles().size())) << message.toStdString();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled) << "a failed run is not completed";
    EXPECT_EQ(daemon.stop(), 0);
    TXDatabaseWrapper driveIndex(IndexTimings{});
    ASSERT_TRUE(
        driveIndex.initializeDatabaseAtPath(IndexFolderPlace::privateFolder(drive() + "/TarnixVidezud/ann/.index"),
                                            "ann", TXDatabaseWrapper::kListingMode));
    for (const QString &path : driveIndex.getAllFilesInside(tree()).value_or(QStringList()))
        EXPECT_TRUE(QFileInfo::exists(dataRoot() + path)) << path.toStdString();
}

// A Time Machine list another local user wrote is never backed up as the
// user's own: one planted in the machine-wide folder, where the lists used to
// be kept, is not read at all, and one in the user's own place (a folder left
// open to others) is refused, its reason in the session log.
TEST_F(DaemonEndToEndTest, ATimeMachineListAnotherUserWroteIsNotBackedUp)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "acting as another user needs root";
    listenAsMonitor();
    const QString theirs = root() + "/theirs";
    writeText(theirs + "/secret.txt", "planted");
    const QString list = root() + "/list.plist";
    ASSERT_TRUE(PropertyList::write(list, QVariantList{theirs}, PropertyList::kOwnerReadWrite | QFile::ReadOther));
    const QString machineWide = PathRoots::machineSupportRoot() + "/TarnixVidezud/ann";
    const QString own = userFile("TimeMachineBackupReferencePath");
    for (const QString &folder : {machineWide, QFileInfo(own).path()}) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 01777);
        OtherUser::openPathTo(folder);
    }
    OtherUser::openPathTo(list);
    ASSERT_EQ(OtherUser::run({"cp", list, machineWide + "/TimeMachinebackupReferenceFile.plist"}), 0);
    ASSERT_EQ(OtherUser::run({"cp", list, own}), 0);

    DaemonProgram daemon;
    QVariantMap notice;
    ASSERT_NO_FATAL_FAILURE(runOneOffJob(daemon, notice));
    EXPECT_FALSE(QFileInfo::exists(dataRoot() + theirs)) << "the planted folder is not backed up";
    const QString sessionLog = readText(notice.value("SessionLogPath").toString());
    EXPECT_TRUE(sessionLog.contains("Time Machine list left out: ") && sessionLog.contains("belongs to another user"))
        << sessionLog.toStdString();
    EXPECT_EQ(notice.value("StatusMessage").toString(),
              "The Time Machine list is not backed up: " + own + " belongs to another user and is left out.")
        << "the job's end says what was left out";
    EXPECT_EQ(daemon.stop(), 0);
}

// A link in the place of the Time Machine list (here pointing nowhere) is told as a link, not as
// another user's list: the job backs up the set and its end says what was left out and why.
TEST_F(DaemonEndToEndTest, ALinkInTheTimeMachineListsPlaceIsLeftOutAndToldAtTheJobsEnd)
{
    listenAsMonitor();
    const QString own = userFile("TimeMachineBackupReferencePath");
    QDir().mkpath(QFileInfo(own).path());
    ASSERT_TRUE(QFile::link(root() + "/nowhere.plist", own));
    DaemonProgram daemon;
    QVariantMap notice;
    ASSERT_NO_FATAL_FAILURE(runOneOffJob(daemon, notice));
    EXPECT_EQ(notice.value("StatusMessage").toString(),
              "The Time Machine list is not backed up: a link stands in the place of " + own + " and is left out.");
    EXPECT_FALSE(notice.contains("ErrorMessage"));
    EXPECT_EQ(daemon.stop(), 0);
}

// A drive shared by the machine's users, on which another user made the
// user's folder first: the scheduled job stores nothing there and fails with
// the reason, where it used to complete while the index kept none of it.
TEST_F(DaemonEndToEndTest, AUserFolderAnotherUserMadeFirstFailsTheJobWithTheReason)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    listenAsMonitor();
    const QString brand = drive() + "/TarnixVidezud";
    const QString userFolder = brand + "/ann";
    ASSERT_TRUE(QDir().mkpath(brand));
    ASSERT_EQ(::chmod(QFile::encodeName(brand).constData(), 01777), 0);
    OtherUser::openPathTo(brand);
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0755", userFolder}), 0);

    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 60000))
        << daemon.describe();
    const QString error = messagesOfType(IPCMessageType::DesktopNotification)
                              .first()
                              .toMap()
                              .value(DesktopNotificationKeys::kErrorMessage)
                              .toString();
    EXPECT_TRUE(error.contains(userFolder + " belongs to another user")) << error.toStdString();
    EXPECT_NE(statusOf(once), TarnixScheduleItem::Completed);
    EXPECT_TRUE(QDir(userFolder).isEmpty()) << "nothing is stored in another user's folder";
    EXPECT_EQ(daemon.stop(), 0);
}

TEST_F(DaemonEndToEndTest, SigtermRightAfterALargeJobEndsAtOnceAndTheNextStartMergesWhatWasLeft)
{
    // Today's paced merge of 20,000 files holds the daemon for most of a minute.
    constexpr int kFiles = 20000;
    const TarnixScheduleItem once = largeTreeAndAOneOffJob(kFiles, 1000);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(store().writeSchedulerState("2"));

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 240000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    const qint64 indexedAtTheEnd = filesInIndex();
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_EQ(daemon.stop(), 0);
    // The stop takes well under a second on a quiet machine; the bound leaves room for a busy
    // one, while the paced journals and merge of the job held the daemon for most of a minute.
    EXPECT_LT(stopping.elapsed(), timeBound(10000)) << indexedAtTheEnd << " files were indexed at the job's end";

    DaemonProgram again;
    ASSERT_TRUE(again.start());
    EXPECT_TRUE(waitUntil([&] { return filesInIndex() == kFiles; }, 240000))
        << filesInIndex() << " of " << kFiles << " files indexed after the next start";
    EXPECT_EQ(again.stop(), 0);
}

// SIGTERM (a logout) once the job's merge holds the index: the daemon ends within the two seconds of its
// contract, the job stays In progress, never completed, and the next start brings every row into the index.
TEST_F(DaemonEndToEndTest, SigtermDuringAJobsMergeEndsTheDaemonWithinTwoSecondsAndTheJobRunsAgain)
{
    constexpr int kFiles = 3000;
    const TarnixScheduleItem once = largeTreeAndAOneOffJob(kFiles, 300);
    ASSERT_FALSE(HasFailure());
    const QString mergeLock = JournalMergeLock::pathFor(indexFolderOnTheDrive(), "ann");

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(mergeLock); }, 120000)) << daemon.describe();
    const SigtermEnd end = sigterm(daemon, " during a merge");
    ASSERT_TRUE(end.inTime) << "the daemon still ran " << end.bound << " ms after SIGTERM";
    EXPECT_EQ(daemon.process().exitCode(), 0);
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::InProgress) << "stopped, never completed: it runs again";

    DaemonProgram again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 120000))
        << "status " << statusOf(once) << ", " << again.describe();
    EXPECT_TRUE(waitUntil([&] { return filesInIndex() == kFiles; }, 120000))
        << filesInIndex() << " of " << kFiles << " files indexed after the next start";
    EXPECT_EQ(again.stop(), 0);
}

// SIGTERM (a logout) while the job's engine runs: the daemon reads what the engine wrote
// at once, without the waits that serve a run that goes on, and ends within
// the two seconds of its contract (a bound on the wait for its end); every file the job stored
// reaches the index. The one-off job was not the user's to stop: it stays In progress, its
// notification says it runs again, and the next start runs it to its end (the index needs no
// rebuild: nothing was lost).
TEST_F(DaemonEndToEndTest, SigtermWhileAJobRunsEndsTheDaemonWithinTwoSecondsLosesNothingAndTheJobRunsAtTheNextStart)
{
    listenAsMonitor();
    // The engine is held once it has reported its first two files: a file on the drive may not
    // be reported yet, and what was never reported is not the daemon's to index.
    const QString held = holdEngineAfterFiles(2);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    // The tree's files the job stored, without the engine's side files.
    const auto stored = [this] {
        QStringList files;
        for (QDirIterator it(dataRoot() + tree(), {"*.txt"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next().mid(dataRoot().size());
        files.sort();
        return files;
    };

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil(
        [&] { return statusOf(once) == TarnixScheduleItem::InProgress && QFileInfo::exists(held + ".reached"); },
        60000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    const SigtermEnd end = sigterm(daemon, "");
    ASSERT_TRUE(end.inTime) << "the daemon still ran " << end.bound << " ms after SIGTERM";
    EXPECT_EQ(daemon.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(daemon.process().exitCode(), 0);
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::InProgress) << "kept for the next start";
    EXPECT_FALSE(ApplicationStatusFile::entries()
                     .value_or(QVariantMap{{"damaged", true}})
                     .contains(ApplicationStatusFile::kSchedulerBackupStatusKey))
        << "the job's entry in the status file is cleared";
    const auto toldToRunAgain = [this] {
        for (const QVariant &payload : messagesOfType(IPCMessageType::DesktopNotification))
            if (payload.toMap().value(DesktopNotificationKeys::kErrorMessage) == BackupDaemon::kCutByProgramEndText)
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(toldToRunAgain, 30000)) << "the job's notification says it runs again";
    qunsetenv("TXRUVO_SCENARIO");
    QStringList indexed = indexedFiles().filter(QRegularExpression("\\.txt$"));
    indexed.sort();
    EXPECT_EQ(indexed, stored()) << "each file on the drive is indexed once";

    QFile::remove(held);
    DaemonProgram again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << ", " << again.describe();
    expectDriveHoldsTree();
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexOnTheDrive()).has_value());
    EXPECT_EQ(again.stop(), 0);
}

// A daemon killed during a job told no end: the next start writes the job's "Interrupted" record with the run's
// own start and its session log as the detail, and the account's next window tells it with that start.
TEST_F(DaemonEndToEndTest, AJobKilledWithItsDaemonIsRecordedWithItsOwnStartAndSessionLog)
{
    const QString held = holdEngineAfterFiles(1);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(held + ".reached"); }, 60000)) << daemon.describe();
    ASSERT_TRUE(daemon.killWithEngine());
    const QStringList logs = QDir(QLLocalizedString("SessionLogsFolderPath")).entryList({"Backup *"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << logs.join(", ").toStdString();
    const QString log = QDir(QLLocalizedString("SessionLogsFolderPath")).filePath(logs.first());
    const QDateTime began = QDateTime::fromString(logs.first().mid(7), "MM-dd-yyyy-HH-mm-ss");
    const QString startTime = DateFormat::format(began, "LL/dd/yyyy hh:mm:ss a");

    QFile::remove(held);
    qunsetenv("TXRUVO_SCENARIO");
    DaemonProgram again;
    ASSERT_TRUE(again.start());
    QList<LogNode> interrupted;
    ASSERT_TRUE(waitUntil(
        [&] {
            interrupted.clear();
            for (const LogNode &node : viewerRecords())
                if (node.status == InterruptedRunLog::kStatus)
                    interrupted << node;
            return !interrupted.isEmpty();
        },
        30000));
    ASSERT_EQ(interrupted.size(), 1);
    EXPECT_TRUE(interrupted.first().content.contains("Scheduled Backup Start Time : " + startTime + "!!!"))
        << interrupted.first().content.toStdString();
    EXPECT_EQ(interrupted.first().logfile, log);
    EXPECT_EQ(InterruptedRunLog::takeUntold("ann"),
              QStringList{"Your last scheduled backup (started " + startTime +
                          ") did not finish: the backup scheduler ended during it. It runs again when the scheduler "
                          "next starts."});
    EXPECT_EQ(again.stop(), 0);
}

TEST_F(DaemonEndToEndTest, OneDaemonPerUser)
{
    DaemonProgram first, second;
    ASSERT_TRUE(first.start());
    second.process().setProgram(qEnvironmentVariable("TX_BIN_DIR") + "/txdaemon");
    second.process().start();
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitCode(), 1);
    EXPECT_EQ(first.stop(), 0);
}

// The application's folder of the user's files, and the user's folder in it,
// that an earlier version left open to other users are closed as the daemon starts.
TEST_F(DaemonEndToEndTest, TheUsersApplicationFoldersAreClosedToOtherUsersAtStart)
{
    const QStringList folders{applicationFolder(), applicationFolder() + "/ann"};
    for (const QString &folder : folders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    for (const QString &folder : folders) {
        struct stat info
        {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder.toStdString();
    }
    EXPECT_EQ(daemon.stop(), 0);
}

}  // namespace
