/*
 * Tests for merging finished journal files into the main index, built on the IndexFixture helpers.
 * addFiles and writeJournal set up index contents and journals. mergeJournals runs a merge,
 * optionally with a sleeper called at each pause. fileRows, folderRows, column and folderEntries
 * read back the result. The cases cover pacing by pauses, stopping with rollback, how folders are
 * made and removed, the order journals apply in, failures that keep their journal, the switch to
 * write-ahead logging and the thumbnail flag.
 */
#include "IndexFixture.h"
#include "index/journals/JournalFiles.h"

#include "index/IndexMerge.h"
#include "index/IndexSchema.h"
#include "index/journals/FinishedJournals.h"

#include <QFile>

#include <atomic>

class MergeTest : public IndexFixture
{
protected:
    // The version numbers of the files, in row order.
    QStringList versions() const
    {
        // Joins each row's FILEID, NAME and FILE_OR_FOLDER, ordered by FILEID; the version test
        // below reads the backed-up version (2 or 3) from the FILE_OR_FOLDER column.
        return column("SELECT FILEID || ' ' || NAME || ' ' || FILE_OR_FOLDER FROM qlfile ORDER BY FILEID");
    }
};

TEST_F(MergeTest, PausesAfterEveryFiftyStatementsCountingFolderAttemptsAndRows)
{
    // Pairs a journal size with the number of sleeper calls it should cause.
    struct Case
    {
        int files;
        int pauses;
    };
    // One failed insert of the present folder, then one statement per row.
    for (const Case &c : {Case{120, 2}, Case{99, 2}, Case{98, 1}}) {
        // Worked counts: 120 rows plus the folder attempt make 121 statements, so pauses fall
        // after the 50th and 100th. 99 rows make 100 statements, still two pauses. 98 rows make
        // 99, so only one.
        SCOPED_TRACE(c.files);
        // Each case starts from an empty drive folder, so no index or journal from an earlier case
        // is left.
        QDir(folder()).removeRecursively();
        addFiles({"/Office/present.txt"});
        QList<JournalRow> rows;
        for (int i = 0; i < c.files; ++i)
            rows.append({QString("/Office/f%1.txt").arg(i)});
        writeJournal(rows);
        int pauses = 0;
        // The sleeper only counts its calls and ignores the duration, so the test never waits.
        ASSERT_TRUE(mergeJournals([&pauses](std::chrono::milliseconds) { ++pauses; }));
        EXPECT_EQ(pauses, c.pauses);
        // The present file plus every journal row, e.g. 121 rows for 120 files.
        EXPECT_EQ(fileRows().size(), c.files + 1);
    }
}

TEST_F(MergeTest, AMergeStoppedMidJournalRollsItBackUncountedAndTheNextStartMergesItWhole)
{
    addFiles({"/Office/present.txt"});
    QList<JournalRow> rows;
    for (int i = 0; i < 120; ++i)
        rows.append({QString("/Office/f%1.txt").arg(i)});
    writeJournal(rows);
    // The program ends during the merge's first pause, as often as a journal may fail.
    for (int attempt = 0; attempt < DataBaseWrapper::kMaxMergeAttempts; ++attempt) {
        // A fresh flag per attempt: the sleeper sets it at the first pause, and setMergeStop hands
        // the merge the same flag, so the merge ends there.
        std::atomic<bool> stop{false};
        // DataBaseWrapper builds its TXDatabaseWrapper through this factory, which lets the test
        // attach the sleeper and the stop flag before the merge runs.
        DataBaseWrapper merger([&stop] {
            auto wrapper = std::make_unique<TXDatabaseWrapper>(kShortTimings);
            wrapper->setSleeper([&stop](std::chrono::milliseconds) { stop = true; });
            wrapper->setMergeStop(&stop);
            return wrapper;
        });
        EXPECT_FALSE(merger.updateMasterDataBase(folder(), kUser));
        EXPECT_TRUE(stop);
        EXPECT_EQ(fileRows().size(), 1) << "nothing of the journal under way stays";
    }
    // Running exactly kMaxMergeAttempts stopped merges shows that stops do not use up the
    // journal's attempts.
    EXPECT_EQ(FinishedJournals::namesOldestFirst(folder()).size(), 1) << "a stop is no failure: the journal waits";

    // An unhindered merge then applies all 120 rows in one go, 121 with the present file, and no
    // journal remains.
    ASSERT_TRUE(mergeJournals());
    EXPECT_EQ(fileRows().size(), 121);
    EXPECT_TRUE(FinishedJournals::namesOldestFirst(folder()).isEmpty());
}

