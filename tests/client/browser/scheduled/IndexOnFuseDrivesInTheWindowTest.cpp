#include "ScheduledJobWindowFixture.h"

#include "support/DriveImage.h"

#include <fcntl.h>
#include <sys/stat.h>

// The backup drive is a real exFAT (exfat-fuse) or FAT32 (fusefat) image, as a user's stick
// mounted through FUSE for the user who runs the client: neither backs a shared memory map. On
// exFAT the window's Backup Now makes and writes the index there, the daemon's job merges into it,
// and the client closed and started again opens it once more: the program stays up, and the
// Restore page lists what the drive keeps. fusefat loses what is written to a file opened again,
// at every cluster size: Backup Now is refused there before anything is stored, with the reason
// and what to do.
namespace {

using FileSystem = DriveImage::FileSystem;

struct Drive
{
    FileSystem fileSystem;
    int sizeMiB;
    bool keepsIndex;
};

// The backup drive a real image, mounted as a desktop mounts a user's stick.
class FuseDriveWindowFixture : public ScheduledJobWindowFixture
{
protected:
    void mountBackupDrive(FileSystem fileSystem, int sizeMiB)
    {
        mDrive = std::make_unique<DriveImage>(fileSystem, volumes() + "/BackupDrive",
                                              DriveImage::userDriveOptions(fileSystem), sizeMiB);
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

    std::unique_ptr<DriveImage> mDrive;
};

class IndexOnFuseDrivesInTheWindowTest : public FuseDriveWindowFixture, public testing::WithParamInterface<Drive>
{
protected:
    void SetUp() override
    {
        FuseDriveWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(mountBackupDrive(GetParam().fileSystem, GetParam().sizeMiB));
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
};

TEST_P(IndexOnFuseDrivesInTheWindowTest, TheIndexIsMadeMergedByAJobAndOpenedAgainAsTheDriveHoldsIt)
{
    if (!GetParam().keepsIndex) {
        openWithRestoreTab();
        writeText(source() + "/docs/a.txt", "a");
        ASSERT_NO_FATAL_FAILURE(backUp());
        ASSERT_FALSE(alerts.texts().isEmpty());
        const QString told = alerts.texts().last();
        EXPECT_TRUE(told.startsWith("The backup was not started. The backup drive cannot keep backups") &&
                    told.contains("fusefat") && told.contains("another drive") && told.contains("vfat") &&
                    told.contains("README"))
            << alerts.texts().join(" | ").toStdString();
        EXPECT_EQ(storedFiles(source()), QStringList()) << "nothing is stored where the window could not show it";
        return;
    }
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_FALSE(alerts.texts().isEmpty());
    // What the engine noticed of the drive (readable by every user, coarse times) follows the end's words.
    EXPECT_TRUE(alerts.texts().last().startsWith("Backup operation has completed. Click the 'View Log' button for "
                                                 "details."))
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

// FAT32 of 64 MiB has 512-byte clusters, of 300 MiB 4 KiB ones: fusefat keeps neither.
INSTANTIATE_TEST_SUITE_P(Drives, IndexOnFuseDrivesInTheWindowTest,
                         testing::Values(Drive{FileSystem::Fat32, DriveImage::kRealSizeMiB, false},
                                         Drive{FileSystem::Fat32, 64, false},
                                         Drive{FileSystem::Exfat, DriveImage::kRealSizeMiB, true}),
                         [](const testing::TestParamInfo<Drive> &info) {
                             return std::string(DriveImage::name(info.param.fileSystem)) +
                                    std::to_string(info.param.sizeMiB) + "MiB";
                         });

// An exFAT drive keeps a copy's time to the second at best (FAT to two seconds); the engine
// keeps the source's exact time beside the copy and a restore gives that one back. The Restore
// page's Date Modified is that time too, whatever the copy's own says: here the copy is given
// another time by hand, which shows the difference on any drive.
class TimesOnAnExfatDriveInTheWindowTest : public FuseDriveWindowFixture
{
protected:
    void SetUp() override
    {
        FuseDriveWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(mountBackupDrive(FileSystem::Exfat, DriveImage::kRealSizeMiB));
    }

    static void setModified(const QString &path, const timespec &time)
    {
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << qPrintable(path);
    }

    // The Date Modified of the file's row once the index has taken in every backup's rows.
    QString dateShown(const QString &file)
    {
        if (!untilTheListIsUpdated())
            return "the list was never updated";
        const QModelIndex row = rowOnceIndexed(file);
        return row.isValid() ? row.siblingAtColumn(RemoteTreeModel::DateColumn).data().toString()
                             : "no row: " + shownRows();
    }
};

TEST_F(TimesOnAnExfatDriveInTheWindowTest, TheRestorePageShowsTheTimeTheRestoreGivesBack)
{
    const QString file = source() + "/docs/a.txt";
    const timespec sourceTime{1399371073, 700000000};  // 2014-05-06 10:11:13.7 UTC: odd seconds and a fraction
    const std::string shownSourceTime = "05/06/2014 10:11:13";
    writeText(file, "a");
    ASSERT_NO_FATAL_FAILURE(setModified(file, sourceTime));
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    EXPECT_EQ(dateShown(file).toStdString(), shownSourceTime);

    // The copy's own time no longer the source's: the next Backup Now finds the file unchanged,
    // and the index learns its time again, from that backup and from a rebuild of the drive.
    ASSERT_NO_FATAL_FAILURE(setModified(computerFolderOnDrive() + file, {1577836800, 0}));
    ASSERT_NO_FATAL_FAILURE(backUpAgain());
    EXPECT_EQ(dateShown(file).toStdString(), shownSourceTime) << "after a backup that found it in sync";
    ASSERT_NO_FATAL_FAILURE(reIndex());
    EXPECT_EQ(dateShown(file).toStdString(), shownSourceTime) << "after a re-index";

    // What the row shows is what the restore gives back.
    checkRow(rowOnceIndexed(file));
    restoreTab->page->destinationButton()->click();
    ASSERT_NO_FATAL_FAILURE(restoreCheckedRowsToTheirEnd());
    struct stat restored
    {};
    ASSERT_EQ(::stat(QFile::encodeName(target() + file).constData(), &restored), 0);
    EXPECT_EQ(restored.st_mtim.tv_sec, sourceTime.tv_sec);
    EXPECT_EQ(restored.st_mtim.tv_nsec, sourceTime.tv_nsec);
}

}  // namespace
