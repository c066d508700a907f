#include "LocalTreeFixture.h"

#include "client/backup/localtree/LocalTreeModel.h"
#include "client/backup/localtree/LocalTreeTimings.h"
#include "client/backup/localtree/TreeViewController.h"
#include "common/backupset/BackupSetFiles.h"

#include "platform/PropertyList.h"
#include "support/IsolatedRerun.h"

#include <QFile>

#include <cstring>
#include <sys/mount.h>

class BackupSetPersistenceTest : public LocalTreeFixture
{
protected:
    // What the shell does at login: the set is loaded, then the tree is listed again.
    void logIn()
    {
        controller().loadDataFromDisk();
        controller().monitorVolumes();
        controller().refreshLocalView();
        ASSERT_TRUE(settle());
    }

    void writeSet(const QStringList &paths)
    {
        ASSERT_TRUE(BackupSetFiles::writeList(controller().pathForDataFile(), paths));
    }

    QStringList history()
    {
        controller().finishSaving();
        return BackupSetFiles(QStringLiteral("me"), true).readHistory().value_or(QStringList());
    }
};

TEST_F(BackupSetPersistenceTest, TheWholeStartupDiskLoadsAsItsDriveAndIsSavedAsRoot)
{
    writeSet({QStringLiteral("/")});
    logIn();
    EXPECT_EQ(state(tree("/")), TreeViewNode::Checked);
    EXPECT_EQ(savedSet(), QStringList{"/"});
}

TEST_F(BackupSetPersistenceTest, ASelectionOnAnAbsentDriveIsRememberedAndComesBackOnRemount)
{
    const QString photos = volumes() + "/Backup/Photos";
    writeSet({QStringLiteral("/Users/me/Documents"), photos, volumes() + "/Backup/Backups.backupdb"});
    logIn();
    EXPECT_EQ(savedSet(), QStringList{"/Users/me/Documents"});
    EXPECT_EQ(history(), QStringList{photos});
    EXPECT_EQ(state(tree("/Users/me/Documents")), TreeViewNode::Checked);

    // Loading again keeps it: nothing is lost across save and load.
    controller().loadDataFromDisk();
    EXPECT_EQ(history(), QStringList{photos});

    mount(QStringLiteral("Backup"), {QStringLiteral("Photos"), QStringLiteral("Other")});
    ASSERT_TRUE(waitFor([&] { return node(volumes() + "/Backup") != nullptr; }));
    EXPECT_EQ(state(volumes() + "/Backup"), TreeViewNode::Mixed);
    open(volumes() + "/Backup");
    EXPECT_EQ(state(photos), TreeViewNode::Checked);
    EXPECT_EQ(savedSet(), QStringList({"/Users/me/Documents", photos}));

    QDir(volumes() + "/Backup").removeRecursively();
    ASSERT_TRUE(waitFor([&] { return node(volumes() + "/Backup") == nullptr; }));
    EXPECT_EQ(savedSet(), QStringList{"/Users/me/Documents"});
    EXPECT_EQ(history(), QStringList{photos});
}

TEST_F(BackupSetPersistenceTest, ADriveCheckedAsAWholeIsCheckedAgainWhenItReturns)
{
    const QString drive = volumes() + "/Backup";
    QDir().mkpath(drive);
    logIn();
    controller().toggleCheckBoxState(node(drive));
    EXPECT_EQ(savedSet(), QStringList{drive});

    QDir(drive).removeRecursively();
    ASSERT_TRUE(waitFor([&] { return node(drive) == nullptr; }));
    EXPECT_EQ(history(), QStringList{drive});
    QDir().mkpath(drive);
    ASSERT_TRUE(waitFor([&] { return node(drive) != nullptr; }));
    EXPECT_EQ(state(drive), TreeViewNode::Checked);
    EXPECT_EQ(savedSet(), QStringList{drive});
}

TEST_F(BackupSetPersistenceTest, APathBelowAFolderNeverListedWaitsAndIsCheckedWhenListed)
{
    logIn();
    const QString report = tree("/Users/me/Documents/report.txt");
    controller().addPathForBackup(startup() + "/Users/me/Documents/report.txt");
    EXPECT_EQ(savedSet(), QStringList{"/Users/me/Documents/report.txt"});
    EXPECT_EQ(state(tree("/Users/me/Documents")), TreeViewNode::Mixed);
    EXPECT_EQ(state(tree("/Users/me")), TreeViewNode::Mixed);

    open(tree("/Users/me/Documents"));
    EXPECT_EQ(state(report), TreeViewNode::Checked);
    EXPECT_TRUE(controller().mController().mBackupSet().isEmpty());
    controller().saveDataToDisk();
    EXPECT_EQ(savedSet(), QStringList{"/Users/me/Documents"});  // its only item lifts the folder
}

