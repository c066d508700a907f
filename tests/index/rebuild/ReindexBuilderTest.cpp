/*
 * Tests ReindexBuilder against a real index folder under the sandbox root, with `kUser`'s main
 * index at `ldb/ann.qlenc`. Each test drives the builder in the order `start`, then `addFile`,
 * then `finish` or `abandon`, and reads the result back through FMDatabase as row counts and
 * joined folder-plus-file names. The cases cover whole replacement of the main index, unfinished
 * builders, leftover `_reindex` files, two rebuilds at once, an unwritable folder, a FAT32 drive
 * image, a reader holding a snapshot, and a process killed mid-swap. Most tests end by checking
 * that the folder holds only the main index.
 */
#include "index/rebuild/ReindexBuilder.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "support/DriveImage.h"
#include "support/IsolatedRerun.h"
#include "support/QtPrinters.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class ReindexBuilderTest : public SandboxFixture
{
protected:
    static inline const QString kUser = "ann";

    static IndexTimings timings()
    {
        IndexTimings timings;
        // Both delays are zero so that no test spends time waiting on them.
        timings.openWait = std::chrono::milliseconds(0);
        timings.mergePause = std::chrono::milliseconds(0);
        return timings;
    }

    QString folder() const { return root() + "/ldb"; }
    QString mainIndexPath() const { return folder() + "/" + kUser + ".qlenc"; }

    static IndexRows::FileValues file(const QString &name, const QString &version = "1")
    {
        // Only the name and version vary between calls; every other value is fixed, so rows differ
        // only where a test means them to.
        return {name, "2014-05-06 10:11:12 +0000", "10", version, "fid", "/Office", "enc"};
    }

    // Rebuilds the main index with `count` files named prefix0, prefix1... in /Office/f<n / 10>.
    bool rebuild(int count, const QString &prefix, QString *error = nullptr)
    {
        ReindexBuilder builder(folder(), kUser, timings());
        if (!builder.start(error))
            return false;
        for (int n = 0; n < count; ++n)
            builder.addFile(QStringLiteral("/Office/f%1").arg(n / 10), file(prefix + QString::number(n)));
        return builder.finish(error);
    }

    static QString single(FMDatabase &db, const QString &sql)
    {
        auto rows = db.executeQuery(sql);
        // A failed query or an empty result gives "(no row)", so an assertion shows a readable
        // mismatch instead of reading a missing row.
        return rows && rows->next() ? rows->stringForColumnIndex(0) : QString("(no row)");
    }
    QString fileCount() const
    {
        FMDatabase db(mainIndexPath());
        // "(no index)" marks a main index that would not open, which is distinct from a count of
        // zero.
        return db.open() ? single(db, "SELECT count(*) FROM qlfile") : QString("(no index)");
    }
    QStringList files() const
    {
        FMDatabase db(mainIndexPath());
        QStringList names;
        if (!db.open())
            return names;
        // The stored names carry their own single quotes, so a joined row reads like
        // '/Office/a/''1.txt'. ORDER BY 1 sorts on that joined text.
        auto rows =
            db.executeQuery("SELECT qlfolder.NAME || qlfile.NAME FROM qlfile JOIN qlfolder USING (DIRID) ORDER BY 1");
        while (rows && rows->next())
            names << rows->stringForColumnIndex(0);
        return names;
    }
    // Only regular files are listed, sorted by name, so a `_reindex` file or any other leftover
    // beside the main index shows up in the comparison.
    QStringList indexFolderEntries() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(ReindexBuilderTest, WritesFolderByFolderAndReplacesTheMainIndex)
{
    ASSERT_TRUE(rebuild(3, "old"));
    ASSERT_EQ(fileCount(), "3");

    ReindexBuilder builder(folder(), kUser, timings());
    QString error;
    ASSERT_TRUE(builder.start(&error)) << error.toStdString();
    builder.addFile("/Office/a", file("1.txt"));
    builder.addFile("/Office/a", file("2.txt"));
    builder.addFile("/Office/b/c", file("3.txt"));
    builder.addFile("/Office", file("top.txt"));
    // A folder that comes back later is added to; the first of two equal names
    // stays, and a name in another letter case is another file.
    builder.addFile("/Office/a", file("4.txt"));
    builder.addFile("/Office/a", file("1.txt", "9"));
    builder.addFile("/Office/a", file("1.TXT", "9"));
    ASSERT_TRUE(builder.finish(&error)) << error.toStdString();

    // '/Office/''top.txt' sorts first because the quote character comes before 'a'. 1.TXT comes
    // before 1.txt because capitals sort ahead of lower case. The second 1.txt, with version 9, is
    // absent.
    EXPECT_EQ(files(), (QStringList{"'/Office/''top.txt'", "'/Office/a/''1.TXT'", "'/Office/a/''1.txt'",
                                    "'/Office/a/''2.txt'", "'/Office/a/''4.txt'", "'/Office/b/c/''3.txt'"}));
    // The expected value is 3 even though /Office/a ends with four files. The adds to that folder
    // come in runs of two and then three, split by the adds to other folders.
    EXPECT_EQ(builder.largestHeldFolder(), 3);
    EXPECT_EQ(indexFolderEntries(), QStringList{kUser + ".qlenc"});
}

TEST_F(ReindexBuilderTest, AnAbandonedRebuildLeavesTheMainIndexAsItWas)
{
    ASSERT_TRUE(rebuild(5, "old"));
    {
        ReindexBuilder builder(folder(), kUser, timings());
        ASSERT_TRUE(builder.start(nullptr));
        builder.addFile("/Office/new", file("new.txt"));
        // Both the abandoned builder and the one destroyed unfinished had started and added a row
        // before ending.
        builder.abandon();
    }
    {
        // Destroyed unfinished: the same.
        ReindexBuilder builder(folder(), kUser, timings());
        ASSERT_TRUE(builder.start(nullptr));
        builder.addFile("/Office/new", file("new.txt"));
    }
    // The main index still has its five rows, so neither builder wrote new.txt into it.
    EXPECT_EQ(fileCount(), "5");
    EXPECT_EQ(indexFolderEntries(), QStringList{kUser + ".qlenc"});
}

TEST_F(ReindexBuilderTest, ARebuildLeftBehindDoesNotLendItsRowsToTheNext)
{
    ASSERT_TRUE(rebuild(4, "first"));
    // As a rebuild killed after its commit, before its swap, leaves it.
    ASSERT_TRUE(QFile::copy(mainIndexPath(), folder() + "/" + kUser + "_reindex.qlenc"));
    ASSERT_TRUE(rebuild(1, "second"));
    // Only second0 is present: the four "first" rows in the left-behind copy did not enter the new
    // index.
    EXPECT_EQ(files(), QStringList{"'/Office/f0/''second0'"});

    // Found at the next start, with no rebuild running: it goes; beside a running one, it stays.
    const QString left = folder() + "/" + kUser + "_reindex.qlenc";
    ASSERT_TRUE(QFile::copy(mainIndexPath(), left));
    {
        ReindexBuilder running(folder(), kUser, timings());
        ASSERT_TRUE(running.start(nullptr));
        // A running builder owns the `_reindex` file, so clearing leftovers beside it has to keep
        // that file.
        ReindexBuilder::clearLeftovers(folder(), kUser);
        EXPECT_TRUE(QFile::exists(left)) << "the running rebuild's own";
    }
    ASSERT_TRUE(QFile::copy(mainIndexPath(), left));
    // With no builder running, the same file counts as a leftover and is removed.
    ReindexBuilder::clearLeftovers(folder(), kUser);
    EXPECT_EQ(indexFolderEntries(), QStringList{kUser + ".qlenc"});
}

// Two client windows rebuild the index at once: the second waits for the first to end, and neither
// takes the other's work away; each replaces the index whole, and the last one's rows stay.
TEST_F(ReindexBuilderTest, ARebuildStartedWhileAnotherRunsWaitsForItAndBothReplaceTheIndex)
{
    ASSERT_TRUE(rebuild(2, "old"));
    ReindexBuilder first(folder(), kUser, timings());
    QString firstError;
    ASSERT_TRUE(first.start(&firstError)) << firstError.toStdString();
    std::atomic<bool> secondBegun{false};
    bool secondReplaced = false;
    QString secondError;
    std::thread second([&] {
        secondBegun = true;
        secondReplaced = rebuild(3, "second", &secondError);
    });
    // Spins until the thread is running, so the second rebuild's start overlaps the first
    // builder's adds.
    while (!secondBegun)
        std::this_thread::yield();
    // 20000 files over 200 folders (n / 100) keep the first rebuild busy long enough that the
    // second has to wait for it.
    for (int n = 0; n < 20000; ++n)
        first.addFile(QStringLiteral("/Office/f%1").arg(n / 100), file(QStringLiteral("first%1").arg(n)));
    EXPECT_TRUE(first.finish(&firstError)) << firstError.toStdString();
    second.join();
    EXPECT_TRUE(secondReplaced) << secondError.toStdString();
    // The second rebuild's three rows are the ones that stay, with none of the first's 20000.
    EXPECT_EQ(files(), (QStringList{"'/Office/f0/''second0'", "'/Office/f0/''second1'", "'/Office/f0/''second2'"}));
    EXPECT_EQ(indexFolderEntries(), QStringList{kUser + ".qlenc"});
}

TEST_F(ReindexBuilderTest, AnUnwritableIndexFolderIsAClearErrorAndLosesNothing)
{
    if (rerunAsAnotherUser())  // root writes in any folder
        return;
    ASSERT_TRUE(rebuild(2, "old"));
    // With read and execute only, even the owner cannot create files in the folder.
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ASSERT_FALSE(QFile(folder() + "/probe").open(QIODevice::WriteOnly)) << "the folder refuses its owner's writes";
    QString error;
    EXPECT_FALSE(rebuild(1, "new", &error));
    EXPECT_FALSE(error.isEmpty());
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The two old rows are intact after the rebuild failed.
    EXPECT_EQ(fileCount(), "2");
}

// A FAT32 stick of real size through fusefat does not give back the pages the database writes: the
// rebuild cannot start there, says why, and leaves no re-index file on the drive.
TEST_F(ReindexBuilderTest, ARebuildThatCannotStartSaysWhyAndLeavesNoReindexFile)
{
    using FileSystem = DriveImage::FileSystem;
    const DriveImage drive(FileSystem::Fat32, root() + "/drive", DriveImage::userDriveOptions(FileSystem::Fat32),
                           DriveImage::kRealSizeMiB);
    ASSERT_TRUE(drive.isMounted()) << qPrintable(drive.reason());
    const QString indexFolder = drive.mountPoint() + "/ldb";
    {
        ReindexBuilder builder(indexFolder, kUser, timings());
        QString error;
        ASSERT_FALSE(builder.start(&error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Hidden files are included so that a dot-named re-index file is caught too. On failure, the
    // message lists every entry in the folder.
    EXPECT_TRUE(QDir(indexFolder).entryList(QDir::Files | QDir::Hidden).filter("_reindex").isEmpty())
        << QDir(indexFolder).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString();
}

TEST_F(ReindexBuilderTest, AReaderOfTheMainIndexSeesTheOldIndexOrTheNewNeverAMix)
{
    ASSERT_TRUE(rebuild(30, "old"));
    FMDatabase reader(mainIndexPath());
    ASSERT_TRUE(reader.open());
    // A deferred transaction takes its snapshot at the first read that follows.
    ASSERT_TRUE(reader.beginDeferredTransaction());
    ASSERT_EQ(single(reader, "SELECT count(*) FROM qlfile"), "30");

    ASSERT_TRUE(rebuild(7, "new"));
    EXPECT_EQ(single(reader, "SELECT count(*) FROM qlfile"), "30") << "a read transaction keeps its snapshot";
    reader.commit();
    // Once the transaction ends, the same connection sees the replaced index with its 7 rows.
    EXPECT_EQ(single(reader, "SELECT count(*) FROM qlfile"), "7");
    EXPECT_EQ(single(reader, "PRAGMA integrity_check"), "ok");
    reader.close();
    EXPECT_EQ(fileCount(), "7");
}

TEST_F(ReindexBuilderTest, AProcessKilledWhileReplacingTheIndexLeavesOneReadableIndex)
{
    // Two complete indices to swap in turn, large enough that a swap takes a while.
    constexpr int kOld = 20000;
    constexpr int kNew = 15000;
    ASSERT_TRUE(rebuild(kNew, "new"));
    // The new index is moved aside first, and then the old one is rebuilt and copied. The main
    // index therefore starts as the old one, and each source stays a complete index.
    ASSERT_TRUE(QFile::rename(mainIndexPath(), folder() + "/new.qlenc"));
    ASSERT_TRUE(rebuild(kOld, "old"));
    ASSERT_TRUE(QFile::copy(mainIndexPath(), folder() + "/old.qlenc"));

    // The kill delays are spread so that different runs stop at different points within a swap.
    for (int killAfterMs : {5, 20, 45, 80, 130}) {
        SCOPED_TRACE(killAfterMs);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child swaps the two sources in alternately and never stops; only SIGKILL ends it.
        if (child == 0) {
            FMDatabase target(mainIndexPath());
            FMDatabase sources[] = {FMDatabase(folder() + "/new.qlenc"), FMDatabase(folder() + "/old.qlenc")};
            target.open();
            sources[0].open();
            sources[1].open();
            for (int round = 0;; ++round)
                target.replaceContentsWith(sources[round % 2]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        FMDatabase db(mainIndexPath());
        ASSERT_TRUE(db.open());
        EXPECT_EQ(single(db, "PRAGMA integrity_check"), "ok");
        const QString count = single(db, "SELECT count(*) FROM qlfile");
        // The count must match one whole index, 20000 or 15000, and never a partial one.
        EXPECT_TRUE(count == QString::number(kOld) || count == QString::number(kNew)) << count.toStdString();
    }
}
