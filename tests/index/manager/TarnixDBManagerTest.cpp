#include "ManagerFixture.h"

#include "common/files/ApplicationStatusFile.h"
#include "common/logging/InterruptedRunLog.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/schedules/ScheduleArchive.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "index/IndexFiles.h"
#include "index/IndexHealth.h"
#include "index/TXDatabaseWrapper.h"
#include "index/journals/DataBaseWrapper.h"
#include "index/journals/FinishedJournals.h"
#include "index/journals/JournalFiles.h"
#include "index/journals/JournalMergeLock.h"
#include "index/manager/BackupNowNote.h"
#include "index/manager/IndexDriveReadBack.h"
#include "index/manager/IndexGate.h"
#include "index/manager/IndexWriterRun.h"
#include "index/manager/IndexWriters.h"
#include "index/rebuild/ReindexBuilder.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"
#include "support/DriveImage.h"
#include "support/EventLoopWait.h"
#include "support/OtherUser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <sys/file.h>
#include <sys/resource.h>

class TarnixDBManagerTest : public ManagerFixture
{
protected:
    // The number-th of a run of one-byte files in Docs, named to sort in their order.
    BackedUpFile docsFile(int number, int digits) const
    {
        BackedUpFile file = backedUp(home() + QStringLiteral("/Docs/f%1").arg(number, digits, 10, QLatin1Char('0')));
        file.size = 1;
        file.modificationTime = 1600000000;
        return file;
    }

    // Hands the manager the first files of the run; the rows they are to give.
    QStringList addDocsFiles(int count, int digits)
    {
        QStringList rows;
        for (int i = 0; i < count; ++i) {
            const BackedUpFile file = docsFile(i, digits);
            manager->addBackedUpFile(file);
            rows << "/Office" + file.filename + " v1 enc";
        }
        return rows;
    }

    // While it lives, no file of this process grows beyond the bound: a write past it fails (EFBIG)
    // as on a full drive, and the signal the kernel would send for it is ignored.
    class FileSizeLimit
    {
    public:
        explicit FileSizeLimit(rlim_t bytes)
        {
            ::getrlimit(RLIMIT_FSIZE, &mBefore);
            mSignal = ::signal(SIGXFSZ, SIG_IGN);
            rlimit bound = mBefore;
            bound.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &bound);
        }
        ~FileSizeLimit()
        {
            ::setrlimit(RLIMIT_FSIZE, &mBefore);
            ::signal(SIGXFSZ, mSignal);
        }
        FileSizeLimit(const FileSizeLimit &) = delete;
        FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    private:
        rlimit mBefore{};
        sighandler_t mSignal = SIG_DFL;
    };

    QStringList journalsBeingWritten() const { return QDir(indexFolder()).entryList({"*.progress"}, QDir::Files); }

    // Whether the call returned while the test waited for it; it is joined either way.
    static bool returnsWhileWaitedFor(const std::function<void()> &call)
    {
        std::atomic<bool> returned{false};
        std::thread calling([&] {
            call();
            returned = true;
        });
        const bool inTime = waitUntil([&] { return returned.load(); }, 60000);
        calling.join();
        return inTime;
    }
};

TEST_F(TarnixDBManagerTest, AFileReportedTwiceInOneTickGivesOneRowFromTheLaterRecord)
{
    startManager();
    const QString file = localFile("Docs/a.txt");
    manager->addBackedUpFile(backedUp(file, "1", "first"));
    manager->addBackedUpFile(backedUp(file, "2", "second"));
    tickAndWait();
    EXPECT_EQ(fileRows(), QStringList{"/Office" + file + " v2 second"});
}

TEST_F(TarnixDBManagerTest, ATickStartsOnlyTheWritersThatHaveWork)
{
    startManager();
    tickAndWait();
    EXPECT_EQ(manager->writersStarted().backedUpFiles, 0);
    EXPECT_EQ(manager->writersStarted().deletions, 0);

    const QString kept = localFile("Docs/kept.txt");
    const QString gone = localFile("Docs/gone.txt");
    manager->addBackedUpFile(backedUp(kept));
    manager->addBackedUpFile(backedUp(gone));
    tickAndWait();
    ASSERT_EQ(fileRows().size(), 2);

    manager->addFileToDelete("/Office" + gone);
    manager->addFileToDelete("/Office" + gone);
    tickAndWait();
    EXPECT_EQ(manager->writersStarted().backedUpFiles, 1);
    EXPECT_EQ(manager->writersStarted().deletions, 1);
    EXPECT_EQ(fileRows(), QStringList{"/Office" + kept + " v1 enc"});
}

TEST_F(TarnixDBManagerTest, WritesNoRowForWhatIsNotAStoredFileOfThisMachine)
{
    startManager();
    const QString folder = home() + "/Docs/sub";
    QDir().mkpath(folder);
    const QString vanished = localFile("Docs/vanished.txt");
    BackedUpFile withoutFolderID = backedUp(localFile("Docs/nofolder.txt"));
    withoutFolderID.folderID = QString();
    // What the extended-attribute lists pass: no identities on the drive.
    BackedUpFile attributesOnly;
    attributesOnly.filename = localFile("Docs/list.xattr");
    attributesOnly.versionNumber = "-1";
    for (const BackedUpFile &record :
         {backedUp("/private/tmp/a.txt"), backedUp(folder), backedUp(vanished), withoutFolderID, attributesOnly})
        manager->addBackedUpFile(record);
    manager->addBackedUpFile(BackedUpFile());
    manager->addFileToDelete(QString());
    QFile::remove(vanished);
    tickAndWait();
    EXPECT_EQ(fileRows(), QStringList());
    EXPECT_EQ(manager->writersStarted().deletions, 0);
}

TEST_F(TarnixDBManagerTest, AFileGoneBeforeTheTickIsIndexedWithTheFactsTakenWhenStored)
{
    startManager();
    BackedUpFile gone = backedUp(home() + "/Docs/gone.txt");
    gone.size = 5;
    gone.modificationTime = 1600000000;
    manager->addBackedUpFile(gone);
    tickAndWait();
    EXPECT_EQ(fileRows(), QStringList{"/Office" + gone.filename + " v1 enc"});
}