TEST_F(BackupSetPersistenceTest, AnUnreadableSetFileIsLeftAsItIs)
{
    writeText(controller().pathForDataFile(), "not a list");
    controller().loadDataFromDisk();
    controller().finishSaving();
    EXPECT_EQ(readText(controller().pathForDataFile()), "not a list");
    EXPECT_TRUE(controller().mController().mBackupSet().isEmpty());
    EXPECT_TRUE(controller().selectionRefusal().startsWith(controller().pathForDataFile()))
        << controller().selectionRefusal().toStdString();
}

// Another program cuts the set after it was loaded: the next save is refused with the reason
// and the cut bytes stay.
TEST_F(BackupSetPersistenceTest, ASaveOverASetCutSinceItLoadedIsRefusedAndTold)
{
    writeSet({QStringLiteral("/Users/me/Documents")});
    logIn();
    ASSERT_TRUE(controller().selectionRefusal().isEmpty());
    controller().finishSaving();  // the load's own save is written before the cut, not over it
    QStringList told;
    QObject::connect(&controller(), &FileSystemController::selectionNotSaved,
                     [&told](const QString &reason) { told.append(reason); });
    writeText(controller().pathForDataFile(), "<plist><array><str");
    open(tree("/Users/me"));
    ASSERT_NE(node(tree("/Users/me/Desktop")), nullptr);
    controller().toggleCheckBoxState(node(tree("/Users/me/Desktop")));
    controller().finishSaving();
    ASSERT_TRUE(waitFor([&] { return !told.isEmpty(); }));
    EXPECT_TRUE(told.first().contains(controller().pathForDataFile())) << told.first().toStdString();
    EXPECT_EQ(readText(controller().pathForDataFile()), "<plist><array><str");
}

TEST_F(BackupSetPersistenceTest, ReadersOfTheSetFileNeverSeeAPartialWrite)
{
    logIn();
    controller().toggleCheckBoxState(node(tree("/Users/me/Music")));
    controller().finishSaving();
    QFile reader(controller().pathForDataFile());
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    controller().toggleCheckBoxState(node(tree("/Users/me/Pictures")));
    controller().finishSaving();
    // The open file still holds the whole old set; the new set is a new file.
    EXPECT_EQ(BackupSetFiles::readList(controller().pathForDataFile()).value(),
              QStringList({"/Users/me/Music", "/Users/me/Pictures"}));
    const auto old = PropertyList::fromData(reader.readAll());
    ASSERT_TRUE(old);
    EXPECT_EQ(old->toStringList(), QStringList{"/Users/me/Music"});
}

TEST_F(BackupSetPersistenceTest, AFirstLoginChecksTheDefaultFoldersThatExist)
{
    logIn();
    controller().toggleCheckBoxState(node(tree("/Users/me/Music")));
    controller().setDefaultBackupSetCheckStateToOne();
    ASSERT_TRUE(waitFor([&] { return savedSet().size() == 4; }));
    EXPECT_EQ(savedSet(),
              QStringList({"/Users/me/Desktop", "/Users/me/Documents", "/Users/me/Music", "/Users/me/Pictures"}));
    EXPECT_EQ(node(tree("/Users/me/Library")), nullptr);
}

