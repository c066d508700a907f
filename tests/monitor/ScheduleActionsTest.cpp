// What the schedule window does to the schedules, on the real store and files:
// checks come before any change, records are found by identity, and the state
// file asks the daemon for a run only when a record was stored.

#include "common/backupset/BackupSetFiles.h"
#include "common/login/StoredLoginDetails.h"
#include "common/schedules/ScheduleArchive.h"
#include "monitor/editor/ScheduleActionsController.h"
#include "monitor/editor/ScheduleEditorRules.h"
#include "monitor/editor/ScheduleMenuRules.h"
#include "monitor/editor/SchedulePanelRules.h"

#include "support/DaemonLock.h"
#include "support/SandboxFixture.h"
#include "support/SelectionCases.h"

#include "platform/PropertyList.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Saved = TarnixSchedulerController::Saved;

// Each test gets a fresh fixture: a scheduler controller and an actions controller whose files all
// lie under the sandbox root, backup-set lists for ann and bob, and a daemon lock held on the
// archive path.
class ScheduleActionsTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        mStore = std::make_unique<TarnixSchedulerController>(TarnixSchedulerController::Paths{
            root() + "/Schedules.archive", root() + "/SchedulerState", root() + "/MultipleMac.plist", "MyTarnix"});
        // The actions controller holds mStore by reference. mStore is declared before mActions, so
        // it is built first and destroyed after mActions, which keeps that reference valid for the
        // whole test.
        mActions = std::make_unique<ScheduleActionsController>(
            *mStore, ScheduleActionsController::Paths{root() + "/Preferences.plist"});
        // Both users get a set file that lists the sandbox tree, so runNow finds a readable,
        // non-empty selection unless a case replaces ann's file. A failed write stops SetUp before
        // any test body runs.
        for (const QString user : {"ann", "bob"})
            ASSERT_TRUE(BackupSetFiles::writeList(setFile(user), {root() + "/tree"}));
        // The lock is taken on the archive path and kept in mDaemon until the fixture is
        // destroyed. The assert stops the test if it cannot be taken.
        mDaemon = holdDaemonLock(mStore->paths().archive);
        ASSERT_TRUE(mDaemon);
    }

    // Every test reads and writes a user's selection through this one path, so the file a case
    // arranges is the same file the record's reference file names.
    static QString setFile(const QString &user) { return BackupSetFiles::setFilePath(user, true); }

    // The record's destination matches the "MyTarnix" name given in the controller's Paths, and
    // its reference file is the user's set file. The checks in runNow therefore read the file the
    // cases arrange.
    TarnixScheduleItem job(const QString &user, int frequency, int status = TarnixScheduleItem::NoStatus) const
    {
        TarnixScheduleItem record;
        record.setUsername(user);
        record.setTarnixUserName(user);
        record.setFrequency(frequency);
        record.setStatus(status);
        record.setDestination("MyTarnix");
        record.setProcessReferenceFile(setFile(user));
        return record;
    }
    // The daemon's hand: records written straight into the archive.
    void writeArchive(const QList<TarnixScheduleItem> &records) const
    {
        // The two empty parts leave only the records in the archive. mStore then initializes its
        // scheduler settings again, so the next action starts from what was just written.
        ASSERT_TRUE(ScheduleArchive::write(mStore->paths().archive, {records, {}, {}}));
        mStore->tarnixInitializeSchedulerSettings();
    }
    // Reads the archive file anew on each call, so the assertions see what an action stored on
    // disk and not the controller's own view.
    QList<TarnixScheduleItem> archived() const { return ScheduleArchive::read(mStore->paths().archive)->records; }

    std::unique_ptr<TarnixSchedulerController> mStore;
    std::unique_ptr<ScheduleActionsController> mActions;
    std::optional<SidecarLock> mDaemon;  // a daemon runs the jobs the tests write In progress
};

