#include "ScheduledJobWindowFixture.h"

#include "client/browser/search/SearchController.h"
#include "client/browser/views/SearchTab.h"
#include "client/browser/views/SearchTableModel.h"
#include "client/shell/sidebar/SidebarRules.h"
#include "client/shell/views/sidebar/Sidebar.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/texts/QLLocalizedString.h"
#include "common/transfer/BackedUpFile.h"
#include "desktop/kit/views/TXAnimatedTextField.h"
#include "index/IndexHealth.h"
#include "index/IndexQueryKeys.h"
#include "index/IndexSchema.h"
#include "index/manager/TarnixDBManager.h"
#include "index/sqlite/FMDatabase.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "support/DaemonProgram.h"
#include "support/FakeApplicationDelegate.h"

// The client backs up the source folder with Backup Now, the daemon's
// scheduled job backs up the same set with one file more, and the client's
// Restore page, Search page and sidebar then show each file once, and the
// space the drive holds.
namespace {

class ScheduledBackupInTheWindowTest : public ScheduledJobWindowFixture
{
protected:
    void TearDown() override
    {
        searchTab.reset();
        ScheduledJobWindowFixture::TearDown();
    }

    // The sidebar's space used, measured again until it reads the text for these bytes.
    bool spaceUsedReads(quint64 bytes)
    {
        const QString expected = *SidebarRules::spaceUsedText(
            {{IndexQueryKeys::kFolderSize, QString::number(bytes)}, {IndexQueryKeys::kFileCount, "1"}});
        Sidebar &sidebar = *client->shell.windows().sidebar();
        return waitUntil(
            [&] {
                sidebar.viewWasClicked();
                return sidebar.spaceUsedText() == expected;
            },
            60000);
    }

    // The paths of the Search page's rows for the key, searched from the sidebar's field until
    // the rows are these (the index learns of a job at its next merge); the last rows found.
    QStringList searchUntil(const QString &key, const QStringList &expected)
    {
        if (!searchTab)
            searchTab = std::make_unique<SearchTab>(client->shell, *restoreTab, &alerts);
        TXTabViewController &tabs = *client->shell.windows().tabViewController();
        QStringList rows;
        waitUntil(
            [&] {
                tabs.sidebar()->mSearchField()->setText(key);
                tabs.search();
                waitUntil([&] { return !searchTab->controller.isSearching(); }, 60000);
                rows.clear();
                const SearchTableModel &model = *searchTab->model;
                for (int row = 0; row < model.rowCount(); ++row)
                    rows << model.index(row, SearchTableModel::NameColumn).data().toString();
                rows.sort();
                return rows == expected;
            },
            90000);
        return rows;
    }

    // The first rows of the tree, its top-level folders.
    QStringList topLevelNames()
    {
        restoreTab->tree.refresh();
        waitUntil([&] { return listedAgain(); }, 60000);
        return childNames(QModelIndex());
    }

    std::unique_ptr<SearchTab> searchTab;
};

// The daemon's job indexes its files by the client's rule: one tree, one search
// row per file, and the space used the drive's.
TEST_F(ScheduledBackupInTheWindowTest, AScheduledJobAddsNoSecondCopyToTheIndex)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    const QStringList topLevel = topLevelNames();
    writeText(source() + "/docs/scheduled.txt", QByteArray(4321, 's'));
    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(runScheduledJob(daemon));

    ASSERT_TRUE(rowOnceIndexed(source() + "/docs/scheduled.txt").isValid()) << shownRows().toStdString();
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_EQ(topLevelNames(), topLevel) << shownRows().toStdString();
    EXPECT_FALSE(QFileInfo::exists(computerFolderOnDrive() + "/Office")) << "nothing stored twice on the drive";

    const QStringList files = sourceFiles();
    EXPECT_EQ(searchUntil(".", files), files);
    quint64 stored = 0;
    for (const QString &file : files)
        stored += quint64(QFileInfo(computerFolderOnDrive() + file).size());
    EXPECT_TRUE(spaceUsedReads(stored)) << client->shell.windows().sidebar()->spaceUsedText().toStdString() << " for "
                                        << stored << " bytes on the drive";
}