// A folder larger than one install step comes in part by part below its "Loading..." row:
// rows are only ever added (the rows shown stay), the waiting selection below it is matched
// as its parts come, and a folder whose name starts the same is not taken for it.
TEST_F(BackupSetPersistenceTest, AFolderListedInPartsTakesOnlyItsOwnWaitingSelection)
{
    const int files = 2 * kNodesPerInstallStep + 5;
    const QString big = startup() + "/opt/big";
    QDir().mkpath(big + "/sub");
    QDir().mkpath(startup() + "/opt/big2");
    for (int i = 0; i < files; ++i)
        writeText(QStringLiteral("%1/f%2.txt").arg(big).arg(i), "x");
    writeText(big + "/sub/deep.txt", "x");
    writeText(startup() + "/opt/big2/x.txt", "x");
    const QStringList selection = {"/opt/big/f4003.txt", "/opt/big/f7.txt", "/opt/big/sub/deep.txt", "/opt/big2/x.txt"};
    writeSet(selection);
    logIn();
    open(tree("/opt"));
    ASSERT_EQ(state(tree("/opt/big")), TreeViewNode::Mixed);

    LocalTreeModel &model = controller().outlineModel();
    const QModelIndex bigRow = model.indexForNode(node(tree("/opt/big")));
    int insertions = 0;
    int rowsRemoved = 0;
    bool reset = false;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [&](const QModelIndex &parent) { insertions += parent == bigRow; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                     [&](const QModelIndex &parent, int first, int last) {
                         if (parent == bigRow)
                             rowsRemoved += last - first + 1;
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&] { reset = true; });
    open(tree("/opt/big"));

    // The "Loading..." row, then the listing's first rows; the others are made as the view asks.
    EXPECT_GE(insertions, 2);
    EXPECT_EQ(rowsRemoved, 1);  // the "Loading..." row only
    EXPECT_FALSE(reset);
    EXPECT_LT(model.rowCount(bigRow), files + 1);
    while (model.canFetchMore(bigRow))
        model.fetchMore(bigRow);
    EXPECT_EQ(model.rowCount(bigRow), files + 1);
    EXPECT_EQ(state(tree("/opt/big/f7.txt")), TreeViewNode::Checked);
    EXPECT_EQ(state(tree("/opt/big/f4003.txt")), TreeViewNode::Checked);
    EXPECT_EQ(state(tree("/opt/big/f8.txt")), TreeViewNode::Unchecked);
    EXPECT_EQ(state(tree("/opt/big/sub")), TreeViewNode::Mixed);
    EXPECT_EQ(state(tree("/opt/big")), TreeViewNode::Mixed);
    EXPECT_EQ(state(tree("/opt/big2")), TreeViewNode::Mixed);
    const QSet<QString> stillWaiting = {tree("/opt/big/sub/deep.txt"), tree("/opt/big2/x.txt")};
    EXPECT_EQ(controller().mController().mBackupSet(), stillWaiting);
    controller().saveDataToDisk();
    EXPECT_EQ(savedSet(), selection);
}

// Two folders checked on two drives mounted side by side in a home folder make every folder above
// them checked, but the walk of a folder never enters another drive: each drive stays an entry of
// the stored set of its own, whatever is checked above it, so that both are backed up.
TEST_F(BackupSetPersistenceTest, ADriveMountedInACheckedFolderStaysAnEntryOfTheSet)
{
    switch (rerunInMountNamespace()) {
    case MountNamespace::Parent:
        return;
    case MountNamespace::CannotMount:
        GTEST_SKIP() << "this machine allows no user and mount namespace: no drive can be mounted";
    case MountNamespace::Child:
        break;
    }
    const QString mnt = mLayout.homeFolder + "/mnt";
    for (const QString drive : {"exsrc", "fsrc"}) {
        QDir().mkpath(mnt + '/' + drive);
        ASSERT_EQ(::mount("none", QFile::encodeName(mnt + '/' + drive).constData(), "tmpfs", 0, nullptr), 0)
            << std::strerror(errno);
    }
    QDir().mkpath(mnt + "/exsrc/r7ex");
    QDir().mkpath(mnt + "/fsrc/r7fat");
    logIn();
    for (const QString folder : {"/Users/me", "/Users/me/mnt", "/Users/me/mnt/exsrc", "/Users/me/mnt/fsrc"})
        open(tree(folder));
    controller().toggleCheckBoxState(node(tree("/Users/me/mnt/exsrc/r7ex")));
    controller().toggleCheckBoxState(node(tree("/Users/me/mnt/fsrc/r7fat")));
    ASSERT_EQ(state(tree("/Users/me/mnt")), TreeViewNode::Checked);
    EXPECT_EQ(savedSet(), QStringList({"/Users/me/mnt", "/Users/me/mnt/exsrc", "/Users/me/mnt/fsrc"}));

    // A set saved before the drives were told apart gains them once their folder is listed.
    writeSet({QStringLiteral("/Users/me/mnt")});
    logIn();
    open(tree("/Users/me"));
    open(tree("/Users/me/mnt"));
    EXPECT_EQ(savedSet(), QStringList({"/Users/me/mnt", "/Users/me/mnt/exsrc", "/Users/me/mnt/fsrc"}));
    for (const QString drive : {"exsrc", "fsrc"})
        ::umount(QFile::encodeName(mnt + '/' + drive).constData());
}
