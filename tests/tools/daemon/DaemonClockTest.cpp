// The daemon in process, on the test's clock: when jobs are due, and what holds them.

#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

TEST_F(DaemonClockTest, DailyRecordRunsOnceAtItsTimeAndSkipsAMissedDay)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());

    now = at.addSecs(-60);
    daemon->start();
    EXPECT_FALSE(daemon->isRunningJob());
    EXPECT_EQ(statusOf(daily), 0);

    now = at.addSecs(5);
    daemon->tick();
    EXPECT_TRUE(daemon->isRunningJob());
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
    expectDriveHoldsTree();

    now = at.addSecs(40);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "once a day";

    // The next day passed while no daemon ran: that run is skipped, the day after is next.
    now = at.addDays(1).addSecs(600);
    tickAndWait();
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(2));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
}

// A monthly record written before the chosen day was kept beside its time.
TEST_F(DaemonClockTest, AMonthlyRecordWithoutTheChosenDayIsBackOnThe31stAfterFebruary)
{
    const QDateTime january = QDateTime(QDate(2026, 1, 31), QTime(9, 0));
    const TarnixScheduleItem monthly = record(TarnixScheduleItem::Monthly, january);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(monthly).saved());
    ASSERT_EQ(archived(monthly)->chosenDayOfMonth(), 0);
    now = january.addSecs(-60);
    daemon->start();
    for (const QDateTime &run : {january, QDateTime(QDate(2026, 2, 28), QTime(9, 0))}) {
        now = run.addSecs(5);
        tickAndWait();
        EXPECT_EQ(statusOf(monthly), TarnixScheduleItem::Completed);
    }
    EXPECT_EQ(archived(monthly)->scheduleTime(), QDateTime(QDate(2026, 3, 31), QTime(9, 0)));
    EXPECT_EQ(archived(monthly)->chosenDayOfMonth(), 31);
    EXPECT_EQ(archived(monthly)->chosenTimeOfDay(), QTime(9, 0));
}

TEST_F(DaemonClockTest, TwoJobsDueTogetherRunOnceEachThoughTheFirstTakesTenMinutes)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem first = record(TarnixScheduleItem::Daily, at);
    const TarnixScheduleItem second = record(TarnixScheduleItem::Daily, at.addSecs(30));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());
    now = at.addSecs(-60);
    daemon->start();

    now = at.addSecs(40);
    daemon->tick();
    ASSERT_TRUE(daemon->isRunningJob());
    now = at.addSecs(640);  // the first job ends ten minutes later
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(first), TarnixScheduleItem::Completed);
    EXPECT_EQ(statusOf(second), 0);

    now = at.addSecs(645);
    daemon->tick();
    EXPECT_TRUE(daemon->isRunningJob()) << "the second job came due while the first ran: it was not missed";
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(second), TarnixScheduleItem::Completed);
    EXPECT_EQ(archived(first)->scheduleTime(), at.addDays(1));
    EXPECT_EQ(archived(second)->scheduleTime(), at.addDays(1).addSecs(30));
    now = at.addSecs(650);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "each once";
}

TEST_F(DaemonClockTest, AJobWaitingBehindTheUsersOwnBackupRunsWhenItEnds)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ScheduledBackupStatus::BackupNowClaim backupNow = ScheduledBackupStatus::claimForBackupNow("ann");
    ASSERT_TRUE(backupNow.claim.claimed) << backupNow.claim.error.toStdString();
    now = at.addSecs(-60);
    daemon->start();
    for (int minute = 0; minute <= 5; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the user's own backup runs";
    }
    ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(backupNow));
    now = at.addSecs(6 * 60);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "run after it, not missed";
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
}

// While the client deletes or renames stored items of the account, its jobs are not claimed, an
// immediate request among them too; another account's change holds none of them. Once the change
// has let go, the request and the due job run, neither lost nor missed.
TEST_F(DaemonClockTest, JobsDueWhileTheClientChangesTheAccountsStoredItemsRunAfterTheChange)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, at.addDays(3));  // only asked for
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    const StoredItemsChangeLock::Attempt otherAccount = StoredItemsChangeLock::forChange("bob");
    StoredItemsChangeLock::Attempt change = StoredItemsChangeLock::forChange("ann");
    ASSERT_TRUE(otherAccount.lock && change.lock) << change.error.toStdString();
    now = at.addSecs(-60);
    daemon->start();
    ASSERT_TRUE(SchedulerStateFile::write(SchedulerStateFile::kImmediate));
    for (int minute = 0; minute <= 5; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the client changes ann's stored items";
    }
    EXPECT_EQ(statusOf(daily), 0);
    EXPECT_EQ(statusOf(once), 0);
    EXPECT_EQ(daemonTrace().count("The job of ann waits while its stored items are changed"), 1)
        << daemonTrace().toStdString();

    change.lock.reset();
    now = at.addSecs(6 * 60);
    tickAndWait();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed) << "the request was kept";
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "run after the change, not missed";
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
}