// A queue that reaches its bound goes to a writer before the tick, and while
// writers hold enough files, the next ones wait for theirs in a private local
// file: every file still reaches the index.
TEST_F(TarnixDBManagerTest, FilesBeyondTheBoundsGoToAWriterEarlyOrWaitOnDisk)
{
    IndexManagerTimings timings = testTimings();         // ticks an hour apart
    timings.writerPause = std::chrono::milliseconds(1);  // writers busy long enough for the next files to wait
    IndexManagerLimits limits;
    limits.queueBound = 500;
    limits.recordsInMemoryBound = 600;
    manager = std::make_unique<TarnixDBManager>(timings, limits);
    const QString spillFolder =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBTempFolderPath);
    QStringList expected;
    for (int i = 0; i < 2000; ++i) {
        const BackedUpFile file = docsFile(i, 4);
        manager->addBackedUpFile(file);
        expected << "/Office" + file.filename + " v1 enc";
        if (i == 0)
            manager->setMainController(&mainController);
        if (i % 100 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int attempt = 0; attempt < 500 && manager->writersStarted().backedUpFiles < 2; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(manager->writersStarted().backedUpFiles, 2) << "full queues went to writers before the tick";
    EXPECT_GE(manager->writersStarted().spilled, 1) << "files waited for a writer on disk";
    manager->updaterTimer();  // the tick takes the rest
    manager->waitForWriters();
    EXPECT_EQ(fileRows(), expected);
    EXPECT_TRUE(QDir(spillFolder).entryList({"*.spill"}, QDir::Files).isEmpty()) << "every spill file was taken";
}

TEST_F(TarnixDBManagerTest, InSyncModeAFileIsIndexedUnderItsPathBelowTheSyncRoot)
{
    mainController.backupMode = false;
    mainController.account.setMSyncUserName(kUser);
    startManager();
    BackedUpFile withRelative = backedUp(localFile("Sync/Docs/a.txt"));
    withRelative.relativePath = "/Docs/a.txt";
    const QString withoutRelative = localFile("Sync/b.txt");
    manager->addBackedUpFile(withRelative);
    manager->addBackedUpFile(backedUp(withoutRelative));
    tickAndWait();
    EXPECT_EQ(fileRows(), (QStringList{"/Docs/a.txt v1 enc", withoutRelative + " v1 enc"}));
}

TEST_F(TarnixDBManagerTest, AListFileOnTheDriveIsIndexedWithoutTheDataRoot)
{
    startManager();
    const QString list = mainController.backupPath + "/Office/Users/ann/.lists/set.txxlist";
    writeText(list, "x");
    manager->addBackedUpFile(backedUp(list));
    tickAndWait();
    EXPECT_EQ(fileRows(), QStringList{"/Office/Users/ann/.lists/set.txxlist v1 enc"});
}

TEST_F(TarnixDBManagerTest, StopWritesWhatWasQueuedAndWhatCameLaterIsNot)
{
    startManager();
    const QString queued = localFile("Docs/queued.txt");
    manager->addBackedUpFile(backedUp(queued));
    manager->stopDBOperation();
    manager.reset();
    EXPECT_EQ(fileRows(), QStringList{"/Office" + queued + " v1 enc"});
}

// After a stop, the wait ends once nothing queued waits in memory, on the local disk or in a journal
// being written: every row is in a finished journal of the drive, where other processes see it, or
// already merged.
TEST_F(TarnixDBManagerTest, AfterAStopTheWaitEndsOnceEveryQueuedFileIsInAFinishedJournalOfTheDrive)
{
    IndexManagerTimings timings = testTimings();
    timings.writerPause = std::chrono::milliseconds(2);  // writers still busy when the last files are handed over
    IndexManagerLimits limits;
    limits.queueBound = 100;
    limits.recordsInMemoryBound = 150;
    manager = std::make_unique<TarnixDBManager>(timings, limits);
    manager->setMainController(&mainController);
    const QString spillFolder =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBTempFolderPath);
    const QStringList expected = addDocsFiles(450, 3);
    manager->stopDBOperation();
    manager->waitUntilWritten();
    EXPECT_TRUE(QDir(spillFolder).entryList({"*.spill"}, QDir::Files).isEmpty()) << "nothing waits on the local disk";
    EXPECT_TRUE(journalsBeingWritten().isEmpty()) << "no journal is being written";
    EXPECT_TRUE(!FinishedJournals::namesOldestFirst(indexFolder()).isEmpty() || fileRows() == expected)
        << "the rows are in finished journals of the drive, or merged";
    manager->waitUntilStopped();
    EXPECT_EQ(fileRows(), expected);
}

TEST_F(TarnixDBManagerTest, AtTheProgramsEndWhatWasQueuedIsWrittenAndTheNextStartMergesIt)
{
    startManager();
    const QString queued = localFile("Docs/queued.txt");
    manager->addBackedUpFile(backedUp(queued));
    manager->stopAtSafePoint();
    manager.reset();
    // The program's end waits for no merge: the journal is written and kept.
    EXPECT_TRUE(fileRows().isEmpty());
    EXPECT_EQ(FinishedJournals::namesOldestFirst(indexFolder()).size(), 1);

    startManager();
    const QStringList expected = {"/Office" + queued + " v1 enc"};
    waitUntil([&] { return fileRows() == expected; }, 60000);
    EXPECT_EQ(fileRows(), expected);
}

// At the program's end a writer's wait before its journal's open ends at once, in a wait far
// longer than the test, and the journal is written and kept for the next start.
TEST_F(TarnixDBManagerTest, AtTheProgramsEndAWritersWaitBeforeItsJournalsOpenEndsAtOnce)
{
    IndexManagerTimings timings = testTimings();
    timings.index.openWait = std::chrono::minutes(10);
    startManager(timings);
    addDocsFiles(3, 1);
    manager->handOverNow();
    ASSERT_TRUE(waitUntil([&] { return !journalsBeingWritten().isEmpty(); }, 60000))
        << "the writer has begun its journal";

    manager->stopAtSafePoint();
    EXPECT_TRUE(returnsWhileWaitedFor([&] { manager->waitUntilWritten(); })) << "the writer still waited";
    EXPECT_TRUE(journalsBeingWritten().isEmpty());
    manager->waitUntilStopped();
    EXPECT_TRUE(fileRows().isEmpty()) << "no merge at the program's end";
    EXPECT_EQ(FinishedJournals::namesOldestFirst(indexFolder()).size(), 1);
}

