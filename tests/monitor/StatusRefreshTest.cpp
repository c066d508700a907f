// The status refresh: the quota warning and the next-job tool tip.

#include "monitor/control/StatusRefresh.h"

#include "common/schedules/ScheduleArchive.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "support/DaemonLock.h"
#include "support/SandboxFixture.h"

#include "common/context/ProgramContext.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextTable.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Blink = StatusRefresh::Blink;

// The whole warning text, compared exactly, so any change to its wording must be made here too.
const QString kExceeded = "You have exceeded the allocated quota limit. For further backups you have to upgrade your "
                          "account. Click the 'Upgrade Storage' menu item to upgrade your Tarnix account";

// Each test starts with a fresh sandbox, a last-login record naming "ann", a scheduler controller
// and a status refresh built on that controller.
class StatusRefreshTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // The login record is written before either object is built, so it exists from their first
        // use.
        writePlist(QLLocalizedString("LastUserLoginDetailsFilePath"), QVariantMap{{"TarnixUsername", "ann"}});
        store = std::make_unique<TarnixSchedulerController>();
        refresh = std::make_unique<StatusRefresh>(*store);
    }
    void TearDown() override
    {
        // Objects go in the reverse order they were built: the refresh was built from *store, and
        // the sandbox they both use is torn down last.
        refresh.reset();
        store.reset();
        SandboxFixture::TearDown();
    }

    static void writePlist(const QString &path, const QVariant &value)
    {
        // Folders in a fresh sandbox may not exist, so the parent path is made before the property
        // list is written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(PropertyList::write(path, value));
    }
    // Fills the localized path template of `key` with "ann", giving that user's own file.
    static QString userFile(const QString &key) { return PathTemplate::fillTemplate(QLLocalizedString(key), {"ann"}); }
    static void setQuota(double total, double used)
    {
        // Writes ann's quota record; the tests move the used size across the warning threshold
        // with it.
        writePlist(userFile("UserDetailsPath"), QVariantMap{{"TOTALQUOTASIZE", total}, {"USEDQUOTASIZE", used}});
    }

    // A fixed moment, so results that depend on the current time come out the same on every run.
    const QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(12, 0));
    std::unique_ptr<TarnixSchedulerController> store;
    std::unique_ptr<StatusRefresh> refresh;
};

TEST_F(StatusRefreshTest, QuotaWarningBlinksOnceAndStopsWhenTheQuotaRecovers)
{
    // 89.6 of 100 warns while 89.4 below does not, so the threshold lies between 89.4% and 89.6%
    // used.
    setQuota(100, 89.6);
    StatusRefresh::Outcome outcome = refresh->checkForTotalQuota(now);
    EXPECT_EQ(outcome.blink, Blink::Start);
    EXPECT_EQ(outcome.toolTip, kExceeded);
    // Asking again with the same figures leaves the blinking as it is rather than starting it a
    // second time.
    EXPECT_EQ(refresh->checkForTotalQuota(now).blink, Blink::Unchanged) << "one timer";
    EXPECT_TRUE(refresh->isBlinking());

    setQuota(100, 89.4);
    // The stop also asks for the images to be reset, and with no jobs stored the tip falls back to
    // the no-jobs text.
    outcome = refresh->checkForTotalQuota(now);
    EXPECT_EQ(outcome.blink, Blink::Stop);
    EXPECT_TRUE(outcome.resetImages);
    EXPECT_EQ(outcome.toolTip, "You have no scheduled jobs");
    EXPECT_FALSE(refresh->isBlinking());
}

TEST_F(StatusRefreshTest, ToolTipTellsTheNextJobUnlessAllAreDisabled)
{
    // 1 of 1024 used is far under the threshold, so the tip speaks of the next job, not the quota.
    setQuota(1024, 1);
    TarnixScheduleItem daily;
    daily.setUsername("ann");
    daily.setTarnixUserName("ann");
    daily.setScheduleTime(QDateTime(QDate(2026, 1, 5), QTime(21, 4, 9)));
    ASSERT_TRUE(store->tarnixaddSchedulerDetails(daily).saved());
    // With the daemon lock held the refresh treats the jobs as running; without it the tip would
    // report them stopped, as the next test shows.
    const auto daemon = holdDaemonLock(store->paths().archive);
    EXPECT_EQ(refresh->checkForTotalQuota(now).toolTip,
              "Your next scheduled backup will start on Mon Jan 05 2026 09:04:09 PM");
    // Writing "0" to the scheduler status file turns the tip into the all-disabled text.
    writeText(QLLocalizedString("SchedulerStatus"), "0");
    EXPECT_EQ(refresh->checkForTotalQuota(now).toolTip, "You have disabled all your scheduled job(s)");
}

