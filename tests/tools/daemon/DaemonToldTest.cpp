// What the daemon tells the user where the user looks: the schedules file's refusals and the end of a job
// in the Scheduler's list.

#include "daemon/BackupDaemon.h"
#include "tools/daemon/DaemonEndToEndFixture.h"
#include "tools/daemon/SchedulesInPlace.h"

#include "common/files/ApplicationStatusFile.h"
#include "common/files/RunLocks.h"
#include "common/messaging/DesktopNotificationKeys.h"
#include "common/scheduler/SchedulerStateFile.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "platform/PropertyList.h"
#include "platform/ShellWord.h"
#include "session/SessionTestSupport.h"
#include "support/DaemonLock.h"
#include "support/DriveImage.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

namespace {

// The daemon on the test's clock, telling the monitor (the test listening in its place).
class DaemonToldTest : public DaemonClockTest
{
protected:
    void SetUp() override
    {
        DaemonClockTest::SetUp();
        tellTheMonitor();
    }

    QStringList notices() const
    {
        QStringList texts;
        for (const QVariant &payload : messagesOfType(IPCMessageType::DesktopNotification))
            texts << payload.toMap().value(DesktopNotificationKeys::kErrorMessage).toString();
        return texts;
    }

    // Saves the job, takes its account's job lock as another program would, and starts the daemon a
    // minute before the job's time.
    std::optional<SidecarLock> startWithJobLockHeld(const TarnixScheduleItem &job, const QDateTime &at)
    {
        EXPECT_TRUE(store().tarnixaddSchedulerDetails(job).saved());
        bool busy = false;
        std::optional<SidecarLock> held = RunLocks::scheduledJobs(ApplicationStatusFile::path()).take("ann", busy);
        now = at.addSecs(-60);
        daemon->start();
        return held;
    }

    // Lets the lock go: the job runs at the next scan, and its end is told after the hold, which was told once.
    void expectHoldToldOnceThenTheJobRuns(std::optional<SidecarLock> &held, const TarnixScheduleItem &job,
                                          const QDateTime &at)
    {
        const QString told = ScheduledBackupStatus::jobLockHeldElsewhereText("ann");
        held.reset();
        EXPECT_FALSE(ScheduledBackupStatus::jobLockHeldElsewhere("ann"));
        now = at.addSecs(30);
        daemon->tick();
        ASSERT_TRUE(waitUntil([&] { return !daemon->isRunningJob(); }, 60000));
        EXPECT_EQ(statusOf(job), TarnixScheduleItem::Completed);
        ASSERT_TRUE(waitUntil([&] { return notices().size() >= 2; })) << "the job's end is told after the wait";
        EXPECT_EQ(notices().count(told), 1) << notices().join('\n').toStdString();
    }
};

// While the schedules file cannot be used no job runs, and one notice for each refusal says why and what
// to do, not one at every scan.
TEST_F(DaemonToldTest, EachRefusalOfTheSchedulesFileIsToldOnceWithItsNextStep)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    const QString archive = store().paths().archive;
    const QString whole = root() + "/whole-schedules";
    ASSERT_TRUE(QFile::copy(archive, whole));
    now = at.addSecs(-3600);
    daemon->start();

    const QList<SchedulesInPlace> things = thingsInTheSchedulesPlace();
    for (qsizetype i = 0; i < things.size(); ++i) {
        SCOPED_TRACE(things[i].name);
        ASSERT_TRUE(QFile::remove(archive));
        ASSERT_TRUE(things[i].make(archive, whole));
        for (int scan = 0; scan < 3; ++scan) {
            now = at.addSecs(-3000 + i * 60 + scan * 5);
            daemon->tick();
            EXPECT_FALSE(daemon->isRunningJob());
        }
        ASSERT_TRUE(waitUntil([&] { return notices().size() > i; })) << notices().join('\n').toStdString();
        const QString told = notices().value(i);
        EXPECT_TRUE(told.startsWith("The schedules file cannot be read, so your scheduled backups do not run"))
            << told.toStdString();
        EXPECT_TRUE(told.contains(things[i].told)) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("move it aside (mv %1 %2)")
                                      .arg(ShellWord::quoted(archive), ShellWord::quoted(archive + ".old"))))
            << told.toStdString();
        ASSERT_TRUE(QFile::remove(archive));
        ASSERT_TRUE(QFile::copy(whole, archive));
    }
    // Whole again: the job runs, and no refusal was told twice (the notices come in order, the job's end last).
    now = at.addSecs(5);
    daemon->tick();
    ASSERT_TRUE(waitUntil([&] { return !daemon->isRunningJob(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return notices().size() == things.size() + 1; }, 20000))
        << notices().join('\n').toStdString();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    EXPECT_EQ(notices().filter("The schedules file cannot be read").size(), things.size());
}

// A notice given once while its cause lasts counts as given only once the monitor took it: one told while no
// monitor listened (it quit, or has not started yet) is told at a later scan once one does, and then no more.
TEST_F(DaemonToldTest, ARefusalToldWhileNoMonitorListensIsToldOnceOneListens)
{
    stopListeningAsMonitor();
    writeText(store().paths().archive, "not a schedules file");
    now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    daemon->start();
    messenger->finishSends();
    EXPECT_TRUE(notices().isEmpty());

    listenAsMonitor();
    for (int scan = 1; scan <= 3; ++scan) {
        now = now.addSecs(5);
        daemon->tick();
        messenger->finishSends();
    }
    ASSERT_EQ(notices().size(), 1) << notices().join('\n').toStdString();
    EXPECT_TRUE(notices().first().startsWith("The schedules file cannot be read")) << notices().first().toStdString();
}