// At the program's end a merge that waits for the merge lock another program holds gives up at
// once, in a wait far longer than the test, and its journal waits for the next start.
TEST_F(TarnixDBManagerTest, AtTheProgramsEndAMergeWaitingForTheMergeLockGivesUpAtOnce)
{
    IndexManagerTimings timings = testTimings();
    timings.index.mergeLockRetry = std::chrono::minutes(10);
    startManager(timings);
    ASSERT_TRUE(IndexFiles::ensureIndexFolder(indexFolder(), nullptr));
    const JournalMergeLock otherMerge(indexFolder(), kUser);
    ASSERT_EQ(otherMerge.state(), JournalMergeLock::State::Held) << otherMerge.reason().toStdString();
    manager->addBackedUpFile(backedUp(localFile("Docs/a.txt")));
    manager->handOverNow();
    ASSERT_TRUE(waitUntil([&] { return !FinishedJournals::namesOldestFirst(indexFolder()).isEmpty(); }, 60000))
        << "the journal is written, and its merge waits";

    manager->stopAtSafePoint();
    EXPECT_TRUE(returnsWhileWaitedFor([&] { manager->waitUntilStopped(); })) << "the merge still waited";
    EXPECT_EQ(FinishedJournals::namesOldestFirst(indexFolder()).size(), 1);
}

// A merge that meets the main index busy past its retry keeps the journal: a later tick merges
// it with no new rows, and until then the index counts as catching up. A delete asks for its
// removals to be handed to a writer at once, not at the next tick.
TEST_F(TarnixDBManagerTest, AKeptJournalIsMergedAtALaterTickAndADeleteGoesInAtOnce)
{
    IndexManagerTimings timings = testTimings();
    timings.index.database.maxBusyRetry = std::chrono::milliseconds(50);
    TarnixDBManager &index = startManager(timings);
    const QString first = localFile("Docs/first.txt"), second = localFile("Docs/second.txt");
    index.addBackedUpFile(backedUp(first));
    tickAndWait();
    ASSERT_EQ(fileRows().size(), 1);
    EXPECT_FALSE(index.isCatchingUp());

    FMDatabase busy(mainIndexPath());
    ASSERT_TRUE(busy.open());
    ASSERT_TRUE(busy.beginTransaction());
    index.addBackedUpFile(backedUp(second));
    EXPECT_TRUE(index.isCatchingUp()) << "queued";
    tickAndWait();
    EXPECT_EQ(FinishedJournals::namesOldestFirst(indexFolder()).size(), 1) << "kept";
    EXPECT_TRUE(index.isCatchingUp());
    ASSERT_TRUE(busy.rollback());
    busy.close();
    tickAndWait();
    EXPECT_EQ(fileRows().size(), 2);
    EXPECT_FALSE(index.isCatchingUp());

    index.addFileToDelete("/Office" + first);
    index.handOverNow();
    ASSERT_TRUE(waitUntil([&] { return index.writersStarted().deletions == 1; }, 20000)) << "no tick came";
    // Watched without opening the index: a reader polling it would keep the short-waiting merge out.
    // On a busy machine the merge can still find the index locked for longer than this test's
    // short wait; its journal is kept, and the next ticks take it in, as they do in the program.
    EXPECT_TRUE(waitUntil(
        [&] {
            if (!index.isCatchingUp())
                return true;
            index.handOverNow();
            return false;
        },
        20000));
    EXPECT_EQ(fileRows(), QStringList{"/Office" + second + " v1 enc"});
}

// The index behind for minutes (here, a main index another program keeps busy) is told with its
// cause and what to do, not as a moment's wait; once it has caught up, everything goes.
TEST_F(TarnixDBManagerTest, ACatchUpThatLastsIsToldWithItsCauseAndWhatToDo)
{
    IndexManagerTimings timings = testTimings();
    timings.index.database.maxBusyRetry = std::chrono::milliseconds(50);
    timings.longCatchUp = std::chrono::milliseconds(200);
    TarnixDBManager &index = startManager(timings);
    index.addBackedUpFile(backedUp(localFile("Docs/first.txt")));
    tickAndWait();
    ASSERT_EQ(fileRows().size(), 1);
    FMDatabase busy(mainIndexPath());
    ASSERT_TRUE(busy.open());
    ASSERT_TRUE(busy.beginTransaction());
    index.addBackedUpFile(backedUp(localFile("Docs/a.txt")));
    tickAndWait();
    const auto told = [&] {
        return IndexGate::answer(IndexGate::now(&index, kUser, false), IndexGate::Use::Change, false).message;
    };
    EXPECT_TRUE(waitUntil([&] { return told() == IndexGate::kLongCatchingUpText; }, 20000)) << told().toStdString();
    ASSERT_TRUE(busy.rollback());
    busy.close();
    EXPECT_TRUE(waitUntil(
        [&] {
            tickAndWait();
            return !index.isCatchingUp();
        },
        20000));
    EXPECT_EQ(told(), QString());
}

