#include "client/browser/operations/OperationsWindowFixture.h"

#include "client/shell/views/frame/TXMainWindow.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/logging/SessionLogsFolder.h"
#include "index/IndexHealth.h"
#include "index/IndexSchema.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "support/IndexKeyNotDerived.h"

// The drive's index as the window uses it, against the stand-in engine and web
// service: the source folder backed up with docs (a.txt, sub/b.txt) and docs2
// (c.txt), and what each test adds.
namespace {

class IndexInTheWindowTest : public OperationsWindowFixture
{
protected:
    // The main index of the demo account on the backup drive.
    static QString mainIndex()
    {
        return IndexSchema::mainIndexPath(
            TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder), "demo");
    }
};

// On this platform "docs" and "Docs", "case.txt" and "Case.txt" are different
// items, which the stand-in engine stores apart: the window lists, sizes,
// restores and deletes each on its own.
TEST_F(IndexInTheWindowTest, NamesThatDifferOnlyInLetterCaseAreListedRestoredAndDeletedApart)
{
    writeText(source() + "/Docs/upper.txt", "upper");
    writeText(source() + "/case.txt", "lower case");
    writeText(source() + "/Case.txt", "UPPER CASE");
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(rowNamed(folder, "Case.txt").isValid()) << shownRows().toStdString();
    const QStringList names = childNames(folder);
    for (const QString name : {"docs", "Docs", "case.txt", "Case.txt"})
        EXPECT_EQ(names.count(name), 1) << name.toStdString() << ": " << names.join(", ").toStdString();
    const QModelIndex upper = rowNamed(folder, "Docs");
    ASSERT_TRUE(rowNamed(upper, "upper.txt").isValid()) << shownRows().toStdString();
    EXPECT_EQ(childNames(upper), QStringList{"upper.txt"});
    ASSERT_TRUE(rowNamed(rowNamed(folder, "docs"), "a.txt").isValid());
    EXPECT_FALSE(childNames(rowNamed(folder, "docs")).contains("upper.txt"));

    alerts.shown.clear();
    ASSERT_TRUE(runFromMenu(rowNamed(folder, "Docs"), Action::FolderSize));
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }, 20000));
    EXPECT_EQ(alerts.texts(), QStringList{"Size of folder 'Docs'  is 5 B\nContains: 1 files"});

    for (const QString name : {"case.txt", "Case.txt", "Docs"})
        checkRow(rowNamed(folder, name));
    page().destinationButton()->click();
    ASSERT_NO_FATAL_FAILURE(restoreCheckedRowsToTheirEnd());
    for (const char *file : {"/case.txt", "/Case.txt", "/Docs/upper.txt"})
        expectSame(target() + source() + QString(file), source() + QString(file));
    EXPECT_FALSE(QFileInfo::exists(target() + source() + "/docs"));

    alerts.answers = {1};
    ASSERT_TRUE(runFromMenu(rowNamed(folder, "docs"), Action::Delete));
    ASSERT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 60000));
    // The folder's rows leave the index first: until then the next delete would be held.
    ASSERT_TRUE(untilTheListIsUpdated());
    alerts.answers = {1};
    ASSERT_TRUE(runFromMenu(rowNamed(folder, "case.txt"), Action::Delete));
    ASSERT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 60000));
    EXPECT_TRUE(storedItems(source() + "/docs/a.txt").isEmpty());
    EXPECT_TRUE(storedItems(source() + "/case.txt").isEmpty());
    EXPECT_FALSE(storedItems(source() + "/Docs/upper.txt").isEmpty()) << "the twin folder stays on the drive";
    EXPECT_FALSE(storedItems(source() + "/Case.txt").isEmpty()) << "the twin file stays on the drive";
    const QStringList left = childNames(folder);
    EXPECT_TRUE(left.contains("Docs") && left.contains("Case.txt")) << left.join(", ").toStdString();
    EXPECT_FALSE(left.contains("docs") || left.contains("case.txt")) << left.join(", ").toStdString();
}

