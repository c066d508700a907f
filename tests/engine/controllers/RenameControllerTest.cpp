#include "engine/controllers/ControllerTestSupport.h"

#include "engine/controllers/TXRenameController.h"
#include "engine/controllers/TXRenameControllerDelegateProtocol.h"
#include "index/RenameIntent.h"
#include "index/manager/TarnixDBManager.h"
#include "platform/StoredItemNames.h"
#include "support/EventLoopWait.h"
#include "support/FakeApplicationDelegate.h"

#include <QDeadlineTimer>
#include <QDirIterator>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

class RenameRecorder : public TXRenameControllerDelegateProtocol
{
public:
    void renameDidReceiveData(const QString &oldPath, const QString &newPath) override
    {
        log.add("data " + oldPath + " -> " + newPath);
    }
    void renameDiDFinish(TXRenameController *) override { log.add("finish"); }
    void renameDidFailWithError(const QString &error, TXRenameController *, const QString &path) override
    {
        log.add("fail " + path + ": " + error);
    }

    CallbackLog log;
};

// A drive with the data root of "ann" holding stored items with their
// companions, and the items' records in the main index.
class RenameControllerTest : public IndexReaderFixture
{
protected:
    void SetUp() override
    {
        IndexReaderFixture::SetUp();
        addFiles({"/Office/pics/p \"$'.png", "/Office/pics/keep.png", "/Office/docs/n.txt"});
    }

    QString drive() const { return volumes() + "/Drive/"; }
    QString dataRoot() const { return drive() + "TarnixVidezud/ann"; }
    QString versions() const { return dataRoot() + "/Office/ann.ver"; }

    // Every file below the data root, relative to it, sorted.
    QStringList driveFiles() const
    {
        QStringList files;
        QDirIterator walk(dataRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext())
            files << walk.next().mid(dataRoot().size());
        files.sort();
        return files;
    }

    // Stores a file with its marker, thumbnails and versions as a backup leaves them.
    void storeFile(const QString &path, const QStringList &thumbnails, int versionCount)
    {
        writeText(dataRoot() + path, "item");
        writeText(dataRoot() + path + "_.chk", "marker");
        for (const QString &suffix : thumbnails) {
            writeText(dataRoot() + path + suffix, "thumb");
            writeText(dataRoot() + path + suffix + "_.chk", "marker");
        }
        const QString versionPath = versions() + path.mid(QString("/Office").size());
        for (int version = 1; version <= versionCount; ++version) {
            const QString number = QString::asprintf(".qlvn%03d", version);
            writeText(versionPath + number, "old");
            writeText(versionPath + "_.chk" + number, "old marker");
        }
    }

    void rename(RenameRecorder &recorder, const QList<QVariantMap> &items, qsizetype callbacks,
                const QString &onDrive = QString(), const QString &inIndex = QString())
    {
        TXRenameController controller(timings());
        controller.userInfo() = account();
        controller.setDestinationDrive(drive());
        controller.setComputerFolder(onDrive, inIndex);
        controller.setDelegate(&recorder);
        controller.startRenameWithPaths(items);
        EXPECT_TRUE(recorder.log.waitFor(callbacks)) << recorder.log.entries().join(", ").toStdString();
        spinFor(50);
    }

    static QVariantMap item(const QString &from, const QString &to)
    {
        return {{"OriginalPath", from}, {"RenamedPath", to}};
    }

    // The file rows of the index without their quotes.
    QStringList indexedFiles() const
    {
        QStringList rows;
        for (QString row : fileRows())
            rows << row.remove('\'');
        rows.sort();
        return rows;
    }

    // The records of renames left beside the index.
    QStringList pendingRenames() const { return QDir(folder()).entryList({"*.qlrename"}, QDir::Files); }