// Each case sets up one reason to refuse. A refused runNow must leave everything as it was:
// nothing stored, a message starting with the expected text, every record kept, and the state
// still "0".
TEST_F(ScheduleActionsTest, RunNowChecksBeforeItChangesAnything)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
    // The plist is cut off inside a string, so the file exists but cannot be parsed. This input
    // drives the damaged-set case.
    const QByteArray torn = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>/home";
    struct Case
    {
        const char *name;
        TarnixScheduleItem selected;
        QList<TarnixScheduleItem> others;
        std::optional<QByteArray> set;  // ann's set file as it is on disk; none: missing
        // Only a prefix is compared, because the damaged-set message goes on past its fixed start
        // with details of the failure.
        QString message;
    };
    // Each case differs in one way from a daily job of ann with a readable, non-empty set and no
    // other records: a job already running, another user's waiting one-off, a missing set, an
    // empty set, or a damaged set.
    const QList<Case> cases{
        {"running",
         job("ann", 2, TarnixScheduleItem::InProgress),
         {},
         {},
         ScheduleActionsController::kAlreadyImmediate},
        {"another user's one-off waits",
         job("ann", 2),
         {job("bob", 0)},
         {},
         ScheduleActionsController::kAlreadyImmediate},
        {"no backup set", job("ann", 2), {}, std::nullopt, ScheduleActionsController::kNoBackupSet},
        {"empty backup set",
         job("ann", 2),
         {},
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>",
         ScheduleActionsController::kNoBackupSet},
        {"damaged backup set", job("ann", 2), {}, torn, "The backup set cannot be read: "},
    };
    for (const Case &c : cases) {
        // ann's file is removed on every pass, so a case with no set really finds it missing and
        // does not see the previous case's file.
        QFile::remove(setFile("ann"));
        if (c.set)
            writeText(setFile("ann"), *c.set);
        // The selected record comes first and the others follow. The archive is rewritten on each
        // pass, so nothing carries over from one case to the next.
        writeArchive(QList<TarnixScheduleItem>{c.selected} + c.others);
        // The state is reset to "0" before each call, so the last check can catch any request to
        // run.
        ASSERT_TRUE(mStore->writeSchedulerState("0"));
        const auto answer = mActions->runNow(c.selected.identityKey(), now);
        EXPECT_FALSE(answer.stored) << c.name;
        EXPECT_TRUE(answer.message.startsWith(c.message)) << c.name << ": " << answer.message.toStdString();
        // For example, the case with bob's waiting job writes two records, and both must still be
        // there afterwards.
        EXPECT_EQ(archived().size(), c.others.size() + 1) << c.name << ": the user's jobs are all kept";
        EXPECT_EQ(mStore->schedulerState(), "0") << c.name << ": no run is asked for";
    }
}

// Run Now reads the job user's selection as every backup does: damage of either file is refused
// naming the file, an empty selection is no set, another user's Time Machine list is left out.
TEST_F(ScheduleActionsTest, RunNowReadsTheSelectionAsEveryBackupDoes)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
    const QString list = BackupSetFiles::timeMachineListPath("ann", true);
    // Each selection case brings its own arrangement of ann's set file and Time Machine list, the
    // paths it should yield, an optional refusal prefix, and the list it reports as left out.
    for (const SelectionCase &c : selectionCases(setFile("ann"), list, root() + "/tree", "/media/ann/TM")) {
        SCOPED_TRACE(c.name);
        // The files are arranged before the archive is written, so runNow reads this case's files.
        c.arrange(setFile("ann"), list);
        const TarnixScheduleItem daily = job("ann", 2);
        writeArchive({daily});
        ASSERT_TRUE(mStore->writeSchedulerState("0"));
        const auto answer = mActions->runNow(daily.identityKey(), now);
        // A run is stored exactly when the case yields at least one path. A refused or empty
        // selection stores nothing.
        EXPECT_EQ(answer.stored, !c.paths.isEmpty()) << answer.message.toStdString();
        // Whether it starts at once depends on a daemon, which this test does not run.
        const QString expected = !c.refusalStart.isEmpty() ? c.refusalStart
                                 : c.paths.isEmpty()       ? ScheduleActionsController::kNoBackupSet
                                                           : QStringLiteral("The immediate backup has been scheduled");
        // The expected prefix is chosen in order: a refusal first, then an empty selection, which
        // gives kNoBackupSet, and otherwise the scheduled notice.
        EXPECT_TRUE(answer.message.startsWith(expected)) << answer.message.toStdString();
        const QString toldLeftOut = "The Time Machine list is not backed up: " + c.leftOut;
        // The left-out notice must appear when the case names a left-out list, and must not appear
        // when it names none.
        EXPECT_EQ(answer.message.contains(toldLeftOut), !c.leftOut.isEmpty()) << answer.message.toStdString();
        // A stored run appends one one-off beside the daily job, giving 2 records; a refused run
        // leaves only the daily job.
        EXPECT_EQ(archived().size(), c.paths.isEmpty() ? 1 : 2);
    }
}

