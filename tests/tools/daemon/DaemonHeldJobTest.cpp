// A job whose engine holds after its first file, and the Backup Nows that meet it.

#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

// Ann's daily job, whose engine holds after its first file until the test lets it go.
class DaemonHeldJobTest : public DaemonClockTest
{
protected:
    void SetUp() override
    {
        DaemonClockTest::SetUp();
        ASSERT_TRUE(
            PropertyList::write(root() + "/scenario.plist",
                                QVariantMap{{"stopMode", "hold"}, {"stopAfterFiles", 1}, {"holdFile", hold()}}));
        qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
        daily = record(TarnixScheduleItem::Daily, QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
        now = daily.scheduleTime().addSecs(-60);
        daemon->start();
    }
    void TearDown() override
    {
        qunsetenv("TXRUVO_SCENARIO");
        DaemonClockTest::TearDown();
    }
    QString hold() const { return root() + "/hold"; }
    // The job runs at its next time, until its engine holds.
    void runUntilHeld()
    {
        QFile::remove(hold() + ".reached");
        writeText(hold(), "");
        now = archived(daily)->scheduleTime().addSecs(5);
        daemon->tick();
        ASSERT_TRUE(daemon->isRunningJob());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(hold() + ".reached"); }, 60000));
    }
    // The engine let go, the job's end.
    void endHeldJob()
    {
        QFile::remove(hold());
        ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
        EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    }

    TarnixScheduleItem daily;
};

// The other way: ann's job runs when the status file is damaged. Ann's Backup Now is refused as beside the
// job (the job's lock tells it, whatever the file holds), every window's gate holds as for the job, and once
// the job ends the file is started anew and Backup Now claims.
TEST_F(DaemonHeldJobTest, ABackupNowOverADamagedStatusFileWhileAJobRunsIsRefusedWithTheReason)
{
    const QString status = QLLocalizedString("ApplicationStatusPath");
    for (const StatusDamage &damage : statusDamages()) {
        SCOPED_TRACE(damage.name);
        ASSERT_NO_FATAL_FAILURE(runUntilHeld());
        damage.make(status);
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        EXPECT_FALSE(ann.claim.claimed);
        EXPECT_FALSE(ann.proof) << "no lock is kept by a refused claim";
        EXPECT_EQ(ann.claim.heldBy, ScheduledBackupStatus::kScheduledBackupRuns) << ann.claim.error.toStdString();
        EXPECT_TRUE(ScheduledBackupStatus::isRunningFor("ann")) << "the gate holds as for the job";
        ASSERT_NO_FATAL_FAILURE(endHeldJob());
        EXPECT_TRUE(ApplicationStatusFile::entries().has_value()) << "started anew by the job's end";
        ann = ScheduledBackupStatus::claimForBackupNow("ann");
        EXPECT_TRUE(ann.claim.claimed) << ann.claim.error.toStdString() << ann.claim.heldBy.toStdString();
        EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
        removeSetAside(status);
    }
}

// Ann's job runs while bob's Backup Now ends over the damaged status file, and while bob claims again over
// it: each set-aside names ann's job again from its lock, so ann's own Backup Now is never let run beside
// her job, the gate still holds for it, and bob's live claim is kept. Once the job ends, ann's claim goes.
TEST_F(DaemonHeldJobTest, ASetAsideByAnotherAccountsBackupNowForgetsNoRunningJob)
{
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const auto annIsHeldByHerJob = [] {
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        EXPECT_FALSE(ann.claim.claimed) << "a Backup Now beside ann's own job";
        EXPECT_EQ(ann.claim.heldBy, ScheduledBackupStatus::kScheduledBackupRuns) << ann.claim.error.toStdString();
        EXPECT_TRUE(ScheduledBackupStatus::isRunningFor("ann")) << "the gate holds for the job";
        EXPECT_FALSE(ScheduledBackupStatus::isRunningFor("bob"));
    };
    for (const StatusDamage &damage : statusDamages()) {
        SCOPED_TRACE(damage.name);
        ASSERT_NO_FATAL_FAILURE(runUntilHeld());

        ScheduledBackupStatus::BackupNowClaim bob = ScheduledBackupStatus::claimForBackupNow("bob");
        ASSERT_TRUE(bob.claim.claimed) << bob.claim.error.toStdString() << bob.claim.heldBy.toStdString();
        damage.make(status);
        ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(bob));
        EXPECT_EQ(ApplicationStatusFile::entries(), (QVariantMap{{"Schedule", "ann"}})) << "bob's end set it aside";
        annIsHeldByHerJob();
        removeSetAside(status);

        damage.make(status);
        bob = ScheduledBackupStatus::claimForBackupNow("bob");
        ASSERT_TRUE(bob.claim.claimed) << bob.claim.error.toStdString() << bob.claim.heldBy.toStdString();
        const QVariantMap entries = ApplicationStatusFile::entries().value_or(QVariantMap{{"damaged", true}});
        EXPECT_EQ(entries.value("Schedule"), "ann") << "bob's claim set it aside";
        EXPECT_EQ(ApplicationStatusFile::names(entries, "Interactive"), QStringList{"bob"});
        annIsHeldByHerJob();
        ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(bob));

        ASSERT_NO_FATAL_FAILURE(endHeldJob());
        EXPECT_FALSE(ScheduledBackupStatus::isRunningFor("ann"));
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        EXPECT_TRUE(ann.claim.claimed) << ann.claim.error.toStdString() << ann.claim.heldBy.toStdString();
        EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
        removeSetAside(status);
    }
}

}  // namespace
