// Backup Now pressed while a scheduled job of the same account comes due, with the real daemon
// and engine: each claims the status file in one locked step, so that never both run. The one
// that finds the other's claim waits (the job) or is refused and told (Backup Now).

#include "BackupNowFakes.h"

#include "tools/daemon/DaemonFixture.h"

#include "client/backup/now/BackupViewController.h"
#include "common/files/TXSupportFileManager.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "session/SessionTestSupport.h"
#include "session/manager/RuvoBackupManager.h"
#include "support/DaemonProgram.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The job comes due this long after Backup Now is pressed (a negative time: before it).
struct Race
{
    int jobDueMs;
};

void PrintTo(const Race &race, std::ostream *out) { *out << race.jobDueMs << " ms"; }

class BackupNowBesideAJobTest : public DaemonFixture, public testing::WithParamInterface<Race>
{
protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        // Each run reports its files slowly, so that runs side by side would be seen side by side.
        ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{{"lineDelayMs", 60}}));
        qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
        TXSupportFileManager::txFileManager().setTarnixUserName("ann");
        main.account.setUserName("ann");
        main.account.setRuvoServerIP("10.0.0.1");
        main.account.setMEncodedKey("TXE1:key");
        main.account.setMEncodedPassword("TXE1:pw");
        main.volumeName = QFileInfo(drive()).fileName();
        controller = std::make_unique<BackupViewController>(
            main, alerts, RuvoBackupManager::factory(fastTimings()),
            BackupViewController::Timings{std::chrono::milliseconds(1), {std::chrono::milliseconds(10)}});
        controller->setView(&view);
        controller->BackupSetSavedAtPath(backupSet());
    }

    void TearDown() override
    {
        controller.reset();
        DaemonFixture::TearDown();
    }

    FakeBackupMainController main;
    ScriptedAlerts alerts;
    FakeBackupView view;
    std::unique_ptr<BackupViewController> controller;
};

TEST_P(BackupNowBesideAJobTest, NeverBothRun)
{
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    // Backup Now is pressed 300 ms from now; the job comes due around it.
    const int pressAfterMs = 300;
    const TarnixScheduleItem job = record(TarnixScheduleItem::Immediate,
                                          QDateTime::currentDateTime().addMSecs(pressAfterMs + GetParam().jobDueMs));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(job).saved());
    alerts.answers = {1};  // go on with a drive that is not on USB; the end's notice is closed
    bool pressed = false;
    QTimer::singleShot(pressAfterMs, [&] {
        controller->backupNow();
        pressed = true;
    });

    bool bothRan = false;
    bool backupNowRan = false;
    const bool ended = waitUntil(
        [&] {
            const bool clientRuns = controller->isBackupRunning();
            const bool jobRuns = statusOf(job) == TarnixScheduleItem::InProgress;
            bothRan = bothRan || (clientRuns && jobRuns);
            backupNowRan = backupNowRan || clientRuns;
            return pressed && !clientRuns && statusOf(job) == TarnixScheduleItem::Completed;
        },
        120000);
    ASSERT_TRUE(ended) << "job status " << statusOf(job) << ", " << daemon.describe() << "\n"
                       << daemonTrace().right(2000).toStdString();
    EXPECT_FALSE(bothRan) << "Backup Now and the job ran side by side";
    const QString told = QLLocalizedString(ScheduledBackupStatus::kScheduledBackupRuns);
    if (backupNowRan) {
        EXPECT_FALSE(alerts.texts().contains(told));
        EXPECT_FALSE(main.reports.isEmpty()) << "Backup Now ran to its end";
    } else {
        EXPECT_TRUE(alerts.texts().contains(told))
            << "the refusal is told: " << alerts.texts().join('\n').toStdString();
    }
    EXPECT_EQ(ApplicationStatusFile::read(), QVariantMap()) << "each run took its entry away";
    expectDriveHoldsTree();
    EXPECT_EQ(daemon.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(JobDueAroundThePress, BackupNowBesideAJobTest,
                         testing::Values(Race{-300}, Race{-200}, Race{-100}, Race{-50}, Race{0}, Race{50}, Race{100},
                                         Race{200}, Race{300}));

}  // namespace