// The same action runs against three state files: "0", "3" and none at all. Each pass must store a
// new one-off and may change the state only from "0".
TEST_F(ScheduleActionsTest, RunNowAddsAOneOffBesideTheJobsAndAsksForItOnlyFromIdle)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));  // a Monday
    const TarnixScheduleItem daily = job("ann", TarnixScheduleItem::Daily);
    // bob's immediate job has already completed, and it stays in the archive to show that an ended
    // one-off does not block a new request.
    TarnixScheduleItem ended = job("bob", TarnixScheduleItem::Immediate, TarnixScheduleItem::Completed);
    for (const std::optional<QString> &state :
         {std::optional<QString>("0"), std::optional<QString>("3"), std::optional<QString>()}) {
        writeArchive({daily, ended});  // an ended one-off job does not block a new one
        // The state file is removed before each pass, so the pass with no file really has none and
        // does not inherit the previous pass's file.
        QFile::remove(mStore->paths().schedulerState);
        if (state) {
            ASSERT_TRUE(mStore->writeSchedulerState(*state));
        }
        const auto answer = mActions->runNow(daily.identityKey(), now);
        ASSERT_TRUE(answer.stored) << answer.message.toStdString();
        const QList<TarnixScheduleItem> records = archived();
        // The new one-off is appended, so the order is ann's daily at 0, bob's ended job at 1, and
        // the new request at 2.
        ASSERT_EQ(records.size(), 3);
        EXPECT_EQ(records[0].identityKey(), daily.identityKey());
        const TarnixScheduleItem &once = records[2];
        EXPECT_EQ(once.frequency(), TarnixScheduleItem::Immediate);
        EXPECT_EQ(once.scheduleTime(), now) << "due at once: the daemon's next scan starts it, as the notice says";
        // The one-off records the weekday of now. A Monday gives index 1, so Sunday is index 0.
        EXPECT_EQ(TarnixScheduleItem::dayIndexes(once.selectedDaysForSchedule()), QList<int>{1});
        // The request gets its own identity, which makes it a separate record and not a changed
        // copy of the daily job.
        EXPECT_NE(once.identityKey(), daily.identityKey());
        // "2" only over "0"; a stop request stays, a missing file stays missing.
        EXPECT_EQ(mStore->schedulerState(), state == QString("0") ? std::optional<QString>("2") : state);
    }
}

// Three phases on one fixture: a normal edit, an edit held back while a job runs, and an edit of a
// record that has gone.
TEST_F(ScheduleActionsTest, EditOfARecordIsRefusedWhileAJobRunsAndReplacesByIdentity)
{
    const TarnixScheduleItem first = job("ann", TarnixScheduleItem::Daily);
    const TarnixScheduleItem second = job("ann", TarnixScheduleItem::Hourly);
    writeArchive({first, second});
    // The edited copy keeps second's identity, and the unchanged second is passed alongside it so
    // saveEdit can find the stored record.
    TarnixScheduleItem edited = second;
    edited.setFrequency(TarnixScheduleItem::Monthly);
    ASSERT_TRUE(mActions->saveEdit(second, edited, false).saved());
    // Both records belong to ann, so a change at index 1 and none at index 0 shows the lookup is
    // by identity and not by user.
    EXPECT_EQ(archived()[0].frequency(), TarnixScheduleItem::Daily)
        << "the first of the user's jobs is not the one edited";
    EXPECT_EQ(archived()[1].frequency(), TarnixScheduleItem::Monthly);

    // bob's job in progress is enough to hold back ann's edit. The result is HeldBack, and index 1
    // keeps the Hourly frequency just rewritten.
    writeArchive({first, second, job("bob", TarnixScheduleItem::Immediate, TarnixScheduleItem::InProgress)});
    const auto refused = mActions->saveEdit(second, edited, false);
    EXPECT_EQ(refused.result, Saved::HeldBack);
    EXPECT_EQ(archived()[1].frequency(), TarnixScheduleItem::Hourly);

    writeArchive({first});
    // second no longer exists, so saveEdit fails and does not add it back. The archive still holds
    // one record.
    EXPECT_EQ(mActions->saveEdit(second, edited, false).result, Saved::Failed) << "a job deleted meanwhile";
    EXPECT_EQ(archived().size(), 1);
}