TEST_F(DaemonClockTest, AJobDueDuringBackupNowWithTheStatusFileCutWaitsUntilTheFileIsStartedAnew)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-60);
    daemon->start();
    // The client's Backup Now writes its entry; then the file is cut short.
    ScheduledBackupStatus::BackupNowClaim backupNow = ScheduledBackupStatus::claimForBackupNow("ann");
    ASSERT_TRUE(backupNow.claim.claimed) << backupNow.claim.error.toStdString();
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const QByteArray whole = readText(status);
    writeText(status, whole.left(whole.size() / 2));
    for (int minute = 0; minute <= 3; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the Backup Now the file no longer shows may run";
    }
    EXPECT_EQ(statusOf(daily), 0);
    EXPECT_EQ(daemonTrace().count("Scheduled backups are held: the backup status file cannot be read"), 1)
        << daemonTrace().toStdString();

    // Backup Now ends: its write sets the damaged file aside and starts a new one.
    ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(backupNow));
    EXPECT_EQ(readText(status + ".damaged"), whole.left(whole.size() / 2));
    EXPECT_TRUE(ApplicationStatusFile::entries().has_value());
    now = at.addSecs(4 * 60 + 5);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "it runs once Backup Now is over";
}

// The user's Backup Now writes its entry over a damaged status file while the daemon scans: the
// file goes from the damaged one to the new one in one step, so no scan finds nobody busy and the
// job never starts beside Backup Now. With no writer for a poll, the daemon mends the file itself.
TEST_F(DaemonClockTest, AJobHeldByADamagedStatusFileNeverStartsBesideBackupNowAndRunsOnceTheDaemonMendsIt)
{
    TarnixScheduleItem daily;
    ASSERT_NO_FATAL_FAILURE(dailyJobDue(daily));
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const QByteArray damaged = "<plist><dict><key>Interactive</key><str";
    bool busy = false;
    std::optional<SidecarLock> client =
        RunLocks::backupNows(ApplicationStatusFile::path()).take("ann", busy);  // the live client's proof of its entry
    ASSERT_TRUE(client);
    int startedBeside = 0;
    for (int round = 0; round < 20; ++round) {
        writeText(status, damaged);
        std::atomic<bool> written{false};
        std::thread backupNow([&] {
            EXPECT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kIneractiveBackupStatusKey, "ann"));
            written = true;
        });
        while (!written && !daemon->isRunningJob())
            daemon->tick();
        backupNow.join();
        daemon->tick();
        if (daemon->isRunningJob()) {
            ++startedBeside;
            ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
        }
        EXPECT_EQ(readText(status + ".damaged"), damaged) << "round " << round;
    }
    EXPECT_EQ(startedBeside, 0) << "of 20 rounds";
    EXPECT_EQ(statusOf(daily), 0);
    client.reset();

    // The entry is lost with the damage, and no writer comes: one poll later the daemon starts the file anew.
    const QByteArray lost = "<plist><dict><key>Schedule";
    writeText(status, lost);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob());
    now = now.addSecs(3600);  // the test's poll
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    EXPECT_EQ(readText(status + ".damaged"), lost) << "the damaged bytes are kept";
    EXPECT_EQ(daemonTrace().count("The damaged status file was kept"), 1) << daemonTrace().toStdString();
}

// Two records of ann come due at the same moment (the panel once made every record the same weekly job):
// one backup of ann's set runs, and the other record moves on to its next time rather than running again
// once the first ends. Bob's job due then is his own.
TEST_F(DaemonClockTest, TwoRecordsOfOneUserDueAtOnceRunOnce)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(9, 50));
    TarnixScheduleItem first = record(TarnixScheduleItem::Daily, at);
    TarnixScheduleItem second = record(TarnixScheduleItem::Daily, at);
    first.ensureIdentifier();
    second.ensureIdentifier();
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());
    now = at.addSecs(-60);
    daemon->start();
    now = at.addSecs(5);
    tickAndWait();
    now = at.addSecs(100);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "the second record was served by the first run";
    EXPECT_EQ(statusOf(first) + statusOf(second), TarnixScheduleItem::Completed) << "one ran, the other did not";
    EXPECT_EQ(archived(first)->scheduleTime(), at.addDays(1));
    EXPECT_EQ(archived(second)->scheduleTime(), at.addDays(1));
    EXPECT_EQ(daemonTrace().count("Starting the scheduled backup of ann"), 1) << daemonTrace().toStdString();
}