    // A program renames the item and is killed once the drive has moved it, before the index
    // follows: the index is held by another connection, so the program's update waits.
    void renameKilledBetweenItsSteps(const QVariantMap &renamed)
    {
        FMDatabase holder(mainIndexPath());
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(holder.executeUpdate("BEGIN EXCLUSIVE"));
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            TXRenameController controller(timings());
            controller.userInfo() = account();
            controller.setDestinationDrive(drive());
            controller.startRenameWithPaths({renamed});
            for (;;)
                ::pause();
        }
        // The marker of a file without thumbnails moves last: then only the index is left to follow.
        const QString destination = dataRoot() + renamed.value("RenamedPath").toString();
        waitUntil([&] { return QFileInfo::exists(destination + "_.chk"); }, 30000);
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
        holder.rollback();
        ASSERT_TRUE(QFileInfo::exists(destination + "_.chk"));
    }

    // The program as it starts again: its index manager, stopped once its start-up work is done.
    void startAgain()
    {
        FakeApplicationDelegate mainController;
        mainController.account = account();
        mainController.backupPath = dataRoot() + "/Office";
        IndexManagerTimings shortened;
        shortened.index = timings();
        TarnixDBManager manager(shortened);
        manager.setMainController(&mainController);
        manager.stopDBOperation();
        manager.waitUntilStopped();
    }
};

TEST_F(RenameControllerTest, ARenameKilledBetweenTheDriveAndTheIndexIsCompletedAtTheNextStartOrByARetry)
{
    storeFile("/Office/docs/n.txt", {}, 1);
    ASSERT_NO_FATAL_FAILURE(renameKilledBetweenItsSteps(item("/Office/docs/n.txt", "/Office/docs/m.txt")));
    EXPECT_TRUE(indexedFiles().contains("/Office/docs/n.txt")) << "the index has not followed yet";
    EXPECT_EQ(pendingRenames().size(), 1);
    startAgain();
    EXPECT_TRUE(indexedFiles().contains("/Office/docs/m.txt")) << indexedFiles().join(", ").toStdString();
    EXPECT_FALSE(indexedFiles().contains("/Office/docs/n.txt"));
    EXPECT_TRUE(pendingRenames().isEmpty());

    // Killed again; the user's retry finds the drive moved and completes the index.
    ASSERT_NO_FATAL_FAILURE(renameKilledBetweenItsSteps(item("/Office/docs/m.txt", "/Office/docs/k.txt")));
    RenameRecorder recorder;
    rename(recorder, {item("/Office/docs/m.txt", "/Office/docs/k.txt")}, 2);
    EXPECT_EQ(recorder.log.entries(),
              QStringList({"data /Office/docs/m.txt -> /Office/docs/k.txt (main)", "finish (main)"}));
    EXPECT_TRUE(indexedFiles().contains("/Office/docs/k.txt")) << indexedFiles().join(", ").toStdString();
    EXPECT_TRUE(QFile::exists(dataRoot() + "/Office/docs/k.txt_.chk"));
    EXPECT_TRUE(QFile::exists(versions() + "/docs/k.txt.qlvn001"));
    EXPECT_FALSE(QFile::exists(dataRoot() + "/Office/docs/m.txt"));
    // The retry's own record went with it; the killed one's is completed by the next start.
    startAgain();
    EXPECT_TRUE(pendingRenames().isEmpty());
    EXPECT_TRUE(indexedFiles().contains("/Office/docs/k.txt"));
}

TEST_F(RenameControllerTest, CompanionsLeftBehindByAKillFollowTheItemAtTheNextStart)
{
    storeFile("/Office/docs/n.txt", {}, 2);
    // The rename was recorded and the item moved; the program died before the marker and the versions.
    const QString from = dataRoot() + "/Office/docs/n.txt";
    const QString to = dataRoot() + "/Office/docs/m.txt";
    RenameIntent::Rename rename{"/Office/docs/n.txt", "/Office/docs/m.txt", from, to, {{from + "_.chk", to + "_.chk"}}};
    for (const char *version : {".qlvn001", ".qlvn002", "_.chk.qlvn001", "_.chk.qlvn002"})
        rename.companions.append({versions() + "/docs/n.txt" + version, versions() + "/docs/m.txt" + version});
    ASSERT_FALSE(RenameIntent::write(folder(), kUser, rename).isEmpty());
    ASSERT_TRUE(QFile::rename(from, to));
    startAgain();
    EXPECT_EQ(driveFiles().filter("/docs/"),
              QStringList({"/Office/ann.ver/docs/m.txt.qlvn001", "/Office/ann.ver/docs/m.txt.qlvn002",
                           "/Office/ann.ver/docs/m.txt_.chk.qlvn001", "/Office/ann.ver/docs/m.txt_.chk.qlvn002",
                           "/Office/docs/m.txt", "/Office/docs/m.txt_.chk"}));
    EXPECT_TRUE(indexedFiles().contains("/Office/docs/m.txt"));
    EXPECT_TRUE(pendingRenames().isEmpty());
}