// A thread hands rows in one at a time, each taken by a tick at once (as a delete asks), with the
// wait before a journal's open kept, while the gate is asked in a loop: a batch between the queues
// and its journal (in a writer's memory, its journal not yet made) is still catching up. Whenever
// the gate says caught up, every row handed in before it was asked is in the index.
TEST_F(TarnixDBManagerTest, TheGateNeverSaysCaughtUpWhileARowHandedInIsOutsideTheIndex)
{
    constexpr int kRows = 40;
    IndexManagerTimings timings = testTimings();
    timings.index.openWait = std::chrono::milliseconds(20);
    TarnixDBManager &index = startManager(timings);
    for (int i = 0; i < kRows; ++i)
        localFile(docsFile(i, 3).filename.mid(home().size() + 1));

    std::atomic<int> handedIn{0};
    std::atomic<bool> handingFailed{false};
    std::thread handing([&] {
        for (int i = 0; i < kRows && !handingFailed; ++i) {
            index.addBackedUpFile(docsFile(i, 3));
            handedIn = i + 1;
            index.handOverNow();
            // The next row once this one's writer has ended: the gate meets every moment between.
            if (!waitUntil([&] { return index.writersStarted().backedUpFiles == i + 1; }, 60000))
                handingFailed = true;
            index.waitForWriters();
        }
        handedIn = kRows + 1;  // done
    });
    QStringList faults;
    int caughtUp = 0;
    while (handedIn <= kRows) {
        const int before = std::min<int>(handedIn, kRows);
        if (IndexGate::now(&index, kUser, false).catchingUp)
            continue;
        ++caughtUp;
        if (const qsizetype rows = fileRows().size(); rows < before)
            faults << QString("caught up with %1 of %2 rows in the index").arg(rows).arg(before);
    }
    handing.join();
    ASSERT_FALSE(handingFailed) << "no tick came";
    EXPECT_EQ(faults, QStringList());
    EXPECT_GT(caughtUp, 0) << "the gate was never met between two rows";
    EXPECT_TRUE(waitUntil(
        [&] {
            tickAndWait();
            return !IndexGate::now(&index, kUser, false).catchingUp;
        },
        20000));
    EXPECT_EQ(fileRows().size(), kRows);
}

// The manager ticks on its own, mostly with nothing to take, while another thread asks the gate in a
// tight loop and a merge takes a journal and pauses again and again on its way; then a merge finds the
// main index busy and gives its journal back, while another program's merge takes the journals the ticks
// listed for a retry of their own; then a journal that cannot be read fails until it is set aside. The
// gate says "caught up" only once every row handed in is in the main index, never while the failing
// journal waits or is set aside unnoted; once said, it holds until something new is written.
TEST_F(TarnixDBManagerTest, TheGateSaysCaughtUpOnlyOnceTheRowsAreInAndHoldsToItUntilANewWrite)
{
    IndexManagerTimings timings = testTimings();
    timings.tickInterval = std::chrono::milliseconds(1);
    timings.index.mergeStatementsPerPause = 3;
    timings.index.mergePause = std::chrono::milliseconds(2);
    timings.index.mergeLockRetry = std::chrono::milliseconds(1);
    timings.index.database.maxBusyRetry = std::chrono::milliseconds(20);
    TarnixDBManager &index = startManager(timings);
    for (int i = 0; i < 50; ++i)
        localFile(docsFile(i, 2).filename.mid(home().size() + 1));

    std::atomic<int> writesBegun{0}, writesEnded{0};  // counted before and after what the test writes
    std::atomic<int> rowsHandedIn{0};                 // counted once handed in
    std::atomic<bool> failing{false};                 // a journal that cannot be read lies in the folder
    std::atomic<int> caughtUp{0};
    std::atomic<bool> asking{true};
    QStringList faults;  // the asking thread's until it is joined
    std::thread asker([&] {
        int caughtUpAt = -1;  // the writes ended when "caught up" was last asked (-1: catching up since)
        while (asking) {
            const int writesBefore = writesEnded, rowsBefore = rowsHandedIn;
            const bool failingBefore = failing;
            const IndexGate::Writers writers = IndexGate::now(&index, kUser, false);
            if (writers.catchingUp || writers.unlistedFiles) {
                if (writers.catchingUp && caughtUpAt == writesBegun.load())
                    faults << QString("catching up after caught up, with nothing written between");
                caughtUpAt = -1;
                continue;
            }
            ++caughtUp;
            caughtUpAt = writesBefore;
            if (failingBefore)
                faults << QString("caught up while a journal that cannot be merged is not noted");
            else if (const qsizetype rows = fileRows().size(); rows < rowsBefore)
                faults << QString("caught up with %1 of %2 rows in the index").arg(rows).arg(rowsBefore);
        }
    });
    const auto handIn = [&](int from, int to) {
        ++writesBegun;
        for (int i = from; i < to; ++i)
            index.addBackedUpFile(docsFile(i, 2));
        rowsHandedIn = to;
        ++writesEnded;
        index.handOverNow();
    };
    // Idle ticks between the states, met by many questions.
    const auto caughtUpAgain = [&] {
        const int before = caughtUp;
        return waitUntil([&] { return caughtUp >= before + 200; }, 60000);
    };

    // A merge paused every few statements.
    handIn(0, 30);
    EXPECT_TRUE(waitUntil([&] { return fileRows().size() == 30; }, 60000));
    EXPECT_TRUE(caughtUpAgain());

    // The main index busy: the merge gives its journal back, and the ticks try again.
    FMDatabase busy(mainIndexPath());
    ASSERT_TRUE(busy.open());
    ASSERT_TRUE(busy.beginTransaction());
    handIn(30, 50);
    EXPECT_TRUE(waitUntil([&] { return !index.mergeOutcome().failure.isEmpty(); }, 60000)) << "no merge was refused";
    ASSERT_TRUE(busy.rollback());
    busy.close();
    // Another program's merge, beside the retries of the ticks.
    DataBaseWrapper otherProgram([&] { return std::make_unique<TXDatabaseWrapper>(timings.index); });
    otherProgram.updateMasterDataBase(indexFolder(), kUser);
    EXPECT_TRUE(waitUntil([&] { return fileRows().size() == 50; }, 60000));
    EXPECT_TRUE(caughtUpAgain());

    // A journal that cannot be read, merged after the others (newer), fails until it is set aside.
    ++writesBegun;
    const QString unreadable = "2099-01-01 00.00.00.000 +0000_1-1.qlt";
    writeText(indexFolder() + "/" + unreadable, QByteArray(2048, 'x'));
    failing = true;
    ++writesEnded;
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(indexFolder() + "/" + unreadable + ".failed"); }, 60000));
    EXPECT_TRUE(IndexGate::now(&index, kUser, false).unlistedFiles);

    asking = false;
    asker.join();
    EXPECT_EQ(faults.mid(0, 5), QStringList()) << faults.size() << " faults";
    EXPECT_EQ(fileRows().size(), 50);
}

