// The schedule store against the archive the daemon shares: the save rule, the
// lock-protected re-read, deletes by identity, destinations and the state file.

#include "common/schedules/ScheduleArchive.h"
#include "common/texts/QLLocalizedString.h"
#include "monitor/schedules/TarnixSchedulerController.h"

#include "support/DaemonLock.h"
#include "support/SandboxFixture.h"

#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Saved = TarnixSchedulerController::Saved;

// Tests the schedule store (TarnixSchedulerController) against the archive it shares with the
// daemon. Each test writes a sandbox archive through ScheduleArchive::write and sometimes holds
// the daemon's sidecar lock with holdDaemonLock. It then drives the store and checks the file
// afterwards, either as raw bytes or as the users() summary "name:destination:status". The cases
// cover saves held back while a locked job runs, changes applied to the file as reread rather than
// to the stale list, refusal of bad records and damaged archives, state-file resets on delete,
// destinations taken from the multiple-computer plist, update by identity, merging of one-off jobs
// and stop requests.
TarnixScheduleItem job(const QString &user, int status = 0, const QString &destination = "MyTarnix")
{
    TarnixScheduleItem record;
    record.setUsername(user);
    record.setTarnixUserName(user);
    record.setStatus(status);
    record.setDestination(destination);
    return record;
}