// The program's end comes while the merge readies its journal: the main index is not opened (keying and
// readying it is the longest step before the merge could stop), and the journal waits for the next start.
TEST_F(MergeTest, AMergeTheProgramsEndStopsBeforeItsFirstStatementNeverOpensTheMainIndex)
{
    writeJournal({{"/Office/a.txt"}});
    ASSERT_FALSE(QFile::exists(mainIndexPath()));
    // Set before the merge starts, so the first check already finds it and the merge fails with
    // kStoppedText before any statement.
    const std::atomic<bool> stop{true};
    DataBaseWrapper merger([&stop] {
        auto wrapper = std::make_unique<TXDatabaseWrapper>(kShortTimings);
        wrapper->setMergeStop(&stop);
        return wrapper;
    });
    EXPECT_FALSE(merger.updateMasterDataBase(folder(), kUser));
    EXPECT_EQ(merger.outcome().failure, IndexMerge::kStoppedText);
    EXPECT_FALSE(QFile::exists(mainIndexPath())) << "the main index was opened";
    EXPECT_EQ(FinishedJournals::namesOldestFirst(folder()).size(), 1) << "the journal waits";

    // The kept journal then merges normally and creates the index with its single file.
    ASSERT_TRUE(mergeJournals());
    EXPECT_EQ(fileRows().size(), 1);
}

TEST_F(MergeTest, NewFoldersAreMadeUpToTheFirstPresentOne)
{
    // On a fresh drive the root comes first, then ann's folder, then each missing parent in turn,
    // which fixes the expected row order.
    addFiles({"/Office/Users/ann/a.txt"});
    addFiles({"/Office/Users/ann/new/deep/b.txt", "/top.txt"});
    // Folder and file names are stored wrapped in single quotes, and fileRows joins a file's
    // folder name with its own name.
    EXPECT_EQ(folderRows(), QStringList({"'/'", "'/Office/Users/ann/'", "'/Office/Users/'", "'/Office/'",
                                         "'/Office/Users/ann/new/deep/'", "'/Office/Users/ann/new/'"}));
    EXPECT_EQ(fileRows(),
              QStringList({"'/Office/Users/ann/''a.txt'", "'/Office/Users/ann/new/deep/''b.txt'", "'/''top.txt'"}));
    // Every made folder gets the same date, size and level values, so DISTINCT yields one row.
    EXPECT_EQ(column("SELECT DISTINCT FILE_LMD || ' ' || FILE_SIZE || ' ' || LEVEL_NO FROM qlfolder"),
              QStringList{"0000 000 1024 0"});
}

TEST_F(MergeTest, ABackedUpFileAgainUpdatesItsRowAndOnlyVersionOtherThanOneChangesTheVersion)
{
    // newVersion is the second backup's version, and expectedVersion is what FILE_OR_FOLDER must
    // then hold.
    struct Case
    {
        int newVersion;
        QString expectedVersion;
    };
    // Version 1 keeps the earlier 2, while version 3 replaces it.
    for (const Case &c : {Case{1, "2"}, Case{3, "3"}}) {
        SCOPED_TRACE(c.newVersion);
        QDir(folder()).removeRecursively();
        writeJournal({{"/Docs/Report.doc", "INSERT", 100, 2, "first"}});
        ASSERT_TRUE(mergeJournals());
        writeJournal({{"/Docs/Report.doc", "INSERT", 250, c.newVersion, "second"}});
        ASSERT_TRUE(mergeJournals());
        // A single row with FILEID 1 shows the second backup updated the first row in place; size
        // and encrypted name take the new values in both cases.
        EXPECT_EQ(column("SELECT FILEID || ' ' || NAME || ' ' || FILE_SIZE || ' ' || FILE_OR_FOLDER || ' ' || ENC_NAME "
                         "FROM qlfile"),
                  QStringList{"1 'Report.doc' 250 " + c.expectedVersion + " second"});
    }
}