// The drive's first backup is the daemon's job, run while the window is open: the sidebar, which
// measured nothing used as the window opened, shows what the job stored without a click.
TEST_F(ScheduledBackupInTheWindowTest, TheFirstBackupByAJobIsMeasuredWithoutAClick)
{
    openWithRestoreTab();
    Sidebar &sidebar = *client->shell.windows().sidebar();
    ASSERT_TRUE(waitUntil([&] { return sidebar.spaceUsedText() == "Space used on your device: 0 B"; }, 60000))
        << sidebar.spaceUsedText().toStdString();

    check("DataDrive", "Documents");  // the set the job backs up
    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(runScheduledJob(daemon));
    quint64 stored = 0;
    for (const QString &file : sourceFiles())
        stored += quint64(QFileInfo(computerFolderOnDrive() + file).size());
    const QString expected = *SidebarRules::spaceUsedText(
        {{IndexQueryKeys::kFolderSize, QString::number(stored)}, {IndexQueryKeys::kFileCount, "1"}});
    EXPECT_TRUE(waitUntil([&] { return sidebar.spaceUsedText() == expected; }, 60000))
        << sidebar.spaceUsedText().toStdString() << " instead of " << expected.toStdString();
    EXPECT_EQ(daemon.stop(), 0);
}

// An index an earlier daemon doubled (every file again below "/Office") is
// rebuilt from the drive once, without asking, as the page lists the drive:
// no row of the copy is left to restore, delete or rename from.
TEST_F(ScheduledBackupInTheWindowTest, AnIndexDoubledByAnEarlierDaemonIsRebuiltOnce)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    const QStringList topLevel = topLevelNames();
    const QStringList files = sourceFiles();
    {
        // As that daemon indexed its job: the computer's folder in front of every path.
        FakeApplicationDelegate earlierDaemon;
        earlierDaemon.account.setUserName("demo");
        TarnixDBManager index;
        index.setMainController(&earlierDaemon);
        for (const QString &file : files) {
            BackedUpFile stored{file, {}, "1", "f1", "/Office", "656e63"};
            stored.chosenComputerFolder = "/Office";
            index.addBackedUpFile(stored);
        }
        index.stopDBOperation();
        index.waitUntilStopped();
    }
    ASSERT_TRUE(IndexHealth::listsPhantomComputerFolder(mainIndex(), computerFolderOnDrive()));

    alerts.shown.clear();
    restoreTab->operations.refresh();
    EXPECT_TRUE(operations().reIndex().isRunning()) << "started without a question";
    ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
    EXPECT_FALSE(IndexHealth::listsPhantomComputerFolder(mainIndex(), computerFolderOnDrive()));
    EXPECT_EQ(topLevelNames(), topLevel) << shownRows().toStdString();
    EXPECT_EQ(searchUntil(".", files), files);
    // Once: a later listing starts no second rebuild.
    restoreTab->operations.refresh();
    EXPECT_FALSE(operations().reIndex().isRunning());
    EXPECT_FALSE(alerts.texts().join(u'\n').contains(ReIndexOperation::kFailedText))
        << alerts.texts().join('\n').toStdString();
}

// A scheduled job that ends while the client rebuilds an index of the earlier
// format (without the format mark): its journal goes neither into the old file
// nor into the rebuilt one behind the rebuild's back, where the swap would
// drop it; it waits, and goes into the rebuilt index.
TEST_F(ScheduledBackupInTheWindowTest, AJobEndingDuringTheRebuildOfAnOldIndexLosesNothing)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    {
        FMDatabase db(mainIndex());
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate("PRAGMA user_version = 0"));
    }
    ASSERT_TRUE(IndexHealth::foldsLetterCase(mainIndex()));

    holdEngineRuns();
    restoreTab->operations.refresh();
    ASSERT_TRUE(operations().reIndex().isRunning());
    ASSERT_TRUE(engineHolds()) << "the rebuild's engine lists the drive";
    qunsetenv("TXRUVO_SCENARIO");  // the daemon's engine runs freely
    const QByteArray oldIndex = readText(mainIndex());
    writeText(source() + "/docs/during-rebuild.txt", "stored while the index was rebuilt");
    {
        DaemonProgram daemon;
        ASSERT_NO_FATAL_FAILURE(runScheduledJob(daemon));
        EXPECT_EQ(daemon.stop(), 0) << "its merge, waiting for the rebuild, gives way to the stop";
    }
    EXPECT_TRUE(QFileInfo::exists(computerFolderOnDrive() + source() + "/docs/during-rebuild.txt"));
    EXPECT_EQ(readText(mainIndex()), oldIndex) << "nothing was merged into the index of the earlier format";
    EXPECT_TRUE(IndexHealth::foldsLetterCase(mainIndex()));

    release();
    ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
    EXPECT_FALSE(IndexHealth::foldsLetterCase(mainIndex()));
    // The daemon's next start merges what its last run left.
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    EXPECT_TRUE(rowOnceIndexed(source() + "/docs/during-rebuild.txt").isValid()) << shownRows().toStdString();
    EXPECT_EQ(daemon.stop(), 0);
    const QStringList files = sourceFiles();
    EXPECT_EQ(searchUntil(".", files), files);
}

}  // namespace