// Gives 0 when stat fails, so a missing file reads as inode 0; the destinations test compares
// inodes to tell whether a save replaced the file.
ino_t inodeOf(const QString &path)
{
    struct stat info
    {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class SchedulerStoreTest : public SandboxFixture
{
protected:
    // All three files sit under root()/user in the sandbox; the fourth value is the default
    // destination label that job() also uses, and the destinations test shows records falling back
    // to it.
    TarnixSchedulerController::Paths paths() const
    {
        return {root() + "/user/Schedules.archive", root() + "/user/SchedulerState", root() + "/user/MultipleMac.plist",
                "MyTarnix"};
    }

    // Another writer (the daemon) replaces the archive.
    void writeArchive(const QList<TarnixScheduleItem> &records) const
    {
        ASSERT_TRUE(ScheduleArchive::write(paths().archive, {records, {}, {}}));
    }
    QList<TarnixScheduleItem> archived() const
    {
        // An archive that cannot be read gives no contents, and the helper then returns an empty
        // list.
        const auto contents = ScheduleArchive::read(paths().archive);
        return contents ? contents->records : QList<TarnixScheduleItem>();
    }
    QStringList users(const QList<TarnixScheduleItem> &records) const
    {
        // Status is printed as its number: the expectations below show InProgress as 1 and
        // Completed as 3, e.g. "ann:MyTarnix:1".
        QStringList names;
        for (const auto &r : records)
            names << r.username() + ":" + r.destination() + ":" + QString::number(r.status());
        return names;
    }
};

TEST_F(SchedulerStoreTest, EveryChangeIsHeldBackAndReportedWhileAJobRuns)
{
    writeArchive({job("ann", TarnixScheduleItem::InProgress), job("bob")});
    const QByteArray before = readText(paths().archive);
    std::optional<SidecarLock> daemon = holdDaemonLock(paths().archive);
    ASSERT_TRUE(daemon);
    // The store is built while the lock is already held, so its first read sees ann's job as
    // running.
    TarnixSchedulerController store(paths());
    const auto outcome = store.tarnixaddSchedulerDetails(job("carl"));
    EXPECT_EQ(outcome.result, Saved::HeldBack);
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_EQ(store.tarnixDeleteSchedulerDeatils({store.configuredSchedules()[1].identityKey()}).result,
              Saved::HeldBack);
    // Equal bytes prove that neither the held-back add nor the held-back delete touched the file.
    EXPECT_EQ(readText(paths().archive), before);
    EXPECT_TRUE(store.isScheduleBackupInProgress());
    EXPECT_EQ(store.statusString(store.configuredSchedules()[0]), "In progress");
    // While the daemon's lock is held there is no daemon-stopped advice to add.
    EXPECT_FALSE(store.daemonStoppedText());

    // The daemon is gone: its job runs no more. It is told as interrupted and holds nothing back; its
    // record stays In progress for the daemon, which runs it again when it starts.
    daemon.reset();
    // Once the lock is released, ann's record still reads 1 in the file (see the expectation after
    // the save below), but it is reported as Interrupted rather than running.
    EXPECT_FALSE(store.isScheduleBackupInProgress());
    EXPECT_FALSE(store.isRunning(store.configuredSchedules()[0]));
    EXPECT_EQ(store.statusString(store.configuredSchedules()[0]), "Interrupted");
    EXPECT_EQ(store.daemonStoppedText(), QLLocalizedString(TarnixSchedulerController::kDaemonStoppedKey));
    // In a sandbox of scripts/run, the advice names the sandbox's own start, not a daemon of the real home.
    qputenv("TX_RUN_SANDBOX", "/where/the/sandbox/is");
    const QString inSandbox = store.daemonStoppedText().value_or(QString());
    qunsetenv("TX_RUN_SANDBOX");
    EXPECT_TRUE(inSandbox.contains("\"scripts/run /where/the/sandbox/is\"")) << inSandbox.toStdString();
    ASSERT_TRUE(store.tarnixaddSchedulerDetails(job("carl")).saved());
    EXPECT_EQ(users(archived()), (QStringList{"ann:MyTarnix:1", "bob:MyTarnix:0", "carl:MyTarnix:0"}));
    // Deleting ann's in-progress record succeeds here only because no lock is held any more.
    ASSERT_TRUE(store.deleteSchedules({store.configuredSchedules()[0].identityKey()}).saved());
    EXPECT_FALSE(store.requestStopOfRunningJob()) << "no stop for a job nothing runs";
}

TEST_F(SchedulerStoreTest, AChangeIsMadeOnTheFileAsTheDaemonLeftIt)
{
    writeArchive({job("ann"), job("bob")});
    TarnixSchedulerController store(paths());
    // Meanwhile the daemon ran ann's job and put a job of its own reading in front.
    QList<TarnixScheduleItem> daemonView = store.configuredSchedules();
    daemonView[0].setStatus(TarnixScheduleItem::Completed);
    daemonView.prepend(job("dora"));
    writeArchive(daemonView);

    // Delete names bob's record: row 1 of the list the user saw now holds ann's.
    ASSERT_TRUE(store.tarnixDeleteSchedulerDeatils({store.configuredSchedules()[1].identityKey()}).saved());
    EXPECT_EQ(users(archived()), (QStringList{"dora:MyTarnix:0", "ann:MyTarnix:3"}));
    ASSERT_TRUE(store.tarnixaddSchedulerDetails(job("carl")).saved());
    EXPECT_EQ(users(archived()), (QStringList{"dora:MyTarnix:0", "ann:MyTarnix:3", "carl:MyTarnix:0"}));
    // After a save, the store's working list matches the file it wrote.
    EXPECT_EQ(users(store.configuredSchedules()), users(archived()));

    // A plain save of the working list keeps the daemon's status.
    writeArchive([&] {
        auto r = archived();
        r[2].setStatus(TarnixScheduleItem::Completed);
        return r;
    }());
    ASSERT_TRUE(store.saveSchedulerDetails().saved());
    EXPECT_EQ(archived()[2].status(), TarnixScheduleItem::Completed);
}

TEST_F(SchedulerStoreTest, ARecordThatFailsItsChecksIsNotStored)
{
    writeArchive({job("ann")});
    const QByteArray before = readText(paths().archive);
    TarnixSchedulerController store(paths());
    TarnixScheduleItem bad = job("bob");
    // 42 is no known frequency: both add and update refuse the record, and the bytes stay the
    // same.
    bad.setFrequency(42);
    const auto outcome = store.tarnixaddSchedulerDetails(bad);
    EXPECT_EQ(outcome.result, Saved::Failed);
    EXPECT_EQ(outcome.message, "The job's frequency 42 is unknown.");
    EXPECT_EQ(store.tarnixUpdateSchedule(store.configuredSchedules()[0], bad).result, Saved::Failed);
    EXPECT_EQ(readText(paths().archive), before);
}

TEST_F(SchedulerStoreTest, DamagedArchiveIsNeitherReadNorOverwritten)
{
    // A cut plist: the store shows an empty list but records the error, and the add fails with the
    // path in its message and no write.
    writeText(paths().archive, "<plist><dict><key>$top</key>");
    TarnixSchedulerController store(paths());
    EXPECT_TRUE(store.configuredSchedules().isEmpty());
    EXPECT_FALSE(store.archiveError().isEmpty());
    const auto outcome = store.tarnixaddSchedulerDetails(job("ann"));
    EXPECT_EQ(outcome.result, Saved::Failed);
    EXPECT_TRUE(outcome.message.contains(paths().archive)) << outcome.message.toStdString();
    EXPECT_EQ(readText(paths().archive), "<plist><dict><key>$top</key>");
}

TEST_F(SchedulerStoreTest, MissingArchiveIsAnEmptyListAndTheFirstSaveCreatesIt)
{
    // A missing file is not an error; the first add creates it.
    TarnixSchedulerController store(paths());
    EXPECT_TRUE(store.archiveError().isEmpty());
    ASSERT_TRUE(store.tarnixaddSchedulerDetails(job("ann")).saved());
    EXPECT_EQ(users(archived()), QStringList{"ann:MyTarnix:0"});
}

TEST_F(SchedulerStoreTest, DeleteResetsTheStateFileUnlessItReadsIdle)
{
    struct Case
    {
        std::optional<QString> state;
        QString after;
    };
    // A state of "2" and a missing state file both become "0"; "0" stays "0".
    for (const Case &c : {Case{"2", "0"}, Case{std::nullopt, "0"}, Case{"0", "0"}}) {
        writeArchive({job("ann"), job("bob")});
        QFile::remove(paths().schedulerState);
        if (c.state)
            writeText(paths().schedulerState, c.state->toUtf8());
        TarnixSchedulerController store(paths());
        ASSERT_TRUE(store.deleteSchedules({store.configuredSchedules()[0].identityKey()}).saved());
        EXPECT_EQ(store.schedulerState(), c.after);
        EXPECT_EQ(users(archived()), QStringList{"bob:MyTarnix:0"});
    }
    // A running job is not deleted, and a pending stop request stays.
    writeArchive({job("ann", TarnixScheduleItem::InProgress)});
    // "3" stands for a pending stop request (see the stop test), and the refused delete must leave
    // it in place.
    writeText(paths().schedulerState, "3");
    const auto daemon = holdDaemonLock(paths().archive);
    TarnixSchedulerController store(paths());
    const auto outcome = store.deleteSchedules({store.configuredSchedules()[0].identityKey()});
    EXPECT_EQ(outcome.message, "You cannot delete a scheduled job which is in progress.");
    EXPECT_EQ(store.schedulerState(), "3");
}

TEST_F(SchedulerStoreTest, DestinationsFollowTheMultipleComputerState)
{
    writeArchive({job("ann", 0, "Old"), job("bob", 0, "Old"), job("carl", 0, "MyTarnix")});
    TarnixSchedulerController store(paths());
    store.ReloadSchedules();
    // With no plist, each "Old" destination is rewritten to the default label.
    EXPECT_EQ(users(archived()), (QStringList{"ann:MyTarnix:0", "bob:MyTarnix:0", "carl:MyTarnix:0"}))
        << "without the state plist every job gets the default label";

    // ann is enabled with folder Studio and gets Studio; bob is enabled with an empty folder name
    // and falls back to MyTarnix.
    ASSERT_TRUE(PropertyList::write(
        paths().multipleComputers,
        QVariantMap{{"ann", QVariantMap{{"EnableMultipleMacBackupKey", "1"}, {"MultipleMacFolderName", "Studio"}}},
                    {"bob", QVariantMap{{"EnableMultipleMacBackupKey", "1"}, {"MultipleMacFolderName", ""}}}}));
    store.ReloadSchedules();
    EXPECT_EQ(users(archived()), (QStringList{"ann:Studio:0", "bob:MyTarnix:0", "carl:MyTarnix:0"}));

    // Nothing to change: nothing is written.
    const ino_t written = inodeOf(paths().archive);
    // Destinations are already right, so the unchanged inode proves nothing was written.
    store.ReloadSchedules();
    EXPECT_EQ(inodeOf(paths().archive), written) << "an atomic replace would give the file a new inode";

    // A running job keeps its destination and holds every save back.
    writeArchive({job("ann", TarnixScheduleItem::InProgress, "Old"), job("bob", 0, "Old")});
    const auto daemon = holdDaemonLock(paths().archive);
    // With the lock held, bob keeps "Old" too: the whole rewrite is held back, not only the
    // running record.
    store.ReloadSchedules();
    EXPECT_EQ(users(archived()), (QStringList{"ann:Old:1", "bob:Old:0"}));
}

TEST_F(SchedulerStoreTest, UpdateReplacesTheRecordTheCopyStoodFor)
{
    writeArchive({job("ann"), job("bob")});
    TarnixSchedulerController store(paths());
    // A copy of bob's record: the update must still find the stored record it stood for.
    const TarnixScheduleItem edited = store.configuredSchedules()[1].copy();
    TarnixScheduleItem replacement = job("bob", 0, "Studio");
    ASSERT_TRUE(store.tarnixUpdateSchedule(edited, replacement).saved());
    EXPECT_EQ(users(archived()), (QStringList{"ann:MyTarnix:0", "bob:Studio:0"}));

    // The daemon completed bob's job meanwhile: the status no longer matches, nothing is replaced, the file is saved.
    writeArchive({job("ann"), job("bob", TarnixScheduleItem::Completed)});
    // The copy's status 0 no longer matches bob's Completed record, so nothing is replaced, yet
    // the save still reports success and bob stays MyTarnix:3.
    ASSERT_TRUE(store.tarnixUpdateSchedule(edited, job("bob", 0, "Elsewhere")).saved());
    EXPECT_EQ(users(archived()), (QStringList{"ann:MyTarnix:0", "bob:MyTarnix:3"}));
}

TEST_F(SchedulerStoreTest, OneOffJobsOfAUserAreMergedInTheFile)
{
    // ann has two Immediate jobs at 10:00 and 10:05 and bob has one; after the merge, ann's
    // surviving record is the first one, placed after bob's and carrying the 10:05 time.
    TarnixScheduleItem first = job("ann"), second = job("ann"), other = job("bob");
    for (TarnixScheduleItem *r : {&first, &second, &other})
        r->setFrequency(TarnixScheduleItem::Immediate);
    first.setScheduleTime(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    second.setScheduleTime(QDateTime(QDate(2026, 1, 5), QTime(10, 5)));
    writeArchive({first, other, second});
    TarnixSchedulerController store(paths());
    ASSERT_TRUE(store.checkExistanceOfOnceForSameUser(second).saved());
    const QList<TarnixScheduleItem> merged = archived();
    ASSERT_EQ(merged.size(), 2);
    EXPECT_TRUE(merged[0].isSameRecord(other));
    EXPECT_TRUE(merged[1].isSameRecord(first));
    EXPECT_EQ(merged[1].scheduleTime(), second.scheduleTime());
}

TEST_F(SchedulerStoreTest, StopIsRequestedOnlyWhileAJobRuns)
{
    writeArchive({job("ann")});
    TarnixSchedulerController store(paths());
    // Nothing runs, so no stop is asked for and no state file is created.
    EXPECT_FALSE(store.requestStopOfRunningJob());
    EXPECT_FALSE(store.schedulerState());
    writeArchive({job("ann", TarnixScheduleItem::InProgress)});
    const auto daemon = holdDaemonLock(paths().archive);
    // With an in-progress record and the daemon's lock held, the stop request writes "3".
    EXPECT_TRUE(store.requestStopOfRunningJob());
    EXPECT_EQ(store.schedulerState(), "3");
}

}  // namespace