TEST_F(MergeTest, DeletionsRemoveExactlyTheNamedItem)
{
    struct Case
    {
        QString deleted;
        QStringList remaining;
        QStringList goneFolders;
    };
    // These paths make seven folders: the root, /Office/, /Office/old/, /Office/old/sub/,
    // /Office/old2/, /x_y/ and /xzy/.
    const QStringList indexed = {"/Office/old/a.txt",  "/Office/old/sub/b.txt",
                                 "/Office/old2/c.txt", "/Office/a_c.txt",
                                 "/Office/abc.txt",    "/x_y/d.txt",
                                 "/xzy/e.txt",         "/a.txt"};
    // Each case guards a near miss: /Office/old/ must spare old2, a_c.txt must spare abc.txt, x_y
    // must spare xzy, /a.txt must spare /Office/old/a.txt, and / must empty everything but the
    // root folder.
    const QList<Case> cases = {
        {"/Office/old/",
         {"'/Office/old2/''c.txt'", "'/Office/''a_c.txt'", "'/Office/''abc.txt'", "'/x_y/''d.txt'", "'/xzy/''e.txt'",
          "'/''a.txt'"},
         {"'/Office/old/'", "'/Office/old/sub/'"}},
        {"/Office/a_c.txt",
         {"'/Office/old/''a.txt'", "'/Office/old/sub/''b.txt'", "'/Office/old2/''c.txt'", "'/Office/''abc.txt'",
          "'/x_y/''d.txt'", "'/xzy/''e.txt'", "'/''a.txt'"},
         {}},
        {"/x_y/",
         {"'/Office/old/''a.txt'", "'/Office/old/sub/''b.txt'", "'/Office/old2/''c.txt'", "'/Office/''a_c.txt'",
          "'/Office/''abc.txt'", "'/xzy/''e.txt'", "'/''a.txt'"},
         {"'/x_y/'"}},
        {"/a.txt",
         {"'/Office/old/''a.txt'", "'/Office/old/sub/''b.txt'", "'/Office/old2/''c.txt'", "'/Office/''a_c.txt'",
          "'/Office/''abc.txt'", "'/x_y/''d.txt'", "'/xzy/''e.txt'"},
         {}},
        {"/", {}, {"'/Office/'", "'/Office/old/'", "'/Office/old/sub/'", "'/Office/old2/'", "'/x_y/'", "'/xzy/'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deleted.toStdString());
        QDir(folder()).removeRecursively();
        addFiles(indexed);
        writeJournal({{c.deleted, "DELETE"}});
        ASSERT_TRUE(mergeJournals());
        // Both lists are sorted because only the set of remaining rows is checked, not their
        // order.
        QStringList files = fileRows();
        files.sort();
        QStringList expected = c.remaining;
        expected.sort();
        EXPECT_EQ(files, expected);
        const QStringList folders = folderRows();
        // Seven folders before the deletion minus those the case expects gone, e.g. 7 - 2 = 5 for
        // /Office/old/.
        EXPECT_EQ(folders.size(), 7 - c.goneFolders.size()) << folders.join(" ").toStdString();
        for (const QString &gone : c.goneFolders)
            EXPECT_FALSE(folders.contains(gone)) << gone.toStdString();
        // The root folder row stays even when / itself is deleted.
        EXPECT_TRUE(folders.contains("'/'"));
    }
}

TEST_F(MergeTest, ManyFolderDeletionsInOneJournalRemoveExactlyTheirSubtrees)
{
    // More deleted folders than one statement takes, between a file deletion
    // and a folder whose name only begins like a deleted one's.
    QStringList indexed{"/many/d1/f.txt", "/many/d10x/f.txt"};
    QList<JournalRow> deletions{{"/many/d1/f.txt", "DELETE"}};
    QStringList expectedFiles{"'/many/d10x/''f.txt'"};
    // For folders 2 to 299, every third one (3, 6, ..., 297, 99 folders) keeps both its files, and
    // the other 199 are deleted whole.
    for (int folder = 2; folder < 300; ++folder) {
        indexed << QStringLiteral("/many/d%1/f.txt").arg(folder) << QStringLiteral("/many/d%1/sub/g.txt").arg(folder);
        if (folder % 3 == 0) {
            expectedFiles << QStringLiteral("'/many/d%1/''f.txt'").arg(folder)
                          << QStringLiteral("'/many/d%1/sub/''g.txt'").arg(folder);
        } else {
            deletions.append({QStringLiteral("/many/d%1/").arg(folder), "DELETE"});
        }
    }
    addFiles(indexed);
    writeJournal(deletions);
    ASSERT_TRUE(mergeJournals());
    QStringList files = fileRows();
    files.sort();
    expectedFiles.sort();
    EXPECT_EQ(files, expectedFiles);
    // The root, /many/, d1, d10x and the kept folders with their sub folders.
    EXPECT_EQ(folderRows().size(), 4 + 2 * 99);
    // Deleting d1's only file leaves its folder row.
    EXPECT_TRUE(folderRows().contains("'/many/d1/'"));
    // d10 is deleted, while d10x, whose name begins with it, keeps its file.
    EXPECT_FALSE(folderRows().contains("'/many/d10/sub/'"));
}

TEST_F(MergeTest, AFileInAFolderWithWildcardsInItsNameGoesToThatFolder)
{
    addFiles({"/xzy/first.txt", "/x%y/second.txt"});
    addFiles({"/x_y/third.txt"});
    EXPECT_EQ(fileRows(), QStringList({"'/x%y/''second.txt'", "'/xzy/''first.txt'", "'/x_y/''third.txt'"}));
}

TEST_F(MergeTest, JournalsApplyInTheOrderWritten)
{
    addFiles({"/d/a.txt", "/d/b.txt"});
    // Within one second: the sequence number orders them.
    writeJournal({{"/d/a.txt", "DELETE"}});
    writeJournal({{"/d/a.txt"}});
    writeJournal({{"/d/b.txt"}});
    writeJournal({{"/d/b.txt", "DELETE"}});
    // Applied in order, a is deleted then re-added and b is re-added then deleted; the reverse
    // order would leave b instead of a.
    ASSERT_TRUE(mergeJournals());
    EXPECT_EQ(fileRows(), QStringList{"'/d/''a.txt'"});
}

TEST_F(MergeTest, JournalNamesOrderByTimeThenSequenceNumber)
{
    const QStringList written = {"2026-03-01 09.00.00 +0000_9.qlt", "2026-03-01 09.00.00 +0000_10.qlt",
                                 "2026-03-01 09.00.01 +0000_2.qlt"};
    for (const QString &name : written)
        writeText(folder() + "/" + name, "");
    // _9 sorts before _10, so the sequence number compares as a number, not as text; the later
    // second comes last even with sequence 2.
    EXPECT_EQ(FinishedJournals::namesOldestFirst(folder()), written);
}

TEST_F(MergeTest, RenameAndUpdateRowsChangeNothingButTheJournalIsMergedAndRemoved)
{
    addFiles({"/d/a.txt"});
    // The UPDATE row carries size 999, yet a.txt keeps the 100 it was added with.
    writeJournal({{"/d/b.txt", "RENAME"}, {"/d/a.txt", "UPDATE", 999}});
    ASSERT_TRUE(mergeJournals());
    EXPECT_EQ(column("SELECT NAME || ' ' || FILE_SIZE FROM qlfile"), QStringList{"'a.txt' 100"});
    // Only the main index file remains, so the journal counted as merged.
    EXPECT_EQ(folderEntries(), QStringList{"ann.qlenc"});
}

TEST_F(MergeTest, TheFirstMergeOnAFreshDriveMakesTheMainIndex)
{
    writeJournal({{"/d/a.txt"}});
    ASSERT_FALSE(QFile::exists(mainIndexPath()));
    ASSERT_TRUE(mergeJournals());
    EXPECT_EQ(folderRows(), QStringList({"'/'", "'/d/'"}));
    EXPECT_EQ(fileRows(), QStringList{"'/d/''a.txt'"});
}

TEST_F(MergeTest, AMergeThatFailsKeepsItsJournalForTheNextMerge)
{
    addFiles({"/d/a.txt"});
    writeJournal({{"/d/b.txt"}, {"/d/a.txt", "DELETE"}});
    {
        // Another connection holds the main index past the busy wait.
        FMDatabase holder(mainIndexPath());
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(holder.beginTransaction());
        EXPECT_FALSE(mergeJournals());
        ASSERT_TRUE(holder.rollback());
    }
    // The failed merge applied neither the addition nor the deletion.
    EXPECT_EQ(fileRows(), QStringList{"'/d/''a.txt'"});
    // The main index and the journal still waiting.
    ASSERT_EQ(folderEntries().size(), 2);
    EXPECT_TRUE(mergeJournals());
    // The kept journal now applies both rows: b.txt is added and a.txt deleted.
    EXPECT_EQ(fileRows(), QStringList{"'/d/''b.txt'"});
    EXPECT_EQ(folderEntries(), QStringList{"ann.qlenc"});
}

TEST_F(MergeTest, AMainIndexThatIsNotADatabaseIsLeftAloneAndTheJournalKept)
{
    // 4096 bytes of 'x' sit where the main index belongs.
    writeText(mainIndexPath(), QByteArray(4096, 'x'));
    writeJournal({{"/d/a.txt"}});
    EXPECT_FALSE(mergeJournals());
    // The merge neither rewrote nor replaced the unreadable file.
    EXPECT_EQ(readText(mainIndexPath()), QByteArray(4096, 'x'));
    // The journal is kept, and the damage noted for the user.
    EXPECT_EQ(folderEntries().filter(".qlt").size(), 1);
    EXPECT_TRUE(folderEntries().contains("ann.qlenc.damaged")) << folderEntries().join(", ").toStdString();
}

// A writer killed before its first commit leaves a journal of 0 bytes, which
// is finished as it is at the next start: it holds no table and nothing to
// merge, so it goes, and the journals after it merge in the same pass.
TEST_F(MergeTest, AnEmptyJournalLeftByAKilledWriterGoesAndTheNextOnesMergeInTheSamePass)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // An ended process: no process has this id.
    writeText(folder() + "/2014-05-06 10.11.12 +0000_1-4194305.qlt.progress", QByteArray());
    JournalFiles::finishAbandoned(folder());
    ASSERT_EQ(folderEntries(), QStringList{"2014-05-06 10.11.12 +0000_1-4194305.qlt"});
    writeJournal({{"/d/a.txt"}});
    writeJournal({{"/d/b.txt"}});
    EXPECT_TRUE(mergeJournals());
    EXPECT_EQ(fileRows(), QStringList({"'/d/''a.txt'", "'/d/''b.txt'"}));
    EXPECT_EQ(folderEntries(), QStringList{"ann.qlenc"});
}

TEST_F(MergeTest, AnIndexWrittenInRollbackModeIsSwitchedToWriteAheadLoggingSoReadersNeverWaitForAMerge)
{
    // Made as the format's steps describe: the switch to write-ahead logging
    // comes inside the transaction, where the library ignores it.
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        FMDatabase made(mainIndexPath());
        bool created = false;
        ASSERT_TRUE(made.open() && made.beginTransaction() && IndexSchema::createMainIndexIfMissing(made, &created));
        made.setWal();
        ASSERT_TRUE(made.commit());
    }
    // The mode is still delete here, so the switch to wal checked below comes from the merge.
    ASSERT_EQ(column("PRAGMA journal_mode"), QStringList{"delete"});

    QList<JournalRow> rows;
    // Sixty rows bring the merge to a pause, where the sleeper below runs.
    for (int i = 0; i < 60; ++i)
        rows.append({QString("/d/f%1.txt").arg(i)});
    writeJournal(rows);
    // At the merge's pause its transaction is open: a reader must get the index as it was.
    QStringList readDuringMerge;
    QString readerError;
    ASSERT_TRUE(mergeJournals([&](std::chrono::milliseconds) {
        // The reader opens its own connection with the short timings; if it were blocked, it would
        // leave an error instead of a count.
        FMDatabase reader(mainIndexPath(), kShortTimings.database);
        ASSERT_TRUE(reader.open());
        auto rowsRead = reader.executeQuery("SELECT COUNT(*) FROM qlfile");
        if (rowsRead && rowsRead->next())
            readDuringMerge.append(rowsRead->stringForColumnIndex(0));
        else
            readerError = reader.lastErrorMessage();
    }));
    EXPECT_EQ(readerError, "");
    // Exactly one pause, at which the reader saw none of the merge's uncommitted rows.
    EXPECT_EQ(readDuringMerge, QStringList{"0"});
    EXPECT_EQ(column("PRAGMA journal_mode"), QStringList{"wal"});
    EXPECT_EQ(fileRows().size(), 60);
}

