// Which job the daemon starts next.

#include "daemon/JobSchedule.h"

#include "common/schedules/TarnixScheduleItem.h"
#include "support/QtPrinters.h"
#include "support/ScheduleRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace JobSchedule;
using Item = TarnixScheduleItem;

// 2026-01-05 is a Monday.
QDateTime local(int d, int h, int mi, int s = 0, int mo = 1) { return QDateTime(QDate(2026, mo, d), QTime(h, mi, s)); }

using ScheduleRecords::item;

TEST(JobScheduleTest, PicksTheDueJobInArchiveOrder)
{
    const QDateTime now = local(5, 12, 0);
    // Builds a Scan for a fixed now and returns only the pick's kind and index, or nullopt, so
    // each case compares with one EXPECT_EQ. Unless a case says otherwise, watchingSince is now,
    // rerun is empty, schedules are on and no user is busy. A non-empty busy names one user with
    // an interactive backup.
    const auto pick = [&now](const QList<TarnixScheduleItem> &jobs, bool immediate = false, bool enabled = true,
                             const QString &busy = {}, const QDateTime &watchingSince = {},
                             const QSet<QString> &rerun = {}) -> std::optional<std::pair<Pick::Kind, qsizetype>> {
        Scan scan;
        scan.now = now;
        scan.watchingSince = watchingSince.isValid() ? watchingSince : now;  // the daemon started just now
        scan.rerun = rerun;
        scan.immediateRequested = immediate;
        scan.schedulesEnabled = enabled;
        if (!busy.isEmpty())
            scan.busyUsers = {busy};
        const auto found = pickNext(jobs, scan);
        if (!found)
            return std::nullopt;
        return std::pair{found->kind, found->index};
    };
    // Shorthand for the expected Run pick of the job at index i.
    const auto run = [](qsizetype i) { return std::pair{Pick::Run, i}; };

    // A one-off job 45 s ahead of now, and a daily job 30 s overdue that is still on time and
    // runs.
    const TarnixScheduleItem aheadOnce = item(Item::Immediate, now.addSecs(45));
    const TarnixScheduleItem dueDaily = item(Item::Daily, now.addSecs(-30));
    EXPECT_EQ(pick({aheadOnce, dueDaily}, true), run(0)) << "an immediate request takes the pending one-off job";
    EXPECT_EQ(pick({aheadOnce, dueDaily}), run(1)) << "without one, the one-off job waits for its time";
    EXPECT_EQ(pick({item(Item::Immediate, now.addSecs(-5), Item::Completed),
                    item(Item::Immediate, now.addSecs(-5), Item::InProgress)},
                   true),
              std::nullopt)
        << "run or running one-off jobs stay";
    EXPECT_EQ(pick({dueDaily}, false, false), std::nullopt) << "all schedules disabled";
    EXPECT_EQ(pick({dueDaily, item(Item::Immediate, now.addSecs(-5))}, false, false), run(1))
        << "a one-off request still runs";
    // 600 s late, with the daemon watching only since now, the job is reported as SkipMissed at
    // its index rather than run.
    EXPECT_EQ(pick({item(Item::Daily, now.addSecs(-600))}), std::pair(Pick::SkipMissed, qsizetype(0))) << "missed";
    EXPECT_EQ(pick({item(Item::Daily, now.addSecs(-600), Item::Completed, {}, true)}), run(0))
        << "missed, started late on request";
    // An in-progress daily job is passed over, and the next due job in archive order, at index 1,
    // is picked.
    EXPECT_EQ(pick({item(Item::Daily, now.addSecs(-30), Item::InProgress), dueDaily}), run(1));
    EXPECT_EQ(pick({dueDaily}, false, true, "ann"), std::nullopt) << "the user's interactive backup runs";
    EXPECT_EQ(pick({item(Item::Daily, now.addSecs(30))}), std::nullopt);
    EXPECT_EQ(pick({item(9, now.addSecs(-600)), dueDaily}), run(1)) << "a frequency it does not know never runs";

    // Late, but it came due while the daemon watched (another job ran): not missed.
    EXPECT_EQ(pick({item(Item::Daily, now.addSecs(-600))}, false, true, {}, now.addSecs(-601)), run(0));
    // What counts is how late the job was when watching began. Here it was due at now-600 and
    // watching began at now-479, so it was already 121 s late and is missed. With watching from
    // now-601 it was 1 s ahead and runs. At now-602 against now-600 it was only 2 s late and runs,
    // so the limit lies between 2 and 121 s.
    EXPECT_EQ(pick({item(Item::Daily, now.addSecs(-600))}, false, true, {}, now.addSecs(-479)),
              std::pair(Pick::SkipMissed, qsizetype(0)))
        << "further behind than the limit when the daemon began watching";
    // Due just before the daemon began watching, behind a job that took ten minutes: on time then, it waits its turn.
    EXPECT_EQ(pick({item(Item::Daily, now.addSecs(-602))}, false, true, {}, now.addSecs(-600)), run(0));
    // A job a killed daemon left running runs again, however late, whatever its status now.
    TarnixScheduleItem interrupted = item(Item::Daily, now.addSecs(-86000), Item::Canceled);
    // The rerun set is matched against schedule identifiers, so these names make the jobs at 75
    // and 76 match whatever their status or lateness.
    interrupted.setScheduleIdentifier("killed");
    TarnixScheduleItem interruptedOnce = item(Item::Immediate, now.addSecs(-86000), Item::Canceled);
    interruptedOnce.setScheduleIdentifier("killed once");
    EXPECT_EQ(pick({interrupted}, false, true, {}, {}, {"killed"}), run(0));
    EXPECT_EQ(pick({interruptedOnce}, false, true, {}, {}, {"killed once"}), run(0));
    // Without its identifier in rerun, the canceled one-off job is not picked.
    EXPECT_EQ(pick({interruptedOnce}), std::nullopt) << "an ended one-off job otherwise stays";
}

}  // namespace
