#include "ManagerFixture.h"

#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "index/manager/IndexWriterRun.h"
#include "index/manager/IndexWriters.h"
#include "support/EventLoopWait.h"

#include <QFileInfo>

#include <functional>

class IndexWriterRunTest : public ManagerFixture
{
protected:
    QString notePath() const { return mainIndexPath() + ".backupnow"; }
};

// A job is claimed only while nothing else of the account runs: a change of its stored items, or
// the user's own Backup Now. Claimed, it holds the changes off until its caller lets them go, and
// stands until its end.
TEST_F(IndexWriterRunTest, AJobIsClaimedOnlyWhileNoChangeAndNoBackupNowOfTheAccountRuns)
{
    struct Case
    {
        const char *name;
        std::function<std::function<void()>()> hold;  // holds the account; answers the hold's end
        bool heldByChange;
        bool claimed;
    };
    const Case cases[] = {
        {"a change of stored items",
         [] {
             auto change = std::make_shared<StoredItemsChangeLock::Attempt>(StoredItemsChangeLock::forChange(kUser));
             return [change] { change->lock.reset(); };
         },
         true, false},
        {"the user's own Backup Now",
         [] {
             auto run = std::make_shared<ScheduledBackupStatus::BackupNowClaim>(
                 ScheduledBackupStatus::claimForBackupNow(kUser));
             return [run] { ScheduledBackupStatus::endBackupNow(*run); };
         },
         false, false},
        {"nothing", [] { return [] {}; }, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> letGo = c.hold();
        IndexWriterRun run(IndexWriterRun::Writer::ScheduledJob);
        IndexWriterRun::Claim claim = run.claim(kUser);
        EXPECT_EQ(claim.heldByChange, c.heldByChange);
        EXPECT_EQ(claim.claimed, c.claimed);
        EXPECT_TRUE(claim.error.isEmpty()) << claim.error.toStdString();
        EXPECT_EQ(run.stands(), c.claimed);
        EXPECT_EQ(ScheduledBackupStatus::runsFor(kUser).scheduledBackup, c.claimed);
        if (c.claimed) {
            EXPECT_TRUE(claim.changeHold.has_value());
            EXPECT_TRUE(StoredItemsChangeLock::forChange(kUser).busy) << "no change begins before the job is named";
            claim.changeHold.reset();
            EXPECT_TRUE(run.endWhenWritten(nullptr, false));
        }
        EXPECT_FALSE(run.stands());
        EXPECT_FALSE(ScheduledBackupStatus::runsFor(kUser).scheduledBackup);
        letGo();
    }
}

// A Backup Now's run ends once the index has handed its rows over to the drive's journals: its note
// goes, then its claim. Rows the index never writes (taken in after its stop) are not waited for past
// the index's end, and the note stays: the index is told it may lack what the run stored.
TEST_F(IndexWriterRunTest, ABackupNowEndsOnceItsRowsAreHandedOverAndLeavesItsNoteWhenTheyNeverAre)
{
    startManager();
    IndexWriterRun run(IndexWriterRun::Writer::BackupNow);
    ASSERT_TRUE(run.claim(kUser).claimed);
    EXPECT_EQ(run.checkDrive(manager.get()), std::nullopt);
    ASSERT_TRUE(QFileInfo::exists(notePath()));
    manager->addBackedUpFile(backedUp(localFile("Docs/a.txt")));
    run.endOnceRowsHandedOver(manager.get());
    EXPECT_TRUE(run.stands()) << "its rows are in this process only";
    EXPECT_TRUE(ScheduledBackupStatus::runsFor(kUser).backupNow);
    manager->updaterTimer();
    EXPECT_TRUE(waitUntil([&] { return !run.stands(); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(notePath()));
    EXPECT_FALSE(ScheduledBackupStatus::runsFor(kUser).backupNow);
    EXPECT_FALSE(IndexWriters::unlistedFilesReason(mainIndexPath()).has_value());

    ASSERT_TRUE(run.claim(kUser).claimed);
    EXPECT_EQ(run.checkDrive(manager.get()), std::nullopt);
    manager->stopDBOperation();
    manager->waitUntilStopped();
    manager->addBackedUpFile(backedUp(localFile("Docs/late.txt")));
    run.endOnceRowsHandedOver(manager.get());
    EXPECT_TRUE(run.stands());
    manager.reset();
    EXPECT_TRUE(waitUntil([&] { return !run.stands(); }, 60000));
    EXPECT_FALSE(ScheduledBackupStatus::runsFor(kUser).backupNow);
    EXPECT_TRUE(IndexWriters::unlistedFilesReason(mainIndexPath()).has_value())
        << "the note left is found, and the index is to be rebuilt";
}