// The clock put right past a job's time: a job still in its time runs and nothing is said to be missed; one
// past it is said missed, by its time, and does not run.
TEST_F(DaemonToldTest, AClockPutRightSaysWhatWasMissedOrNothing)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-3 * 3600);
    daemon->start();
    for (const int late : {5, 600}) {
        SCOPED_TRACE(late);
        QFile::remove(QLLocalizedString("DaemonTraceFilePath"));
        now = at.addDays(late == 5 ? 0 : 1).addSecs(late);
        daemon->tick();
        ASSERT_TRUE(waitUntil([&] { return !daemon->isRunningJob(); }, 60000));
        const QString trace = daemonTrace();
        EXPECT_TRUE(trace.contains("the machine slept or its clock moved")) << trace.toStdString();
        if (late == 5) {
            EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
            EXPECT_FALSE(trace.contains("missed", Qt::CaseInsensitive)) << trace.toStdString();
        } else {
            EXPECT_TRUE(trace.contains("Missed the job of ann at " + at.addDays(1).toString(Qt::ISODate)))
                << trace.toStdString();
        }
        now = now.addSecs(-4 * 3600);  // the clock set back again, far from the next run
        daemon->tick();
    }
}

QStringList gWarnings;  // what the program warned of while a test listened

// A job lock another program holds keeps the account's job waiting: the daemon tells it once, the status
// window can tell it while it lasts, and no poll writes a warning; once the lock is let go the job runs.
TEST_F(DaemonToldTest, AJobLockHeldByAnotherProgramIsToldOnceAndTheJobRunsWhenItGoes)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    std::optional<SidecarLock> held = startWithJobLockHeld(daily, at);
    ASSERT_TRUE(held);
    gWarnings.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg || type == QtCriticalMsg)
                gWarnings << text;
        });
    for (int scan = 0; scan < 4; ++scan) {
        now = at.addSecs(5 + scan * 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob());
    }
    qInstallMessageHandler(before);
    EXPECT_EQ(gWarnings, QStringList()) << "no warning at each poll";
    EXPECT_TRUE(ScheduledBackupStatus::jobLockHeldElsewhere("ann"));
    const QString told = ScheduledBackupStatus::jobLockHeldElsewhereText("ann");
    EXPECT_TRUE(told.contains(RunLocks::scheduledJobs(ApplicationStatusFile::path()).lockedPath("ann") + ".lock"));
    ASSERT_TRUE(waitUntil([&] { return notices().contains(told); })) << notices().join('\n').toStdString();
    expectHoldToldOnceThenTheJobRuns(held, daily, at);
}

// The tray's Backup now, asked for a little before its job's time while another program holds the job
// lock: the scans until that time find no job of the account due, and the hold it told is not told again
// when the time comes.
TEST_F(DaemonToldTest, ABackupNowHeldByAJobLockIsToldOnceThroughScansWithNothingDue)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, at);
    std::optional<SidecarLock> held = startWithJobLockHeld(once, at);
    ASSERT_TRUE(held);
    ASSERT_TRUE(SchedulerStateFile::write(SchedulerStateFile::kImmediate));
    for (const int second : {-50, -40, -30, 5, 10}) {
        now = at.addSecs(second);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob());
    }
    const QString told = ScheduledBackupStatus::jobLockHeldElsewhereText("ann");
    ASSERT_TRUE(waitUntil([&] { return notices().contains(told); })) << notices().join('\n').toStdString();
    expectHoldToldOnceThenTheJobRuns(held, once, at);
}

// A failed run keeps the status the archive's readers know (Canceled) and the list tells it as failed, not
// as cancelled; the next run that completes is Completed again.
TEST_F(DaemonToldTest, AFailedJobIsListedAsFailedUntilARunCompletes)
{
    const QString failing = tree() + "/refused.txt";
    writeText(failing, "x");
    ASSERT_TRUE(
        PropertyList::write(scenarioFile(), QVariantMap{{"failFiles", QVariantMap{{failing, "Permission denied"}}}}));
    qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-60);
    daemon->start();
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "a failed run" : "a run that completes");
        if (!fails)
            QFile::remove(failing);
        now = now.addDays(fails ? 0 : 1).addSecs(65);
        daemon->tick();
        ASSERT_TRUE(daemon->isRunningJob());
        ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
        const std::optional<TarnixScheduleItem> ran = archived(daily);
        ASSERT_TRUE(ran);
        EXPECT_EQ(ran->status(), fails ? TarnixScheduleItem::Canceled : TarnixScheduleItem::Completed);
        EXPECT_EQ(ran->lastRunFailed(), fails);
        EXPECT_EQ(store().statusString(*ran), fails ? "Last run failed" : "Completed");
    }
}

// What the engine notices about the user's backups (an exFAT drive that shows every file readable by all) is
// told in the job's end notification, where the end is read, not only in its session log.
TEST_F(DaemonToldTest, TheEnginesNoticeIsInTheJobsEndNotification)
{
    const DriveImage image(DriveImage::FileSystem::Exfat, drive(), "uid=0,umask=022");
    ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
    TarnixScheduleItem daily;
    ASSERT_NO_FATAL_FAILURE(dailyJobDue(daily));
    ASSERT_NO_FATAL_FAILURE(tickAndWait());
    ASSERT_TRUE(waitUntil([this] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    const QString told = messagesOfType(IPCMessageType::DesktopNotification)
                             .last()
                             .toMap()
                             .value(DesktopNotificationKeys::kStatusMessage)
                             .toString();
    EXPECT_TRUE(told.startsWith("Other users of this computer can read the backups on this drive"))
        << told.toStdString();
}

}  // namespace