// ann has a one-off and a SelectedDays job, and bob has a daily job. Saving the one-off as Daily
// keeps its identity and removes ann's other repeating job, while bob's job stays.
TEST_F(ScheduleActionsTest, OneOffTurnedRepeatingReplacesTheUsersRepeatingJobs)
{
    const TarnixScheduleItem once = job("ann", TarnixScheduleItem::Immediate);
    const TarnixScheduleItem weekly = job("ann", TarnixScheduleItem::SelectedDays);
    const TarnixScheduleItem bobs = job("bob", TarnixScheduleItem::Daily);
    writeArchive({once, weekly, bobs});
    TarnixScheduleItem daily = once;
    daily.setFrequency(TarnixScheduleItem::Daily);
    // In this test the last argument is true; in the edit test above it is false, and no other job
    // of the user is removed there.
    ASSERT_TRUE(mActions->saveEdit(once, daily, true).saved());
    const QList<TarnixScheduleItem> records = archived();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].identityKey(), once.identityKey());
    EXPECT_EQ(records[0].frequency(), TarnixScheduleItem::Daily);
    EXPECT_EQ(records[1].identityKey(), bobs.identityKey());
}

// The edit sheet's Update of a timed job to the immediate row is a new request: merged with a one-off job of
// the user that waits or has ended (the first stays), it waits to run at the new time, whatever the timed
// job's own last run was.
TEST_F(ScheduleActionsTest, AnImmediateJobSavedInTheSheetWaitsToRunBesideAnyEndedRun)
{
    using Item = TarnixScheduleItem;
    struct Case
    {
        const char *name;
        std::optional<int> earlier;  // the status of a one-off job of the user before the timed job
        int timedStatus;             // the timed job's last end
    };
    // When there is no earlier one-off, the timed job itself is the record that survives. The
    // "failed" case marks both records Canceled with lastRunFailed set.
    const Case cases[] = {
        {"none", std::nullopt, Item::NoStatus},
        {"none, the timed job ran", std::nullopt, Item::Completed},
        {"pending + new", Item::NoStatus, Item::NoStatus},
        {"completed + new", Item::Completed, Item::NoStatus},
        {"failed + new", Item::Canceled, Item::Canceled},
        {"completed + new, the timed job ran", Item::Completed, Item::Completed},
    };
    for (const Case &c : cases) {
        QList<Item> records;
        if (c.earlier) {
            Item earlier = job("ann", Item::Immediate, *c.earlier);
            // The earlier one-off was due an hour before the test's now, so it has waited or ended
            // in the past. lastRunFailed is set only for the Canceled status.
            earlier.setScheduleTime(QDateTime::currentDateTime().addSecs(-3600));
            earlier.setLastRunFailed(*c.earlier == Item::Canceled);
            records << earlier;
        }
        Item timed = job("ann", Item::Daily, c.timedStatus);
        timed.setLastRunFailed(c.timedStatus == Item::Canceled);
        // bob's job is appended last, so records.last() is bob's. records.first() is the earlier
        // one-off when there is one, and the timed job otherwise.
        records << timed << job("bob", Item::Daily);
        writeArchive(records);

        Item edited = timed;
        // The sheet is driven as a user would drive it: open on the timed job, click the immediate
        // row, then apply. applyChoice gets day-of-month 0 and the same now for the picked time
        // and the current time.
        ScheduleEditorState sheet = ScheduleEditorRules::open(edited);
        const QDateTime now = QDateTime::currentDateTime();
        ScheduleEditorRules::rowClicked(sheet, ScheduleEditorState::ImmediateRow, edited, now);
        ASSERT_TRUE(ScheduleEditorRules::applyChoice(sheet, edited, now, 0, now));
        ASSERT_TRUE(mActions->saveEdit(timed, edited, false).saved()) << c.name;

        const QList<Item> saved = archived();
        // ann's one-off and timed job merge into one record, and bob's job takes index 0, so the
        // merged record is written after it.
        ASSERT_EQ(saved.size(), 2) << c.name;
        EXPECT_EQ(saved[0].identityKey(), records.last().identityKey()) << c.name << ": bob's job stays";
        const Item &kept = saved[1];
        // With an earlier one-off, its identity survives and the timed job's identity is gone.
        // Without one, the timed job's identity is kept.
        EXPECT_EQ(kept.identityKey(), records.first().identityKey()) << c.name << ": the first is kept";
        EXPECT_EQ(kept.frequency(), Item::Immediate) << c.name;
        // currentDateTime carries milliseconds, so only whole seconds are compared.
        EXPECT_EQ(kept.scheduleTime().toSecsSinceEpoch(), edited.scheduleTime().toSecsSinceEpoch()) << c.name;
        // Even the "completed" and "failed" earlier runs come back with NoStatus and lastRunFailed
        // cleared, so the merged request will run.
        EXPECT_EQ(kept.status(), Item::NoStatus) << c.name << ": the new request must run";
        EXPECT_FALSE(kept.lastRunFailed()) << c.name;
    }
}