// An index written before names were exact folds their letter case and holds
// one row for "Case.txt" and "case.txt": the page rebuilds it from the drive
// once, without asking, and then lists both.
TEST_F(IndexInTheWindowTest, AnIndexThatFoldsLetterCaseIsRebuiltOnceAndThenListsBothNames)
{
    writeText(source() + "/case.txt", "lower case");
    writeText(source() + "/Case.txt", "UPPER CASE");
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(rowNamed(folder, "Case.txt").isValid()) << shownRows().toStdString();
    // As the earlier format left it: no format mark, and one of the two names.
    const QString index = mainIndex();
    {
        FMDatabase db(index);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate("DELETE FROM qlfile WHERE NAME = '''Case.txt'''"));
        ASSERT_TRUE(db.executeUpdate("PRAGMA user_version = 0"));
    }
    ASSERT_TRUE(IndexHealth::foldsLetterCase(index));
    TXMainController &main = client->shell.mainController();
    QList<bool> flags;
    QObject::connect(&main, &TXMainController::reIndexInProgressChanged, [&flags](bool on) { flags << on; });

    alerts.shown.clear();
    operations().refresh();
    EXPECT_TRUE(operations().reIndex().isRunning()) << "started without a question";
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
    EXPECT_FALSE(IndexHealth::foldsLetterCase(index));
    folder = sourceRow();
    ASSERT_TRUE(rowNamed(folder, "Case.txt").isValid()) << shownRows().toStdString();
    EXPECT_TRUE(rowNamed(folder, "case.txt").isValid());
    // Once: a later listing starts no second rebuild.
    operations().refresh();
    EXPECT_FALSE(operations().reIndex().isRunning());
    EXPECT_TRUE(waitUntil([&] { return listedAgain(); }, 20000)) << shownRows().toStdString();
    EXPECT_EQ(flags, (QList<bool>{true, false}));
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.texts().join('\n').toStdString();
}

// An index cut to half its size: a later backup stores its files, but nothing
// of it reaches the index, and its end says so and names the Re-index. The
// client traces the damage and tells the user once, at the next listing, that
// the index needs a re-index.
TEST_F(IndexInTheWindowTest, ADamagedIndexIsTracedAndToldOnce)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    const QString index = mainIndex();
    QFile file(index);
    ASSERT_TRUE(file.resize(file.size() / 2));
    writeText(source() + "/later.txt", "later");
    alerts.shown.clear();
    alerts.answers = {1, 0};  // proceed with BackupDrive; "OK" at the end
    client->backup.page()->backupButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !client->backup.controller().isBackupRunning(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return IndexHealth::untoldDamage(index).has_value(); }, 30000));
    operations().refresh();
    operations().refresh();
    waitUntil([&] { return listedAgain(); }, 20000);
    EXPECT_EQ(alerts.texts()
                  .filter("Backup operation has failed: The backup completed, but the index could not "
                          "take the rows")
                  .size(),
              1)
        << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(alerts.texts().filter("The index of your backup drive is damaged").size(), 1)
        << alerts.texts().join('\n').toStdString();
    QLBackupProgressLogger::progressLogger().flushAll();
    const QString trace = QString::fromUtf8(readText(
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::InteractiveTraceFilePath)));
    EXPECT_TRUE(trace.contains("is damaged")) << trace.right(2000).toStdString();
}

// A client started after a Backup Now was killed rebuilds the index from the drive; closed while the rebuild
// writes, it drops the rebuild. The index the rebuild was to replace still opens, whole, and the next start
// rebuilds it to its end, the window drawing its progress text meanwhile.
TEST_F(IndexInTheWindowTest, ARebuildEndedByClosingTheWindowKeepsTheIndexAndTheNextStartRebuildsIt)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    const QString index = mainIndex();
    const auto indexedFiles = [&]() -> std::optional<int> {
        FMDatabase db(index);
        if (!db.open())
            return std::nullopt;
        auto rows = db.executeQuery(QStringLiteral("SELECT count(*) FROM qlfile"));
        return rows && rows->next() ? std::optional<int>(rows->intForColumnIndex(0)) : std::nullopt;
    };
    const std::optional<int> before = indexedFiles();
    ASSERT_TRUE(before && *before >= 3);
    const auto startRebuilding = [&] {
        openWithRestoreTab();
        client->shell.windows().tabViewController()->displayRestoreView();
        ASSERT_TRUE(waitUntil([&] { return operations().reIndex().isRunning(); }, 60000))
            << alerts.texts().join('\n').toStdString();
    };
    restoreTab.reset();
    client.reset();
    IndexHealth::unlistedFilesFound(index, "a Backup Now ended unexpectedly");

    ASSERT_NO_FATAL_FAILURE(holdEngineRuns());
    ASSERT_NO_FATAL_FAILURE(startRebuilding());
    ASSERT_TRUE(engineHolds());
    EXPECT_EQ(page().operationLine()->text(), "Re-indexing express data");
    EXPECT_FALSE(client->shell.windows().mainWindow()->grab().isNull());
    restoreTab.reset();
    client.reset();
    EXPECT_EQ(indexedFiles(), before) << "the index the rebuild was to replace opens, whole";
    EXPECT_EQ(QDir(QFileInfo(index).path()).entryList({"*_reindex*"}, QDir::Files), QStringList());
    EXPECT_FALSE(QFileInfo::exists(statusFile()));
    EXPECT_TRUE(IndexHealth::unlistedFilesReason(index)) << "the index is still to be rebuilt";

    release();
    qunsetenv("TXRUVO_SCENARIO");
    ASSERT_NO_FATAL_FAILURE(startRebuilding());
    ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
    EXPECT_FALSE(alerts.texts().join(u'\n').contains(ReIndexOperation::kFailedText))
        << alerts.texts().join('\n').toStdString();
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(index));
    EXPECT_EQ(indexedFiles(), before);
    folder = sourceRow();
    ASSERT_TRUE(folder.isValid()) << shownRows().toStdString();
    EXPECT_TRUE(rowNamed(rowNamed(folder, "docs"), "a.txt").isValid()) << shownRows().toStdString();
}

