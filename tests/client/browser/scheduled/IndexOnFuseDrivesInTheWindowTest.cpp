#include "ScheduledJobWindowFixture.h"

#include "support/DriveImage.h"

// The backup drive is a real FAT32 (fusefat) or exFAT (exfat-fuse) image, as a user's stick
// mounted through FUSE: neither backs a shared memory map. The window's Backup Now makes and
// writes the index there, the daemon's job merges into it, and the client closed and started
// again opens it once more: the program stays up, and the Restore page lists what the drive keeps.
namespace {

using FileSystem = DriveImage::FileSystem;

class IndexOnFuseDrivesInTheWindowTest : public ScheduledJobWindowFixture,
                                         public testing::WithParamInterface<FileSystem>
{
protected:
    void SetUp() override
    {
        ScheduledJobWindowFixture::SetUp();
        // As a desktop mounts the user's stick (the tests run as root).
        mDrive = std::make_unique<DriveImage>(GetParam(), volumes() + "/BackupDrive",
                                              GetParam() == FileSystem::Exfat ? "uid=0,umask=022" : "");
        ASSERT_TRUE(mDrive->isMounted()) << qPrintable(mDrive->reason());
    }

    void TearDown() override
    {
        // Nothing of the client may hold the drive as it is unmounted.
        restoreTab.reset();
        client.reset();
        mDrive.reset();
        ScheduledJobWindowFixture::TearDown();
    }

    // The client started again as main.cpp starts it: it logs in by itself with what it stored.
    void startAgain()
    {
        restoreTab.reset();
        client.reset();
        open(&alerts);
        restoreTab = std::make_unique<RestoreTab>(client->shell, &alerts, &chooser, RemoteGuideTimings{}, &workspace);
        ASSERT_TRUE(waitUntil([&] { return client->shell.mainController().isLoggedIn(); }, 60000))
            << client->shell.loginWindows().loginForm()->mErrorLabel->text().toStdString();
        client->shell.windows().tabViewController()->displayRestoreView();
    }

    // The paths of the files the Restore page's tree lists below a folder it shows (by its path in
    // the tree), opening each folder and waiting for its listing to end. Nodes are looked up by path
    // after every wait, as a listing may replace them. The tree names a path from its root, without
    // the leading "/".
    QStringList listedFilesBelow(const QString &folder)
    {
        RemoteTreeController &tree = restoreTab->tree;
        RemoteTreeModel &model = *restoreTab->model;
        const TreeViewNode *node = tree.nodeForPath(folder);
        if (!node)
            return {"the tree does not show " + folder};
        if (const QModelIndex row = model.indexOf(node, 0); model.canFetchMore(row))
            model.fetchMore(row);
        waitUntil(
            [&] {
                node = tree.nodeForPath(folder);
                return !node || !tree.isListing(*node);
            },
            60000);
        if (!node)
            return {"the tree lost " + folder};
        QStringList files, folders;
        for (const TreeViewNode *child : node->children()) {
            if (child->isPlaceholder())
                continue;
            if (child->isAFile())
                files << "/" + child->fullPath();
            else
                folders << child->fullPath();
        }
        for (const QString &below : folders)
            files << listedFilesBelow(below);
        files.sort();
        return files;
    }

    // The Restore page's tree shows the source folder and lists every file the drive keeps below
    // it, and the index no other.
    void expectTheListAsTheDrive(const QStringList &stored)
    {
        const QModelIndex row = rowOnceIndexed(source());
        ASSERT_TRUE(row.isValid()) << shownRows().toStdString();
        const QStringList listed = listedFilesBelow(pathOfRow(row));
        EXPECT_EQ(listed, stored) << "listed:\n"
                                  << listed.join('\n').toStdString() << "\n-- stored:\n"
                                  << stored.join('\n').toStdString();
        EXPECT_EQ(indexedFiles(source()), stored);
    }

    std::unique_ptr<DriveImage> mDrive;
};

TEST_P(IndexOnFuseDrivesInTheWindowTest, TheIndexIsMadeMergedByAJobAndOpenedAgainAsTheDriveHoldsIt)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_FALSE(alerts.texts().isEmpty());
    EXPECT_EQ(alerts.texts().last(), "Backup operation has completed. Click the 'View Log' button for details.")
        << alerts.texts().join(" | ").toStdString();
    const QStringList backedUp = storedFiles(source());
    EXPECT_EQ(backedUp, sourceFiles());
    // As a user sees the backup in the list: its deepest file shows.
    EXPECT_TRUE(rowOnceIndexed(source() + "/Photos/2014/old.jpg").isValid()) << shownRows().toStdString();
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(indexedFiles(source()), backedUp);

    writeText(source() + "/docs/scheduled.txt", "stored by the job");
    {
        DaemonProgram daemon;
        ASSERT_NO_FATAL_FAILURE(runScheduledJob(daemon));
        EXPECT_TRUE(rowOnceIndexed(source() + "/docs/scheduled.txt").isValid()) << shownRows().toStdString();
        EXPECT_EQ(daemon.stop(), 0);
    }
    const QStringList stored = storedFiles(source());
    EXPECT_EQ(stored, sourceFiles());
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(indexedFiles(source()), stored);

    ASSERT_NO_FATAL_FAILURE(startAgain());
    ASSERT_NO_FATAL_FAILURE(expectTheListAsTheDrive(stored));
}

INSTANTIATE_TEST_SUITE_P(Drives, IndexOnFuseDrivesInTheWindowTest,
                         testing::Values(FileSystem::Fat32, FileSystem::Exfat),
                         [](const testing::TestParamInfo<FileSystem> &info) {
                             return std::string(DriveImage::name(info.param));
                         });

}  // namespace