// A record names stored items and their companions on the index's drive; one that names anything
// else (planted, or damaged) moves nothing at the next start and stays.
TEST_F(RenameControllerTest, ARecordNamingAPathOffTheDriveMovesNothing)
{
    storeFile("/Office/docs/n.txt", {}, 0);
    const QString outside = root() + "/home/secret.txt";
    writeText(outside, "the user's own");
    QDir().mkpath(dataRoot() + "/Office");
    ASSERT_TRUE(QFile::link(root() + "/home", dataRoot() + "/Office/linked"));
    const QString stolen = dataRoot() + "/Office/docs/stolen.txt";
    const QString item = dataRoot() + "/Office/docs/n.txt";
    const struct
    {
        const char *name;
        RenameIntent::Move move;
    } cases[] = {{"a path elsewhere", {outside, stolen}},
                 {"a way out of the drive", {dataRoot() + "/../../../../home/secret.txt", stolen}},
                 {"a link on the way", {dataRoot() + "/Office/linked/secret.txt", stolen}},
                 {"a destination elsewhere", {item + "_.chk", root() + "/home/taken_.chk"}}};
    for (const auto &stray : cases) {
        SCOPED_TRACE(stray.name);
        // The drive has made the rename (its source gone, its destination there): only the companions are left.
        const RenameIntent::Rename rename{
            "/Office/docs/gone.txt", "/Office/docs/n.txt", dataRoot() + "/Office/docs/gone.txt", item, {stray.move}};
        ASSERT_FALSE(RenameIntent::write(folder(), kUser, rename).isEmpty());
        startAgain();
        EXPECT_EQ(readText(outside), "the user's own");
        EXPECT_FALSE(QFileInfo::exists(stolen));
        EXPECT_TRUE(QFileInfo::exists(item + "_.chk"));
        EXPECT_EQ(pendingRenames().size(), 1) << "the record stays as it is";
        for (const QString &name : pendingRenames())
            QFile::remove(QDir(folder()).filePath(name));
    }
}

TEST_F(RenameControllerTest, ANewNameThatLooksLikeTheEnginesBookkeepingIsStoredEscapedAndRenamedBack)
{
    // Names the engine keeps for itself are stored with "_.usr" added, as a backup stores them.
    // A name with "/x" stands for a folder just below the computer folder, beside the version folder.
    const QStringList names = {".txruvo-three", "x_.chk", "p.jpg_THINT", "p_THSML",   "p_thtin",
                               "v_THVID",       "a_.usr", "X_.CHK",      "ann.ver/x", "ann.VER/x"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const bool isFolder = name.contains('/');
        const QString typed = isFolder ? name.section('/', 0, 0) : name;
        const QString from = isFolder ? "/Office/top" : "/Office/docs/n.txt";
        const QString to = isFolder ? "/Office/" + typed : "/Office/docs/" + typed;
        storeFile(isFolder ? "/Office/top/x" : "/Office/docs/n.txt", {}, 0);
        addFiles({isFolder ? "/Office/top/x" : "/Office/docs/n.txt"});
        RenameRecorder recorder;
        rename(recorder, {item(from, to)}, 2);
        EXPECT_EQ(recorder.log.entries().value(1), "finish (main)") << recorder.log.entries().join(", ").toStdString();
        EXPECT_TRUE(QFileInfo::exists(dataRoot() + to + "_.usr")) << driveFiles().join(", ").toStdString();
        EXPECT_FALSE(QFileInfo::exists(dataRoot() + to));
        EXPECT_EQ(QFileInfo::exists(dataRoot() + to + "_.usr_.chk"), !isFolder) << "a file's marker moves with it";
        EXPECT_TRUE(indexedFiles().contains(isFolder ? to + "/x" : to)) << indexedFiles().join(", ").toStdString();

        // The stored item is found by its user's name, and gets a plain one back.
        RenameRecorder back;
        rename(back, {item(to, from)}, 2);
        EXPECT_EQ(back.log.entries().value(1), "finish (main)") << back.log.entries().join(", ").toStdString();
        EXPECT_TRUE(QFileInfo::exists(dataRoot() + from));
        EXPECT_FALSE(QFileInfo::exists(dataRoot() + to + "_.usr"));
        EXPECT_TRUE(indexedFiles().contains(isFolder ? from + "/x" : from));
    }
}