// A Backup Now killed with its window left its note beside the index and no end: the next window finds it
// dead, writes its Interrupted record on the Log page, says once that it did not finish, and rebuilds.
TEST_F(IndexInTheWindowTest, ABackupNowKilledWithItsWindowIsOnTheLogPageAndToldOnceByTheNextWindow)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    restoreTab.reset();
    client.reset();
    // As the killed window left it: its note, whose lock the kernel let go with it.
    const QDateTime began = QDateTime::currentDateTime().addSecs(-60);
    writeText(mainIndex() + ".backupnow", "demo\nbegun " + began.toString(Qt::ISODate).toUtf8());
    alerts.shown.clear();
    openWithRestoreTab();
    client->shell.windows().tabViewController()->displayRestoreView();
    const QString told = "Your last Backup Now (started ";
    ASSERT_TRUE(waitUntil([&] { return !alerts.texts().filter(told).isEmpty(); }, 60000))
        << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
    operations().refresh();
    ASSERT_TRUE(waitUntil([&] { return listedAgain(); }, 20000));
    EXPECT_EQ(alerts.texts().filter(told).size(), 1) << alerts.texts().join('\n').toStdString();
    const QString day = QString::fromUtf8(readText(
        SessionLogsFolder::fromApplicationFiles().dayFilePath(SessionLogsFolder::dayKey(QDate::currentDate()))));
    EXPECT_EQ(day.count("<status>Interrupted</status>"), 1) << day.toStdString();
    EXPECT_TRUE(day.contains("<uname>demo</uname>\n    <status>Interrupted</status>")) << day.toStdString();
}

// A client's first look at an index whose key this program has not derived yet (as at every start) leaves the
// derivation to a worker: the checks go on after it, the two looks of a log-in (its drive, its account) start
// one rebuild, and the tree lists the drive after it.
TEST_F(IndexInTheWindowTest, AnIndexWhoseKeyIsNotDerivedYetIsCheckedAfterAWorkerDerivedIt)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    restoreTab.reset();
    client.reset();
    const QString index = mainIndex();
    ASSERT_TRUE(rewriteUnderANewSalt(index));
    ASSERT_TRUE(IndexHealth::checksWouldDeriveKey(index));
    IndexHealth::unlistedFilesFound(index, "a Backup Now ended unexpectedly");
    const QString tracePath =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::InteractiveTraceFilePath);
    const auto rebuildsTraced = [&] {
        QLBackupProgressLogger::progressLogger().flushAll();
        return QString::fromUtf8(readText(tracePath)).count("rebuilt from the drive");
    };
    const int tracedBefore = rebuildsTraced();

    openWithRestoreTab();
    client->shell.windows().tabViewController()->displayRestoreView();
    ASSERT_TRUE(waitUntil([&] { return !IndexHealth::unlistedFilesReason(index); }, 60000))
        << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
    EXPECT_EQ(rebuildsTraced(), tracedBefore + 1);
    EXPECT_FALSE(alerts.texts().join(u'\n').contains(ReIndexOperation::kFailedText))
        << alerts.texts().join('\n').toStdString();
    folder = sourceRow();
    ASSERT_TRUE(folder.isValid()) << shownRows().toStdString();
    EXPECT_TRUE(rowNamed(rowNamed(folder, "docs"), "a.txt").isValid()) << shownRows().toStdString();
}

}  // namespace