// A restore-type record first in the archive and two backup records of ann due at the same moment: the
// restore serves no backup (this daemon runs none of it), so a backup runs, and it serves the other backup
// record, whose wish for a desktop notification the run keeps.
TEST_F(DaemonClockTest, OnlyBackupRecordsServeEachOtherAndTheServedOnesNotificationIsKept)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(9, 50));
    TarnixScheduleItem restore = record(TarnixScheduleItem::Daily, at);
    restore.setScheduleType(TarnixScheduleItem::Restore);
    TarnixScheduleItem quiet = record(TarnixScheduleItem::Daily, at);
    quiet.setDisplayDesktopNotification(false);
    TarnixScheduleItem told = record(TarnixScheduleItem::Daily, at);
    told.setDisplayDesktopNotification(true);
    for (TarnixScheduleItem *item : {&restore, &quiet, &told}) {
        item->ensureIdentifier();
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(*item).saved());
    }
    tellTheMonitor();
    now = at.addSecs(-60);
    daemon->start();
    now = at.addSecs(5);
    tickAndWait();  // the restore record, which fails
    EXPECT_EQ(statusOf(restore), TarnixScheduleItem::Canceled) << "failed: not run by this daemon";
    EXPECT_EQ(archived(quiet)->scheduleTime(), at) << "not served by the restore";
    now = at.addSecs(10);
    tickAndWait();
    EXPECT_EQ(statusOf(quiet), TarnixScheduleItem::Completed);
    EXPECT_EQ(statusOf(told), 0) << "served, not run again";
    EXPECT_EQ(archived(told)->scheduleTime(), at.addDays(1));
    expectDriveHoldsTree();
    ASSERT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() >= 2; }, 10000));
    const QVariantMap backupEnd = messagesOfType(IPCMessageType::DesktopNotification).last().toMap();
    EXPECT_FALSE(backupEnd.contains(DesktopNotificationKeys::kErrorMessage)) << "the backup's own end";
    EXPECT_FALSE(backupEnd.contains(DesktopNotificationKeys::kShouldForceHide)) << "the served record asks to be told";
}

// The names the status file lists as running Backup Nows; none while it cannot be read.
QStringList backupNowNames()
{
    const std::optional<QVariantMap> entries = ApplicationStatusFile::entries();
    return entries ? ApplicationStatusFile::names(*entries, ApplicationStatusFile::kIneractiveBackupStatusKey)
                   : QStringList{"(damaged)"};
}

// The Backup Nows of ann and bob run (their clients hold their locks) when the status file is damaged:
// no job of ann starts beside ann's Backup Now, whatever the file lists, and the daemon's set-aside names
// both again (a folder in the file's place is told with what clears it). Once they end, the job runs.
TEST_F(DaemonClockTest, ADamagedStatusFileForgetsNoRunningBackupNowAndStartsNoJobBesideIt)
{
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-60);
    daemon->start();
    for (const StatusDamage &damage : statusDamages()) {
        SCOPED_TRACE(damage.name);
        const QDateTime due = archived(daily)->scheduleTime();
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        ScheduledBackupStatus::BackupNowClaim bob = ScheduledBackupStatus::claimForBackupNow("bob");
        ASSERT_TRUE(ann.claim.claimed && bob.claim.claimed) << ann.claim.error.toStdString();
        damage.make(status);
        // Found damaged at the job's time, and set aside a poll later.
        for (const qint64 after : {5, 3605, 3610}) {
            now = due.addSecs(after);
            daemon->tick();
            EXPECT_FALSE(daemon->isRunningJob()) << "beside ann's Backup Now, " << after << " s after its time";
            EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("ann"));
            EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("bob"));
        }
        if (damage.setAside) {
            EXPECT_EQ(backupNowNames(), (QStringList{"ann", "bob"})) << "the set-aside names both again";
            EXPECT_TRUE(QFileInfo::exists(status + ".damaged") || QFileInfo(status + ".damaged").isSymLink());
        } else {
            EXPECT_EQ(ApplicationStatusFile::entries(), QVariantMap()) << "read as no entries, their locks the proof";
            EXPECT_FALSE(QFileInfo::exists(status + ".damaged")) << "nothing to keep aside";
        }
        EXPECT_FALSE(QFileInfo(status).isSymLink()) << "the link itself was replaced";
        ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(bob));
        EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("ann")) << "bob's end keeps ann's claim";
        ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
        EXPECT_TRUE(backupNowNames().isEmpty());
        now = now.addSecs(5);
        tickAndWait();
        EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << daemonTrace().right(2000).toStdString();
        EXPECT_EQ(archived(daily)->scheduleTime(), due.addDays(1));
        removeSetAside(status);
    }
}