TEST_F(RenameControllerTest, AnImageMovesWithItsMarkerThumbnailsAndEveryVersion)
{
    storeFile("/Office/pics/p \"$'.png", {"_THINT", "_THSML", "_THTIN"}, 3);
    storeFile("/Office/pics/keep.png", {"_THINT", "_THSML", "_THTIN"}, 1);
    const QStringList before = driveFiles();
    RenameRecorder recorder;
    rename(recorder, {item("/Office/pics/p \"$'.png", "/Office/pics/q $\".png")}, 2);
    EXPECT_EQ(recorder.log.entries(),
              QStringList({"data /Office/pics/p \"$'.png -> /Office/pics/q $\".png (main)", "finish (main)"}));
    QStringList expected;
    for (QString path : before)
        expected << path.replace("p \"$'.png", "q $\".png");
    expected.sort();
    EXPECT_EQ(driveFiles(), expected);
    QStringList rows;
    for (QString row : fileRows())
        rows << row.remove('\'');
    rows.sort();
    EXPECT_EQ(rows, QStringList({"/Office/docs/n.txt", "/Office/pics/keep.png", "/Office/pics/q $\".png"}));
}

// A name too long for its companions' suffixes has them under the engine's shortened names
// (255 bytes at most): they move with it, each to its new name's.
TEST_F(RenameControllerTest, ALongNamesShortenedMarkerAndVersionsMoveWithIt)
{
    const QString oldName = QString(248, 'o') + ".txt";
    const QString newName = QString(248, 'n') + ".txt";
    ASSERT_NE(StoredItemNames::markerName(oldName), oldName + "_.chk") << "the fixture's names are shortened";
    addFiles({"/Office/docs/" + oldName});
    const QString versions = "/Office/" + StoredItemNames::versionFolderName("ann") + "/docs/";
    const auto store = [&](const QString &name) {
        QStringList files{"/Office/docs/" + name, "/Office/docs/" + StoredItemNames::markerName(name)};
        for (const int slot : {1, 2})
            files << versions + StoredItemNames::versionName(name, slot)
                  << versions + StoredItemNames::markerVersionName(name, slot);
        files.sort();
        return files;
    };
    for (const QString &file : store(oldName))
        writeText(dataRoot() + file, "stored");
    RenameRecorder recorder;
    rename(recorder, {item("/Office/docs/" + oldName, "/Office/docs/" + newName)}, 2);
    EXPECT_EQ(recorder.log.entries().last(), "finish (main)");
    EXPECT_EQ(driveFiles().filter("/Office/"), store(newName));
}

TEST_F(RenameControllerTest, ThumbnailsByKindAndFoldersMoveAlone)
{
    const QList<QPair<QString, int>> cases = {{"clip.MOV", 4}, {"pic.jpeg", 3}, {"notes.txt", 0}};
    for (const auto &[name, thumbnails] : cases) {
        SCOPED_TRACE(name.toStdString());
        const QStringList all = {"_THINT", "_THSML", "_THTIN", "_THVID"};
        storeFile("/Office/media/" + name, all, 0);
        addFiles({"/Office/media/" + name});
        RenameRecorder recorder;
        rename(recorder, {item("/Office/media/" + name, "/Office/media/new-" + name)}, 2);
        int moved = 0;
        for (const QString &suffix : all)
            moved += QFile::exists(dataRoot() + "/Office/media/new-" + name + suffix) ? 1 : 0;
        EXPECT_EQ(moved, thumbnails);
    }
    // A folder moves alone, with everything in it, and its records follow.
    storeFile("/Office/pics/keep.png", {"_THINT"}, 1);
    const QStringList before = driveFiles();
    RenameRecorder recorder;
    rename(recorder, {item("/Office/pics", "/Office/photos")}, 2);
    EXPECT_EQ(recorder.log.entries().value(1), "finish (main)");
    QStringList expected;
    for (QString path : before)
        expected << path.replace("/Office/pics/", "/Office/photos/");
    expected.sort();
    EXPECT_EQ(driveFiles(), expected);
    EXPECT_TRUE(fileRows().contains("'/Office/photos/''keep.png'")) << fileRows().join(", ").toStdString();
}