TEST_F(MergeTest, ThumbnailFlagFollowsTheTextAfterTheLastDotInAnyLetterCase)
{
    struct Case
    {
        QString name;
        int thumb;
    };
    // In order: a remembered extension must not answer for a name without one.
    const QList<Case> cases = {{"a.png", 1},     {"png", 0},    {"b.PNG", 1}, {".jpeg", 1},
                               {"c.png.txt", 0}, {"d.", 0},     {"e.jp2", 1}, {"f.tiff", 1},
                               {"g.tifff", 0},   {"h.jpg ", 0}, {"i.GIF", 1}, {"j.pngx", 0}};
    QList<JournalRow> rows;
    QStringList expected;
    for (const Case &c : cases) {
        // One folder per file keeps the journal's path order the order above.
        rows.append({QString("/d%1/%2").arg(rows.size(), 2, 10, QChar('0')).arg(c.name)});
        expected.append(QString("'%1' %2").arg(c.name).arg(c.thumb));
    }
    writeJournal(rows);
    ASSERT_TRUE(mergeJournals());
    // e.g. c.png.txt gives 0 because only the text after the last dot counts, d. has nothing after
    // its dot, and "h.jpg " ends in a space.
    EXPECT_EQ(column("SELECT NAME || ' ' || THUMB FROM qlfile ORDER BY FILEID"), expected);
}