// A cut schedules file runs no job and is traced once while it lasts, not at every scan; the
// file is left as it is, and once it is whole again the job runs.
TEST_F(DaemonClockTest, ACutScheduleFileIsTracedOnceWhileItLasts)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    const QString archive = store().paths().archive;
    const QByteArray whole = readText(archive);
    writeText(archive, whole.left(whole.size() / 2));
    now = at.addSecs(-60);
    daemon->start();
    for (int minute = 0; minute <= 3; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob());
    }
    EXPECT_EQ(daemonTrace().count("Cannot use the schedules"), 1) << daemonTrace().toStdString();
    EXPECT_EQ(readText(archive), whole.left(whole.size() / 2));

    writeText(archive, whole);
    now = at.addSecs(4 * 60 + 5);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
}

TEST_F(DaemonClockTest, AJobAKilledDaemonLeftRunningRunsAgainAfterARestartHoursLater)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    daily.setStatus(TarnixScheduleItem::InProgress);  // as the killed daemon left it
    ASSERT_TRUE(ScheduleArchive::write(store().paths().archive, {{daily}, {}, {}}));
    now = at.addSecs(4 * 3600);
    daemon->start();
    EXPECT_TRUE(daemon->isRunningJob()) << "far past the missed-after limit, it runs again";
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
    now = now.addSecs(5);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "once";
}

TEST_F(DaemonClockTest, TheMonitorsPauseHoldsTheRunningJob)
{
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"lineDelayMs", 300}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    const EnginePauses enginePauses(root() + "/engine-pauses.log");
    // Paused the way the monitor's menu pauses.
    const SchedulerPauseFiles::Files pauseFiles = SchedulerPauseFiles::forUser("ann");
    SchedulerPauseFiles::pause(pauseFiles);
    now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, now);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

    daemon->start();
    ASSERT_TRUE(daemon->isRunningJob());
    daemon->tick();  // the job sees the pause
    ASSERT_TRUE(waitUntil([&enginePauses] { return enginePauses.everyEngineWaits(); }, 60000))
        << "the job's engines never waited out the pause";
    const QStringList whilePaused = QDir(dataRoot() + tree()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    spinFor(300);  // however long the pause lasts, nothing moves
    EXPECT_EQ(QDir(dataRoot() + tree()).entryList(QDir::Files | QDir::NoDotAndDotDot), whilePaused)
        << "nothing moves while paused";
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::InProgress);

    SchedulerPauseFiles::resume(pauseFiles, std::nullopt);
    daemon->tick();
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed);
    expectDriveHoldsTree();
}

// The monitor writes a stop as soon as it sees a job In progress; the daemon must have
// taken the run-now request by then, or clearing it later wipes the stop out. The test
// holds the archive while the daemon claims the job, and looks at the request meanwhile.
TEST_F(DaemonClockTest, AStopWrittenOnceARunNowJobShowsInProgressEndsIt)
{
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"stopAfterFiles", 1}, {"stopMode", "hang"}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    daemon->start();
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, now);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(store().writeSchedulerState(TarnixSchedulerController::kStateImmediate));

    auto archiveHeld = SidecarLock::acquire(store().paths().archive, SidecarLock::Mode::Exclusive);
    ASSERT_TRUE(archiveHeld);
    QString requestWhileClaiming;
    std::thread monitor([&] {
        QElapsedTimer waited;  // no event loop on this thread
        waited.start();
        while (store().schedulerState() != TarnixSchedulerController::kStateIdle && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        requestWhileClaiming = store().schedulerState().value_or(QString());
        archiveHeld.reset();
    });
    daemon->tick();  // its claim waits for the archive
    monitor.join();
    EXPECT_EQ(requestWhileClaiming, TarnixSchedulerController::kStateIdle)
        << "the run-now request is taken before the job can show In progress";

    ASSERT_TRUE(daemon->isRunningJob());
    ASSERT_EQ(statusOf(once), TarnixScheduleItem::InProgress);
    ASSERT_TRUE(store().requestStopOfRunningJob());
    daemon->tick();
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled);
    EXPECT_EQ(store().schedulerState(), TarnixSchedulerController::kStateIdle);
}