TEST_F(TarnixDBManagerTest, TheThreadTicksAtItsIntervalAndMergesLeftOverJournalsOnceTheMainControllerIsSet)
{
    // A journal an earlier run left finished but unmerged.
    {
        TXDatabaseWrapper journal(testTimings().index);
        ASSERT_TRUE(journal.initializeDatabaseAtPath(indexFolder(), QString(), 0));
        ASSERT_TRUE(journal.insertRecord({"/Office/old.txt", "2014-05-06 10:11:12 +0000", 1, "NA", "NA", false, "NA",
                                          "NA", 3, "fid", "/Office", "old"},
                                         false, 0));
        journal.commitTransaction();
        journal.unInitializeDatabase();
    }
    IndexManagerTimings timings = testTimings();
    timings.tickInterval = std::chrono::milliseconds(20);
    manager = std::make_unique<TarnixDBManager>(timings);
    const QString file = localFile("Docs/a.txt");
    manager->addBackedUpFile(backedUp(file));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(FinishedJournals::namesOldestFirst(indexFolder()).size(), 1) << "merged before the account was known";

    manager->setMainController(&mainController);
    const QStringList expected = {"/Office/old.txt v3 old", "/Office" + file + " v1 enc"};
    waitUntil([&] { return fileRows() == expected; }, 60000);
    EXPECT_EQ(fileRows(), expected);
}

