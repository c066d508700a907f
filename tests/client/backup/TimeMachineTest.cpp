/*
 * Tests how FileSystemController keeps the reference list of Backups.backupdb database folders in
 * step with checkbox changes and with incoming notifications. SetUp adds one database on the
 * start-up disk and one on a mounted drive, beside an ordinary folder. It records the name of
 * every notification that DistributedNotificationCenter delivers, waits for the first listing and
 * lists the drive so its children have nodes. changesPosted counts the notifications the
 * controller posts after the list changes.
 */
#include "LocalTreeFixture.h"

#include "common/backupset/TimeMachineReferenceList.h"
#include "platform/DistributedNotificationCenter.h"

#include <QTest>

class TimeMachineTest : public LocalTreeFixture
{
protected:
    void SetUp() override
    {
        LocalTreeFixture::SetUp();
        QDir().mkpath(startup() + "/Backups.backupdb");
        QDir().mkpath(volumes() + "/Drive/Backups.backupdb");
        QDir().mkpath(volumes() + "/Drive/Other");
        // The lambda is tied to mCenter as its context, so the connection ends with the center.
        QObject::connect(&mCenter, &DistributedNotificationCenter::notificationReceived, &mCenter,
                         [this](const QString &name) { mPosted.append(name); });
        ASSERT_TRUE(settle());
        // Without listing the drive, node() would find no node for the drive's database folder.
        open(volumes() + "/Drive");
    }

    QStringList list() { return TimeMachineReferenceList(listPath()).paths().value_or(QStringList()); }
    QString listPath() { return BackupSetFiles(QStringLiteral("me"), true).timeMachineListPath(); }
    int changesPosted() { return mPosted.count(QStringLiteral("TarnixPortableMonitorTimeMachineFileBackup")); }

    DistributedNotificationCenter mCenter;
    QStringList mPosted;
};

TEST_F(TimeMachineTest, CheckingADatabaseFolderListsItsStoredPathAndUncheckingRemovesExactlyThatOne)
{
    const QString startupDatabase = tree("/Backups.backupdb");
    const QString driveDatabase = volumes() + "/Drive/Backups.backupdb";
    controller().toggleCheckBoxState(node(startupDatabase));
    controller().toggleCheckBoxState(node(driveDatabase));
    // The start-up disk's database is stored by its path on that disk, "/Backups.backupdb", while
    // the drive's database is stored by its full volume path.
    EXPECT_EQ(list(), QStringList({"/Backups.backupdb", driveDatabase}));
    // One change is posted per check, so two checks give two postings.
    ASSERT_TRUE(waitFor([&] { return changesPosted() == 2; }));

    // The drive's database path ends like the start-up disk's entry: only its own entry goes.
    controller().toggleCheckBoxState(node(driveDatabase));
    EXPECT_EQ(list(), QStringList{"/Backups.backupdb"});
    // handleTimeMachinePath removes the entry that matches this stored path exactly, leaving the
    // list empty.
    controller().handleTimeMachinePath(QStringLiteral("/Backups.backupdb"));
    EXPECT_EQ(list(), QStringList());
    ASSERT_TRUE(waitFor([&] { return changesPosted() == 4; }));

    controller().toggleCheckBoxState(node(tree("/opt")));  // not a database: the list is left alone
    EXPECT_EQ(list(), QStringList());
}

TEST_F(TimeMachineTest, TheMonitorSelectsAndDeselectsDatabases)
{
    // The notification's user-info key names the action: "add" selects the database, and "Remove",
    // with a capital R, deselects it.
    mCenter.postNotificationName(QStringLiteral("TarnixPortableTimeMachineFileBackup"), QStringLiteral("add"),
                                 {{"add", "/Backups.backupdb"}});
    ASSERT_TRUE(waitFor([&] { return state(tree("/Backups.backupdb")) == TreeViewNode::Checked; }));
    // The backup set file follows the checkbox, so the database is saved as part of the set.
    EXPECT_EQ(savedSet(), QStringList{"/Backups.backupdb"});

    mCenter.postNotificationName(QStringLiteral("TarnixPortableTimeMachineFileBackup"), QStringLiteral("Remove"),
                                 {{"Remove", "/Backups.backupdb"}});
    ASSERT_TRUE(waitFor([&] { return state(tree("/Backups.backupdb")) == TreeViewNode::Unchecked; }));
    EXPECT_EQ(savedSet(), QStringList());
}

TEST_F(TimeMachineTest, RemovingEverythingEmptiesAListThatHasEntries)
{
    ASSERT_TRUE(TimeMachineReferenceList(listPath()).add(QStringLiteral("/Backups.backupdb")));
    // With no path, handleTimeMachine empties the list but keeps its file, and posts one change.
    controller().handleTimeMachine();
    EXPECT_TRUE(TimeMachineReferenceList(listPath()).exists());
    EXPECT_EQ(list(), QStringList());
    ASSERT_TRUE(waitFor([&] { return changesPosted() == 1; }));
    controller().handleTimeMachine();  // nothing left to empty: nothing is posted
    // Posting may be queued, so the test waits before checking that the second, empty call posted
    // nothing.
    QTest::qWait(50);
    EXPECT_EQ(changesPosted(), 1);
}