// Two finished one-off runs (the tray's Backup now, twice) and a timed job of ann, and a job of bob: a
// click on a day or a new time changes the selected record only. Days chosen on a run one-off make one
// new timed job beside it; the one-off stays as it ran.
TEST_F(ScheduleActionsTest, ThePanelChangesTheSelectedRecordOnlyAndNeverTurnsARunOneOffIntoATimedJob)
{
    // Builds a one-off that ran on the Sunday before now, with day index "0". Its identifier is
    // ensured before writing because later steps find records by identityKey.
    auto ran = [&](int status) {
        TarnixScheduleItem once = job("ann", TarnixScheduleItem::Immediate, status);
        once.setScheduleTime(QDateTime(QDate(2026, 3, 1), QTime(9, 40, 8)));
        once.setSelectedDaysForSchedule({"0"});
        once.ensureIdentifier();
        return once;
    };
    const TarnixScheduleItem first = ran(TarnixScheduleItem::Completed);
    const TarnixScheduleItem second = ran(TarnixScheduleItem::Canceled);
    TarnixScheduleItem daily = job("ann", TarnixScheduleItem::Daily);
    daily.setScheduleTime(QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
    daily.ensureIdentifier();
    const TarnixScheduleItem bobs = job("bob", TarnixScheduleItem::Daily);
    // The archive order is first, second, daily, bobs at indexes 0 to 3. The assertions below rely
    // on these indexes.
    writeArchive({first, second, daily, bobs});
    // The snapshot is read back from disk so that untouched records can be compared field for
    // field in their archived form.
    const QList<TarnixScheduleItem> before = archived();
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 45));  // a Monday

    // The daily job's panel gets Monday only at 09:50. Now is Monday 09:45, so the next matching
    // run is today at 09:50.
    SchedulePanel monday = SchedulePanelRules::panelFor(daily);
    monday.kindChosen = true;
    monday.days = DayRowState();
    monday.days.setSelectedDays({1});
    monday.time = QTime(9, 50);
    ASSERT_TRUE(mActions->savePanel("ann", daily.identityKey(), monday, now).saved());
    QList<TarnixScheduleItem> records = archived();
    // The count is still 4: the daily job at index 2 changed in place into a SelectedDays job.
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[2].frequency(), TarnixScheduleItem::SelectedDays);
    EXPECT_EQ(records[2].scheduleTime(), QDateTime(now.date(), QTime(9, 50)));
    for (const int i : {0, 1, 3})
        EXPECT_TRUE(records[i].toArchivedObject() == before[i].toArchivedObject()) << "record " << i << " changed";

    // The panel comes from the completed one-off, with the daily box and Monday on. The one-off
    // must stay as it ran, and a new timed job is appended at index 4.
    SchedulePanel fromRun = SchedulePanelRules::panelFor(first);
    fromRun.kindChosen = true;
    fromRun.dailyOn = true;
    fromRun.days.setSelectedDays({1});
    fromRun.time = QTime(9, 50);
    QString made;
    // The new job's identity key is returned through made, and it matches the appended record.
    ASSERT_TRUE(mActions->savePanel("ann", first.identityKey(), fromRun, now, &made).saved());
    records = archived();
    ASSERT_EQ(records.size(), 5) << "a new timed job beside the run one-off";
    EXPECT_EQ(made, records[4].identityKey()) << "named for the panel to show it";
    EXPECT_EQ(records[0].frequency(), TarnixScheduleItem::Immediate);
    EXPECT_EQ(records[0].status(), TarnixScheduleItem::Completed);
    EXPECT_EQ(records[0].scheduleTime(), first.scheduleTime());
    // The canceled one-off at index 1 is untouched by an action on the completed one.
    EXPECT_TRUE(records[1].toArchivedObject() == before[1].toArchivedObject());
    EXPECT_EQ(records[4].frequency(), TarnixScheduleItem::SelectedDays);
    EXPECT_EQ(records[4].status(), TarnixScheduleItem::NoStatus);

    // A time typed with a run one-off selected changes nothing of it, and the user is told so.
    SchedulePanel typed = SchedulePanelRules::panelFor(second);
    typed.time = QTime(10, 5);
    // A time change alone on the canceled one-off is refused with kFinishedOneOffKeepsItsTime. Its
    // time stays, and no record is added.
    EXPECT_EQ(mActions->savePanel("ann", second.identityKey(), typed, now).message,
              ScheduleActionsController::kFinishedOneOffKeepsItsTime);
    EXPECT_EQ(archived()[1].scheduleTime(), second.scheduleTime());
    EXPECT_EQ(archived().size(), 5);
    // An empty identity key with a panel that makes nothing gives kNoJobSelected.
    EXPECT_EQ(mActions->savePanel("ann", QString(), typed, now).message, ScheduleActionsController::kNoJobSelected);
}