TEST_F(TarnixDBManagerTest, TheIndexDetailsFileKeepsOtherKeysAndIsForItsOwnerOnly)
{
    const QString path =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBDetailsFilePath);
    ASSERT_FALSE(path.isEmpty());
    QDir().mkpath(QFileInfo(path).absolutePath());
    mainController.account.setPassword("secret");
    mainController.account.setRuvoServerIP("10.0.0.1");
    mainController.account.setWebServerIP("web.example");

    struct Case
    {
        bool ruvoUser;
        bool defaultKey;
        QVariant encryptionKey;
    };
    for (const Case &c : {Case{false, false, QVariant()}, Case{true, true, "NA"}, Case{true, false, "key"}}) {
        SCOPED_TRACE(c.ruvoUser);
        mainController.account.setRuvoUser(c.ruvoUser);
        mainController.account.setISDefaultKey(c.defaultKey);
        QFile::remove(path);
        ASSERT_TRUE(PropertyList::write(path, QVariantMap{{"Other", "kept"}}));
        startManager();
        const QVariantMap details = PropertyList::readDictionary(path);
        EXPECT_EQ(details.value("Other"), "kept");
        EXPECT_EQ(details.value("User Name"), kUser);
        EXPECT_FALSE(details.value("Password").toString().isEmpty());
        EXPECT_NE(details.value("Password"), "secret");
        EXPECT_EQ(details.value("Server Address"), "10.0.0.1");
        EXPECT_EQ(details.value("Server IP"), "10.0.0.1");
        EXPECT_EQ(details.value("WebDAVServer"), "web.example");
        EXPECT_EQ(details.value("Account Type"), c.ruvoUser);
        EXPECT_EQ(details.value("Encryption Key"), c.encryptionKey);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
        EXPECT_TRUE(QFile::permissions(path).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
}

// A stored file is indexed below the computer folder its session read when it stored it, never
// by what the setting says when the rows are written: two sessions' folders in one tick.
TEST_F(TarnixDBManagerTest, EachStoredFileIsIndexedBelowTheComputerFolderItsSessionRead)
{
    startManager();
    BackedUpFile studio = backedUp(localFile("Docs/a.txt"));
    studio.chosenComputerFolder = "/Studio";
    BackedUpFile none = backedUp(localFile("Docs/b.txt"));
    none.chosenComputerFolder = QString();
    manager->addBackedUpFile(studio);
    manager->addBackedUpFile(none);
    tickAndWait();
    QStringList rows = fileRows();
    QStringList expected = {"/Studio" + home() + "/Docs/a.txt v1 enc", home() + "/Docs/b.txt v1 enc"};
    rows.sort();
    expected.sort();
    EXPECT_EQ(rows, expected);
}

TEST_F(TarnixDBManagerTest, ArchiveCleanupFindsTheEntriesInsideAFolderOrTheFileItself)
{
    for (const QString &computerFolder : {QString("/Office"), QString()}) {
        SCOPED_TRACE(computerFolder.toStdString());
        QFile::remove(mainIndexPath());
        startManager();
        const QString docs = home() + "/Docs";
        const QString inside = localFile("Docs/sub/a.txt");
        const QString sibling = localFile("Docs2/b.txt");
        for (const QString &path : {inside, sibling}) {
            BackedUpFile file = backedUp(path);
            file.chosenComputerFolder = computerFolder;
            manager->addBackedUpFile(file);
        }
        tickAndWait();

        const QString indexed = computerFolder + docs;
        EXPECT_EQ(manager->getAllEntriesFromMainDBWithPathLike(indexed, computerFolder),
                  (QStringList{computerFolder + inside, indexed + "/", indexed + "/sub/"}));
        EXPECT_EQ(manager->getAllEntriesFromMainDBWithPathLike(computerFolder + sibling, computerFolder),
                  QStringList{computerFolder + sibling});
        EXPECT_EQ(manager->getAllEntriesFromMainDBWithPathLike(computerFolder + docs + "/none.txt", computerFolder),
                  QStringList());
        manager.reset();
    }
}

// A writer that died may have stored files the index never took in: a journal it left unfinished
// (its rows rolled back), a scheduled backup's entry its killed daemon left. The next tick finishes
// such a journal and notes the death beside the index; the gate then holds every folder operation
// and change with words that say why and what to do, not counting it as catching up, until a
// rebuild from the drive. A daemon that runs is no dead writer.
TEST_F(TarnixDBManagerTest, AWriterThatDiedIsNotedAtTheNextTickAndHoldsTheGateUntilARebuild)
{
    const QString schedule = ApplicationStatusFile::kSchedulerBackupStatusKey;
    const QString daemonLockPath = BackupDaemonLock::lockedPath(ScheduleArchive::path());
    enum class Window
    {
        None,
        Killed,  // its Backup Now noted beside the index, its client gone with its lock
        Runs,    // ... its client holds its lock
    };
    const struct
    {
        const char *name;
        bool journalLeft;
        bool entryLeft;
        bool daemonRuns;
        Window window = Window::None;
    } cases[] = {
        {"a journal left unfinished", true, false, false},
        {"a scheduled backup's entry left by its daemon", false, true, false},
        {"a scheduled backup whose daemon runs", false, true, true},
        {"a window's Backup Now killed mid-store", false, false, false, Window::Killed},
        {"a window's Backup Now that runs", false, false, false, Window::Runs},
    };
    const QString today =
        SessionLogsFolder::fromApplicationFiles().dayFilePath(SessionLogsFolder::dayKey(QDate::currentDate()));
    int interrupted = 0;  // the records of dead runs on the Log page
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TarnixDBManager &index = startManager();
        index.addBackedUpFile(backedUp(localFile("Docs/a.txt")));
        tickAndWait();
        ASSERT_EQ(fileRows().size(), 1);
        if (c.journalLeft)
            writeText(indexFolder() + "/2014-05-06 10.11.12.345 +0000_1-2147483000.qlt.progress", QByteArray());
        std::optional<SidecarLock> daemon;
        if (c.daemonRuns)
            daemon = SidecarLock::acquire(daemonLockPath, SidecarLock::Mode::Exclusive);
        if (c.entryLeft) {
            ASSERT_TRUE(ApplicationStatusFile::setEntry(schedule, kUser));
        }
        ScheduledBackupStatus::BackupNowClaim window;
        if (c.window != Window::None) {
            window = ScheduledBackupStatus::claimForBackupNow(kUser);
            ASSERT_TRUE(window.claim.claimed) << window.claim.error.toStdString();
            QString error;
            ASSERT_TRUE(IndexWriters::noteBackupNowStarts(mainIndexPath(), kUser, &error)) << error.toStdString();
            if (c.window == Window::Killed)
                window.proof.reset();  // as the kernel lets it go with the killed client; its name stays
        }
        const bool alive = c.daemonRuns || c.window == Window::Runs;
        tickAndWait();
        EXPECT_EQ(JournalFiles::journalNames(indexFolder()), QStringList());
        EXPECT_FALSE(index.isCatchingUp());
        const IndexGate::Writers writers = IndexGate::now(&index, kUser, false);
        EXPECT_EQ(writers.scheduledBackup, c.daemonRuns);
        EXPECT_EQ(writers.backupNow, c.window == Window::Runs);
        EXPECT_EQ(writers.unlistedFiles, !alive);
        EXPECT_EQ(ApplicationStatusFile::read().contains(schedule), c.daemonRuns) << "a dead daemon's entry goes";
        EXPECT_EQ(QFileInfo::exists(mainIndexPath() + ".backupnow"), c.window == Window::Runs)
            << "a dead window's note is turned into the note of unlisted files";
        // A dead run told no end: its record is on the Log page, and the next window tells it once.
        const bool runDied = !alive && (c.entryLeft || c.window == Window::Killed);
        interrupted += runDied;
        EXPECT_EQ(QString::fromUtf8(readText(today)).count("<status>Interrupted</status>"), interrupted);
        const QStringList untold = InterruptedRunLog::takeUntold(kUser);
        EXPECT_EQ(untold.size(), runDied ? 1 : 0) << untold.join('\n').toStdString();
        if (runDied && !untold.isEmpty()) {
            EXPECT_TRUE(untold.first().startsWith(c.entryLeft ? "Your last scheduled backup did not finish"
                                                              : "Your last Backup Now (started "))
                << untold.first().toStdString();
        }
        EXPECT_EQ(InterruptedRunLog::takeUntold(kUser), QStringList()) << "told once";
        if (alive) {
            ASSERT_TRUE(ApplicationStatusFile::setEntry(schedule, QString()));
            BackupNowNote::ended(mainIndexPath());
            EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(window));
            daemon.reset();
            manager.reset();
            continue;
        }
        ApplicationStatusFile::removeName(ApplicationStatusFile::kIneractiveBackupStatusKey, kUser);
        const IndexGate::Answer held = IndexGate::answer(writers, IndexGate::Use::Change, false);
        EXPECT_FALSE(held.go);
        EXPECT_EQ(held.message, IndexGate::kUnlistedFilesText);
        EXPECT_FALSE(IndexGate::answer(writers, IndexGate::Use::Read, true).go);
        tickAndWait();
        EXPECT_TRUE(index.unlistedFilesReason().has_value()) << "until a rebuild";

        // A writer that dies during a rebuild may have stored after the drive was listed: its note stays.
        const auto rebuild = [&](const std::function<void()> &meanwhile) {
            ReindexBuilder builder(indexFolder(), kUser, testTimings().index);
            QString error;
            ASSERT_TRUE(builder.start(&error)) << error.toStdString();
            meanwhile();
            ASSERT_TRUE(builder.finish(&error)) << error.toStdString();
        };
        ASSERT_NO_FATAL_FAILURE(rebuild([&] { IndexHealth::unlistedFilesFound(mainIndexPath(), "died meanwhile"); }));
        EXPECT_TRUE(index.unlistedFilesReason().has_value());
        ASSERT_NO_FATAL_FAILURE(rebuild([] {}));
        EXPECT_FALSE(index.unlistedFilesReason().has_value());
        EXPECT_TRUE(IndexGate::answer(IndexGate::now(&index, kUser, false), IndexGate::Use::Change, true).go);
        manager.reset();
        QDir(dataRoot()).removeRecursively();
        QDir().mkpath(dataRoot());
    }
}