// While no daemon runs the jobs, the tip says why no scheduled backup runs and what to do (also
// without a quota record), until a daemon runs again; a job the daemon left In progress is told once.
TEST_F(StatusRefreshTest, WithoutADaemonTheTipSaysJobsAreStoppedAndAnInterruptedJobIsToldOnce)
{
    TarnixScheduleItem job;
    job.setUsername("ann");
    job.setTarnixUserName("ann");
    job.setScheduleTime(QDateTime(QDate(2026, 1, 5), QTime(21, 4, 9)));
    // The job has not been stored yet, so with no jobs and no quota record there is no tip.
    EXPECT_EQ(refresh->checkForTotalQuota(now).toolTip, std::nullopt) << "no jobs: nothing is stopped";
    job.setStatus(TarnixScheduleItem::InProgress);  // as a daemon killed during the job left it
    // The archive is written directly with the job In progress and no daemon lock held.
    ASSERT_TRUE(ScheduleArchive::write(store->paths().archive, {{job}, {}, {}}));

    const QString stopped = QLLocalizedString(TarnixSchedulerController::kDaemonStoppedKey);
    StatusRefresh::Outcome outcome = refresh->checkForTotalQuota(now);
    EXPECT_EQ(outcome.toolTip, stopped);
    EXPECT_EQ(outcome.interruptedJobOf, "ann");
    // The interrupted job was reported by the first check, so the second one names no owner while
    // the stopped tip stays.
    outcome = refresh->checkForTotalQuota(now);
    EXPECT_EQ(outcome.toolTip, stopped);
    EXPECT_EQ(outcome.interruptedJobOf, std::nullopt) << "told once";

    // Once a daemon holds the lock the refresh leaves the tip alone.
    std::optional<SidecarLock> daemon = holdDaemonLock(store->paths().archive);
    outcome = refresh->checkForTotalQuota(now);
    EXPECT_EQ(outcome.toolTip, std::nullopt) << "the running job's tip is the daemon's";
    EXPECT_EQ(outcome.interruptedJobOf, std::nullopt);
    job.setStatus(TarnixScheduleItem::Completed);
    ASSERT_TRUE(ScheduleArchive::write(store->paths().archive, {{job}, {}, {}}));
    EXPECT_EQ(refresh->checkForTotalQuota(now).toolTip, std::nullopt);

    // Killed during its next job: told again.
    job.setStatus(TarnixScheduleItem::InProgress);
    ASSERT_TRUE(ScheduleArchive::write(store->paths().archive, {{job}, {}, {}}));
    // Releasing the lock while the job is In progress again counts as a new interruption, so it is
    // reported anew.
    daemon.reset();
    EXPECT_EQ(refresh->checkForTotalQuota(now).interruptedJobOf, "ann");
}

TEST_F(StatusRefreshTest, NoQuotaPlistOrTheSecondBrandLeavesTheTrayAsItIs)
{
    // No quota record exists in the fresh sandbox, so there is no tip and no image reset.
    StatusRefresh::Outcome outcome = refresh->checkForTotalQuota(now);
    EXPECT_FALSE(outcome.toolTip);
    EXPECT_FALSE(outcome.resetImages);

    setQuota(100, 99);
    // 99 of 100 would warn for the first brand; after switching brands and reloading the texts,
    // nothing changes.
    qputenv("TX_BRAND", "Quellon");
    ProgramContext::current().texts().reload();
    outcome = refresh->checkForTotalQuota(now);
    EXPECT_EQ(outcome.blink, Blink::Unchanged);
    EXPECT_FALSE(outcome.toolTip);
}

// A damaged record is no record: it warned of a used-up quota (its figures read as 0 of 0).
TEST_F(StatusRefreshTest, ADamagedQuotaRecordLeavesTheTrayAsItIsAndTheRecordUntouched)
{
    // A property list cut off mid-dictionary, which cannot be parsed.
    const QByteArray damaged = "<plist><dict><key>TOTALQUOTASIZE</key>";
    writeText(userFile("UserDetailsPath"), damaged);
    const StatusRefresh::Outcome outcome = refresh->checkForTotalQuota(now);
    EXPECT_EQ(outcome.blink, Blink::Unchanged);
    EXPECT_FALSE(outcome.toolTip);
    EXPECT_FALSE(refresh->isBlinking());
    // The file bytes are unchanged, so the refresh neither repaired nor replaced the record.
    EXPECT_EQ(readText(userFile("UserDetailsPath")), damaged);
}

TEST_F(StatusRefreshTest, TheScheduleWindowRequestIsTakenOnce)
{
    // A request flag next to another key; the first check returns the request and the second does
    // not, while the other key keeps its value.
    writePlist(userFile("BackupFailCountFilePath"), QVariantMap{{"ViewScheduleDetails", true}, {"Other", 3}});
    EXPECT_TRUE(refresh->checkForTotalQuota(now).openScheduleWindow);
    EXPECT_FALSE(refresh->checkForTotalQuota(now).openScheduleWindow);
    EXPECT_EQ(PropertyList::readDictionary(userFile("BackupFailCountFilePath")).value("Other"), 3);
}

}  // namespace