// ann has no job, so the immediate box creates a one-off from the stored login. It takes the
// server name from the login and turns on desktop notification and SSL.
TEST_F(ScheduleActionsTest, PanelCreatesAOneOffFromTheLoginWhenTheUserHasNoJob)
{
    ASSERT_TRUE(StoredLoginDetails::writeLastUserDetails(
        QVariantMap{{"Username", "ann"}, {"TarnixUsername", "ann"}, {"serverName", "srv"}}));
    SchedulePanel panel;
    panel.immediateOn = true;
    panel.time = QTime(10, 0);
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0));
    // loginUsername reads the details just written, so the user passed here is ann.
    ASSERT_TRUE(mActions->savePanel(mActions->loginUsername(), QString(), panel, now).saved());
    const QList<TarnixScheduleItem> records = archived();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].frequency(), TarnixScheduleItem::Immediate);
    EXPECT_TRUE(records[0].displayDesktopNotification());
    EXPECT_TRUE(records[0].isUseSSL());
    EXPECT_EQ(records[0].serverName(), "srv");
    EXPECT_EQ(records[0].scheduleTime(), now.addSecs(30)) << "as the edit sheet's one-off job";

    // Without a box on, nothing is made.
    ASSERT_TRUE(mActions->removeJobsOfUser("ann").saved());
    ASSERT_TRUE(mActions->savePanel("ann", QString(), SchedulePanel{}, now).saved());
    EXPECT_TRUE(archived().isEmpty());
}

// Cutoff settings are kept per user under that user's key in the preferences file, while desktop
// notification is one top-level value.
TEST_F(ScheduleActionsTest, CutoffIsKeptUnderTheUsersTarnixName)
{
    const SchedulerPreferences preferences = mActions->preferences();
    const QDateTime cutoff(QDate(2026, 3, 2), QTime(22, 15));
    // bob leaves the last two settings empty, yet reads desktop notification as true, because
    // ann's value is the shared one.
    ASSERT_TRUE(preferences.apply("ann", {true, cutoff, true, false}));
    ASSERT_TRUE(preferences.apply("bob", {false, cutoff, {}, {}}));
    const QVariantMap file = PropertyList::readDictionary(root() + "/Preferences.plist");
    EXPECT_TRUE(file.value("ann").toMap().value("EnableCutoffTimeKey").toBool());
    // This value is read at the file's top level, not under a user's dictionary.
    EXPECT_TRUE(file.value("DesktopNotificationKey ").toBool());
    const SchedulerPreferences::Settings ann = preferences.read("ann").value();
    EXPECT_TRUE(ann.cutoffOn);
    EXPECT_EQ(ann.cutoff, cutoff);
    EXPECT_FALSE(preferences.read("bob")->cutoffOn);
    EXPECT_TRUE(preferences.read("bob")->desktopNotification) << "one value for every user";
}

// The second flag means a job is selected and the third that it runs. With no selection nothing is
// enabled, a selected idle job enables all but Stop, and a running job enables all.
TEST(ScheduleMenuRulesTest, CommandsFollowTheSelection)
{
    using Command = ScheduleMenuRules::Command;
    for (Command command : {Command::Edit, Command::Immediate, Command::Refresh, Command::Stop, Command::Delete}) {
        EXPECT_FALSE(ScheduleMenuRules::isEnabled(command, false, false));
        EXPECT_EQ(ScheduleMenuRules::isEnabled(command, true, false), command != Command::Stop)
            << "a job that does not run, also one left In progress by a daemon that is gone";
        EXPECT_TRUE(ScheduleMenuRules::isEnabled(command, true, true));
    }
}

}  // namespace