// A window notes its Backup Now as its claim begins: another window that reads the note meanwhile
// finds none or the whole note, never an empty one it would take for a dead client's. An empty note
// a client killed as it made it is no note (its engine had not begun), and the next claim makes its own.
TEST_F(TarnixDBManagerTest, ANoteIsNeverFoundHalfMadeAndOneAKillLeftEmptyIsNone)
{
    QDir().mkpath(indexFolder());
    ScheduledBackupStatus::BackupNowClaim window = ScheduledBackupStatus::claimForBackupNow(kUser);
    ASSERT_TRUE(window.claim.claimed) << window.claim.error.toStdString();
    std::atomic<bool> noting{true};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int run = 0; run < 400; ++run) {
            if (!IndexWriters::noteBackupNowStarts(mainIndexPath(), kUser))
                ++failures;
            BackupNowNote::ended(mainIndexPath());
        }
        noting = false;
    });
    int foundLeft = 0;
    while (noting)
        foundLeft += IndexWriters::unlistedFilesReason(mainIndexPath()) ? 1 : 0;
    writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(foundLeft, 0) << "a live window's note was taken for a dead one's";
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexPath()).has_value());

    writeText(mainIndexPath() + ".backupnow", QByteArray());
    EXPECT_FALSE(IndexWriters::unlistedFilesReason(mainIndexPath()).has_value());
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexPath()).has_value());
    QString error;
    EXPECT_TRUE(IndexWriters::noteBackupNowStarts(mainIndexPath(), kUser, &error)) << error.toStdString();
    EXPECT_TRUE(readText(mainIndexPath() + ".backupnow").startsWith(kUser.toUtf8() + "\n"));
    BackupNowNote::ended(mainIndexPath());
    EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(window));
}

// A claim takes away only its own account's note or a dead client's: another account's live note on the
// same index stays (its death would otherwise never be noted), and the claim's own note is refused with why.
// Once that client is gone, its note is told as unlisted files and the claim notes its own run.
TEST_F(TarnixDBManagerTest, AClaimKeepsAnotherAccountsLiveNoteAndTakesADeadOnesOnly)
{
    QDir().mkpath(indexFolder());
    ScheduledBackupStatus::BackupNowClaim other = ScheduledBackupStatus::claimForBackupNow("other");
    ASSERT_TRUE(other.claim.claimed) << other.claim.error.toStdString();
    ASSERT_TRUE(IndexWriters::noteBackupNowStarts(mainIndexPath(), "other"));
    ScheduledBackupStatus::BackupNowClaim own = ScheduledBackupStatus::claimForBackupNow(kUser);
    ASSERT_TRUE(own.claim.claimed) << own.claim.error.toStdString();

    QString error;
    EXPECT_FALSE(IndexWriters::noteBackupNowStarts(mainIndexPath(), kUser, &error));
    EXPECT_TRUE(error.contains("the Backup Now of other")) << error.toStdString();
    EXPECT_TRUE(readText(mainIndexPath() + ".backupnow").startsWith("other\n")) << "the live note stays";
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexPath()).has_value());

    other.proof.reset();  // as the kernel lets it go with the killed client
    EXPECT_TRUE(IndexWriters::noteBackupNowStarts(mainIndexPath(), kUser, &error)) << error.toStdString();
    EXPECT_TRUE(readText(mainIndexPath() + ".backupnow").startsWith(kUser.toUtf8() + "\n"));
    const std::optional<QString> unlisted = IndexHealth::unlistedFilesReason(mainIndexPath());
    EXPECT_TRUE(unlisted && unlisted->contains("the Backup Now of other")) << unlisted.value_or("none").toStdString();
    BackupNowNote::ended(mainIndexPath());
    EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(own));
}

// On each drive a backup may be kept on (ext4, and exFAT through FUSE, which backs no shared
// memory map), of a stick's size and mounted for the user, eight starts of the index's manager
// each take forty stored files, as eight backups would: after each, the main index lists every
// row stored so far, no journal waits and nothing failed.
TEST_F(TarnixDBManagerTest, EveryRowStoredOverSeveralStartsIsListedAfterEachOnEachAcceptedDrive)
{
    using FileSystem = DriveImage::FileSystem;
    constexpr int kStarts = 8;
    constexpr int kFilesPerStart = 40;
    for (const FileSystem fileSystem : {FileSystem::Ext4, FileSystem::Exfat}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        ASSERT_TRUE(emptyFolder(volumes() + "/Backup"));
        const DriveImage image(fileSystem, volumes() + "/Backup", DriveImage::userDriveOptions(fileSystem),
                               DriveImage::kRealSizeMiB);
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        ASSERT_TRUE(QDir().mkpath(dataRoot()));
        QStringList expected;
        for (int start = 0; start < kStarts; ++start) {
            SCOPED_TRACE(start);
            startManager();
            EXPECT_EQ(manager->driveRefusal(), std::nullopt);
            for (int i = 0; i < kFilesPerStart; ++i) {
                const BackedUpFile file = docsFile(start * kFilesPerStart + i, 3);
                manager->addBackedUpFile(file);
                expected << "/Office" + file.filename + " v1 enc";
            }
            tickAndWait();
            EXPECT_EQ(manager->mergeOutcome().failure, QString());
            EXPECT_EQ(manager->takeWriteFailure(), std::nullopt);
            manager.reset();
            EXPECT_EQ(fileRows(), expected);
            EXPECT_TRUE(FinishedJournals::namesOldestFirst(indexFolder()).isEmpty());
        }
    }
}