TEST_F(RenameControllerTest, AnIndexKeptWithoutComputerFoldersRenamesBelowTheComputerFolderOnTheDrive)
{
    addFiles({"/notes/n.txt"});
    storeFile("/Office/notes/n.txt", {}, 2);
    RenameRecorder recorder;
    rename(recorder, {item("/notes/n.txt", "/notes/m.txt")}, 2, "/Office", "/Office");
    EXPECT_EQ(recorder.log.entries().value(0), "data /notes/n.txt -> /notes/m.txt (main)");
    EXPECT_TRUE(QFile::exists(dataRoot() + "/Office/notes/m.txt"));
    EXPECT_TRUE(QFile::exists(dataRoot() + "/Office/notes/m.txt_.chk"));
    EXPECT_TRUE(QFile::exists(versions() + "/notes/m.txt.qlvn002"));
    EXPECT_FALSE(QFile::exists(dataRoot() + "/Office/notes/n.txt"));
    EXPECT_TRUE(fileRows().contains("'/notes/''m.txt'")) << fileRows().join(", ").toStdString();
    // An item the index names with the computer folder keeps its path as it stands.
    storeFile("/Office/pics/keep.png", {}, 0);
    RenameRecorder again;
    rename(again, {item("/Office/pics/keep.png", "/Office/pics/kept.png")}, 2, "/Office", "/Office");
    EXPECT_TRUE(QFile::exists(dataRoot() + "/Office/pics/kept.png"));
}

// No folder chosen on a machine named "vm": the drive keeps the backups in "/vm", and the
// index keeps paths as they were backed up, "/vm/docs" among them. That folder is renamed
// where it lies, and the folder "/docs" backed up from the root keeps its stored copy.
TEST_F(RenameControllerTest, AFolderNamedLikeTheMachineIsRenamedWhereTheDriveKeepsIt)
{
    addFiles({"/vm/docs/a.txt", "/docs/a.txt"});
    writeText(dataRoot() + "/vm/vm/docs/a.txt", "of /vm/docs");
    writeText(dataRoot() + "/vm/docs/a.txt", "of /docs");
    RenameRecorder recorder;
    rename(recorder, {item("/vm/docs/a.txt", "/vm/docs/b.txt")}, 2, "/vm", "");
    EXPECT_EQ(recorder.log.entries().value(0), "data /vm/docs/a.txt -> /vm/docs/b.txt (main)");
    EXPECT_EQ(readText(dataRoot() + "/vm/vm/docs/b.txt"), "of /vm/docs");
    EXPECT_EQ(readText(dataRoot() + "/vm/docs/a.txt"), "of /docs");
    EXPECT_FALSE(QFile::exists(dataRoot() + "/vm/docs/b.txt"));
}

TEST_F(RenameControllerTest, AnExistingDestinationIsNeverReplaced)
{
    storeFile("/Office/pics/p \"$'.png", {}, 1);
    storeFile("/Office/pics/keep.png", {}, 1);
    const QStringList before = driveFiles();
    RenameRecorder recorder;
    rename(recorder,
           {item("/Office/pics/p \"$'.png", "/Office/pics/keep.png"), item("/Office/docs/n.txt", "/Office/docs/m.txt")},
           1);
    EXPECT_EQ(recorder.log.entries(),
              QStringList{"fail " + dataRoot() + "/Office/pics/p \"$'.png: File exists (main)"});
    // Both stay as they were, and the batch ended there.
    EXPECT_EQ(driveFiles(), before);
    EXPECT_EQ(readText(dataRoot() + "/Office/pics/keep.png"), "item");
}

TEST_F(RenameControllerTest, IndexFailuresAreReportedPerItem)
{
    storeFile("/Office/docs/n.txt", {}, 0);
    spoilIndex();
    RenameRecorder recorder;
    rename(recorder, {item("/Office/docs/n.txt", "/Office/docs/m.txt")}, 1);
    EXPECT_EQ(recorder.log.entries(), QStringList{"fail /Office/docs/n.txt: Database update failed (main)"});
    EXPECT_TRUE(QFile::exists(dataRoot() + "/Office/docs/m.txt"));
}

TEST_F(RenameControllerTest, NothingMovesWithoutAnIndexUser)
{
    storeFile("/Office/docs/n.txt", {}, 0);
    enterSyncModeWithoutSyncUser();
    const QStringList before = driveFiles();
    RenameRecorder recorder;
    rename(recorder, {item("/Office/docs/n.txt", "/Office/docs/m.txt")}, 1);
    ASSERT_EQ(recorder.log.size(), 1);
    EXPECT_TRUE(recorder.log.entries().first().startsWith("fail ")) << recorder.log.entries().first().toStdString();
    EXPECT_EQ(driveFiles(), before);
}

}  // namespace