TEST_F(DaemonClockTest, AJobWithoutABackupSetFailsAndIsToldSo)
{
    ASSERT_TRUE(PropertyList::write(backupSet(), QVariantList{}));
    now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, now);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    daemon->start();
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 30000));
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled) << "a failed run is not marked completed";
}

// The monitor's menu and the daemon on one state and status file, each through its owner. A
// state a hand left a line end in ("0\n") is idle to both: the monitor read it as a pending
// request, and its Backup now said "already scheduled" for good.
TEST_F(DaemonClockTest, TheMonitorsDisableAllHoldsTheTimedJobsWhileItsBackupNowRuns)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ScheduledJobControl menu(store(), nullptr);
    menu.removeAllSchedules(true);
    now = at.addSecs(-60);
    daemon->start();
    now = at.addSecs(5);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "all timed jobs disabled";

    writeText(SchedulerStateFile::path(), "0\n");
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, at.addSecs(3600));  // only asked for
    const ScheduledJobControl::Answer answer = menu.backupNow([&] {
        return ScheduledJobControl::StoredItem{once, store().tarnixaddSchedulerDetails(once), {}, {}};
    });
    ASSERT_EQ(answer.result, ScheduledJobControl::BackupNow::Scheduled) << answer.message.toStdString();
    now = at.addSecs(10);
    tickAndWait();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed);
    EXPECT_EQ(statusOf(daily), 0) << "still disabled";
    EXPECT_EQ(store().schedulerState(), TarnixSchedulerController::kStateIdle) << "the request was taken";

    menu.removeAllSchedules(false);
    now = at.addSecs(15);
    daemon->tick();
    EXPECT_TRUE(daemon->isRunningJob()) << "enabled again: the due job runs";
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
}

// The daemon's stop (SIGTERM, a logout) comes while the job's end merges its rows: the event loop hears it at
// once though the merge would pause for an hour, the merge stops, and the job stays In progress to run
// again, never recorded completed; its rows wait in journals, and the next start brings them into the index.
TEST_F(DaemonClockTest, AStopDuringTheJobsEndMergeIsHeardAndTheNextStartMergesItsRows)
{
    BackupDaemon::Timings held = timings;
    held.index.index.mergeStatementsPerPause = 1;
    held.index.index.mergePause = std::chrono::hours(1);
    daemon = std::make_unique<BackupDaemon>(
        held, [this] { return now; }, nullptr);
    TarnixScheduleItem daily;
    ASSERT_NO_FATAL_FAILURE(dailyJobDue(daily));
    daemon->tick();
    ASSERT_TRUE(daemon->isRunningJob());
    const QString mergeLock = JournalMergeLock::pathFor(indexFolderOnTheDrive(), "ann");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(mergeLock); }, 60000)) << "the end merge runs";

    bool stopped = false;
    QObject::connect(daemon.get(), &BackupDaemon::stopped, [&stopped] { stopped = true; });
    // As the stop signal's notifier calls it, from the event loop.
    QMetaObject::invokeMethod(daemon.get(), &BackupDaemon::stop, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return stopped; }, 60000)) << "the stop is heard while the merge runs";
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::InProgress) << "cut short, it runs again at the next start";
    EXPECT_FALSE(QFileInfo::exists(mergeLock)) << "the merge has let the index go";
    EXPECT_FALSE(QDir(indexFolderOnTheDrive()).entryList({"*.qlt"}, QDir::Files).isEmpty())
        << "the rows wait in journals";
    EXPECT_LT(filesInIndex(), qint64(treeFiles().size())) << "the stopped merge took nothing in";

    daemon = std::make_unique<BackupDaemon>(
        timings, [this] { return now; }, nullptr);
    daemon->start();
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    EXPECT_TRUE(waitUntil([this] { return filesInIndex() == treeFiles().size(); }, 60000))
        << filesInIndex() << " of " << treeFiles().size() << " files indexed after the next start";
}

}  // namespace