TEST_F(MergeTest, AMergeThatFailsAfterSettingTheNameIndexAsideLeavesTheIndexAsItWas)
{
    addFiles({"/keep/a.txt", "/old/b.txt"});
    {
        FMDatabase db(mainIndexPath());
        ASSERT_TRUE(db.open());
        // The trigger aborts every delete on qlfolder, so the journal's folder deletion fails
        // after its inserts.
        ASSERT_TRUE(db.executeUpdate(
            "CREATE TRIGGER refuse BEFORE DELETE ON qlfolder BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // Taken after the trigger exists, so the comparison below includes it.
    const QStringList schema = column("SELECT name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name");
    // More rows than the index holds files, then a deletion that fails.
    writeJournal({{"/new/c.txt"}, {"/new/d.txt"}, {"/new/e.txt"}, {"/old/", "DELETE"}});
    EXPECT_FALSE(mergeJournals());
    // Every table, index and trigger is as before, including any index the merge set aside.
    EXPECT_EQ(column("SELECT name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name"), schema);
    EXPECT_EQ(fileRows(), QStringList({"'/keep/''a.txt'", "'/old/''b.txt'"}));
    EXPECT_EQ(column("PRAGMA integrity_check"), QStringList{"ok"});
    // The index and the kept journal.
    EXPECT_EQ(folderEntries().size(), 2);
}