// A drive whose driver loses what is written to a file opened again (FAT32 through fusefat, with
// 512-byte clusters on a small image and 4 KiB ones on a stick of real size) is refused for backups
// by its kind, before anything is made there (by a Backup Now's check or a rebuild of the index, which
// give the same reason), with what to do; the read-back, which stays as the
// guard for any other driver, would catch it too, as it writes the way the index does. Ext4 and
// exFAT are refused by neither, and their index takes the rows.
TEST_F(TarnixDBManagerTest, ADriveWhoseDriverCannotKeepFilesIsRefusedAndTheReadBackCatchesItToo)
{
    using FileSystem = DriveImage::FileSystem;
    struct Drive
    {
        FileSystem fileSystem;
        int sizeMiB;
        bool refused;
    };
    for (const Drive drive :
         {Drive{FileSystem::Ext4, DriveImage::kRealSizeMiB, false},
          Drive{FileSystem::Exfat, DriveImage::kRealSizeMiB, false},
          Drive{FileSystem::Fat32, DriveImage::kRealSizeMiB, true}, Drive{FileSystem::Fat32, 64, true}}) {
        SCOPED_TRACE(std::string(DriveImage::name(drive.fileSystem)) + " of " + std::to_string(drive.sizeMiB) + " MiB");
        ASSERT_TRUE(emptyFolder(volumes() + "/Backup"));
        const DriveImage image(drive.fileSystem, volumes() + "/Backup", DriveImage::userDriveOptions(drive.fileSystem),
                               drive.sizeMiB);
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());

        startManager();
        const std::optional<QString> refusal = manager->driveRefusal();
        EXPECT_EQ(refusal.has_value(), drive.refused) << qPrintable(refusal.value_or(QString()));
        // Asked of the drive before the index folder is made there.
        EXPECT_EQ(QFileInfo::exists(indexFolder()), !drive.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, "The backup drive cannot keep backups: " + indexFolder() +
                                    " lies on a FAT drive mounted through fusefat, a FUSE driver that loses what is "
                                    "written to a file opened again, so backups stored there could not be listed or "
                                    "restored, and none is stored. Back up to another drive, or have this drive "
                                    "mounted by the system's own FAT driver (vfat) rather than a FUSE driver: the "
                                    "README says how.");
            // A Backup Now's check and a rebuild of the index give the same reason, and nothing is made there first.
            IndexWriterRun backupNow(IndexWriterRun::Writer::BackupNow);
            EXPECT_EQ(backupNow.checkDrive(manager.get()), refusal);
            ReindexBuilder rebuild(indexFolder(), kUser, testTimings().index);
            QString error;
            EXPECT_FALSE(rebuild.start(&error));
            EXPECT_EQ(error, *refusal);
            EXPECT_TRUE(QDir(image.mountPoint())
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                            .isEmpty());
            const QString folder = image.mountPoint() + "/tried";
            ASSERT_TRUE(QDir().mkpath(folder));
            const std::optional<QString> readBack = IndexDriveReadBack::refusal(folder);
            EXPECT_TRUE(readBack && readBack->contains("opened again")) << qPrintable(readBack.value_or("none"));
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList()) << "the try leaves nothing";
            manager.reset();
            continue;
        }
        EXPECT_TRUE(QDir(indexFolder()).entryList(QDir::Files | QDir::Hidden).filter("readback").isEmpty());
        manager->addBackedUpFile(backedUp(localFile("Docs/stored.txt")));
        tickAndWait();
        EXPECT_EQ(manager->takeWriteFailure(), std::nullopt);
        manager.reset();
        EXPECT_EQ(fileRows(), QStringList{"/Office" + home() + "/Docs/stored.txt v1 enc"});
    }
}

// A try of the drive cut short (its window killed as a backup began) leaves its file beside the index: the
// next try removes it, as the lock its program held went with that program. A try that runs in another program,
// and whatever stands at such a name that is not the user's own file, stay.
TEST_F(TarnixDBManagerTest, TheNextReadBackRemovesTheFilesOfTriesWhoseProgramDied)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString folder = volumes() + "/Backup/tried";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString dead = folder + "/.readback-4000001-0";
    const QString running = folder + "/.readback-4000002-0";
    const QString foreign = folder + "/.readback-4000003-0";
    const QString link = folder + "/.readback-4000004-0";
    const QString outside = root() + "/outside";
    writeText(dead, QByteArray(1024, 'A'));
    writeText(running, "");
    writeText(foreign, "");
    writeText(outside, "kept");
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), OtherUser::kUid, OtherUser::kUid), 0);
    ASSERT_TRUE(QFile::link(outside, link));
    QProcess holder;
    // Without a fork: the lock goes with the one process killed.
    holder.start("flock", {"--exclusive", "--no-fork", running, "sleep", "600"});
    ASSERT_TRUE(holder.waitForStarted(5000));
    const auto heldElsewhere = [&running] {
        QFile file(running);
        return file.open(QIODevice::ReadOnly) && ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0;
    };
    ASSERT_TRUE(waitUntil(heldElsewhere, 10000));

    EXPECT_EQ(IndexDriveReadBack::refusal(folder), std::nullopt);
    const auto left = [&folder] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    EXPECT_EQ(left(),
              (QStringList{QFileInfo(running).fileName(), QFileInfo(foreign).fileName(), QFileInfo(link).fileName()}));
    EXPECT_EQ(readText(outside), "kept");

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(5000));
    EXPECT_EQ(IndexDriveReadBack::refusal(folder), std::nullopt);
    EXPECT_EQ(left(), (QStringList{QFileInfo(foreign).fileName(), QFileInfo(link).fileName()}));
}

// A journal the drive cannot take (here a file size limit stands for a full drive) is a failed
// update, told with its reason and noted beside the index, so that the next Restore page rebuilds
// it from the drive; a later journal that the drive takes is no failure.
TEST_F(TarnixDBManagerTest, AJournalTheDriveCannotTakeIsAFailedUpdateNotedForARebuild)
{
    ASSERT_TRUE(QDir().mkpath(dataRoot()));
    startManager();
    manager->addBackedUpFile(backedUp(localFile("Docs/first.txt")));
    tickAndWait();
    ASSERT_EQ(manager->takeWriteFailure(), std::nullopt);

    {
        const FileSizeLimit limit(8 * 1024);
        addDocsFiles(500, 3);
        manager->writeQueuedRowsNow();
        ASSERT_TRUE(waitUntil([this] { return !manager->holdsRowsOnlyHere(); }, 60000));
        manager->waitForWriters();
    }
    const std::optional<TarnixDBManager::WriteFailure> failure = manager->takeWriteFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->noted);
    const std::optional<QString> noted = IndexHealth::unlistedFilesReason(mainIndexPath());
    ASSERT_TRUE(noted.has_value());
    EXPECT_TRUE(noted->contains(failure->reason)) << qPrintable(*noted);

    manager->addBackedUpFile(backedUp(localFile("Docs/later.txt")));
    tickAndWait();
    EXPECT_EQ(manager->takeWriteFailure(), std::nullopt);
    EXPECT_TRUE(fileRows().contains("/Office" + home() + "/Docs/later.txt v1 enc"));
}
