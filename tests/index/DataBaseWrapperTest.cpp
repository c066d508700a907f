/*
 * Tests how DataBaseWrapper merges journal files into the main index. It uses a TestJournal that
 * records each merge it commits, so each case can check which journals were merged, in what order,
 * and which files remain in the folder. Each test writes small SQLite journals into a fresh
 * folder, runs updateMasterDataBase for user "ann", and then inspects the shared Log, the folder
 * listing and the "files" table of ann.qlenc. Every wrapper gets its journals from a factory of
 * TestJournals bound to the fixture's one Log. That is how merges from two wrappers, or from a
 * background thread, are seen together.
 */
#include "index/journals/DataBaseWrapper.h"
#include "index/IndexHealth.h"
#include "index/journals/FinishedJournals.h"
#include "index/sqlite/DatabaseFixture.h"
#include "index/sqlite/FMResultSet.h"
#include "support/LockHolderProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// A journal of the test's own small form: rows of (path, operation), merged
// into the table "files" of "<user>.qlenc" in one transaction.
class TestJournal : public MergeableJournal
{
public:
    // State shared by every TestJournal the fixture's wrappers create. The mutex guards only
    // merged; the counters are atomics because merges may run on two threads at once.
    struct Log
    {
        QMutex mutex;
        QStringList merged;  // journal names, in the order their merges committed
        // Number of merges under way, raised before the pause and lowered after the merge.
        std::atomic<int> running{0};
        // Counts entries that found another merge already running; a value above zero means two
        // merges overlapped.
        std::atomic<int> overlaps{0};
        // Sleep before each merge, which widens the window in which a stop or a concurrent merge
        // can be seen; zero means no pause.
        int pauseMilliseconds = 0;
    };

    explicit TestJournal(Log &log)
        : mLog(log)
    {}

    // Short busy timings for the main index connection, so a transaction held open by a test makes
    // the merge give up instead of waiting long.
    static constexpr FMDatabaseTimings kShortBusyWait{std::chrono::milliseconds(100), std::chrono::milliseconds(10)};

    // Opens the named journal inside folder and keeps the name, which merge adds to the Log once
    // its rows are committed.
    bool openDatabaseAtPath(const QString &folder, const QString &name, QString *error) override
    {
        mName = name;
        mJournal = std::make_unique<FMDatabase>(QDir(folder).filePath(name));
        return answer(mJournal->open(), *mJournal, error);
    }

    Outcome updateMasterDatabase(const QString &folder, const QString &user, QString *error) override
    {
        // fetch_add returns the count from before this call. If two threads enter, the second sees
        // 1, so overlaps becomes 1.
        if (mLog.running.fetch_add(1) > 0)
            ++mLog.overlaps;
        std::this_thread::sleep_for(std::chrono::milliseconds(mLog.pauseMilliseconds));
        const Outcome outcome = merge(folder, user, error);
        --mLog.running;
        return outcome;
    }

    void closeDatabase() override { mJournal.reset(); }

    void removeDataBaseAtPath(const QString &path) override
    {
        mJournal.reset();
        QFile::remove(path);
    }

private:
    // Passes done through unchanged, copying the database's last error into error only on failure
    // and only when the caller gave somewhere to put it.
    static bool answer(bool done, FMDatabase &db, QString *error)
    {
        if (!done && error)
            *error = db.lastErrorMessage();
        return done;
    }

    // Reads the journal's rows in insertion order and applies them inside one transaction on the
    // main index. A journal that cannot be read gives JournalFailed; a failure to open, write or
    // commit the main index gives MainIndexFailed.
    Outcome merge(const QString &folder, const QString &user, QString *error)
    {
        auto rows = mJournal->executeQuery("select path, op from j order by rowid");
        if (!rows) {
            answer(false, *mJournal, error);
            return Outcome::JournalFailed;
        }
        // Each merge opens its own connection to <user>.qlenc with the short busy wait.
        FMDatabase main(QDir(folder).filePath(user + ".qlenc"), kShortBusyWait);
        if (!main.open() || !main.beginTransaction()) {
            answer(false, main, error);
            return Outcome::MainIndexFailed;
        }
        // The table is created on demand so a first merge into an empty folder works; the loop
        // stops at the first failed statement and the commit is then skipped.
        bool done = main.executeUpdate("create table if not exists files(path text primary key)");
        while (done && rows->next()) {
            // Any op other than INSERT deletes the path. "insert or replace" keeps one row when a
            // path is inserted twice.
            const QString sql = rows->stringForColumn("op") == "INSERT" ? "insert or replace into files values (?)"
                                                                        : "delete from files where path = ?";
            done = main.executeUpdate(sql, {rows->stringForColumn("path")});
        }
        done = done && main.commit();
        // The name is logged only after the commit succeeds, so Log::merged lists exactly the
        // journals whose rows reached the index, in commit order.
        if (done) {
            QMutexLocker lock(&mLog.mutex);
            mLog.merged.append(mName);
        }
        return answer(done, main, error) ? Outcome::Committed : Outcome::MainIndexFailed;
    }

    Log &mLog;
    QString mName;
    // The open journal, released by closeDatabase and by removeDataBaseAtPath before it deletes
    // the file.
    std::unique_ptr<FMDatabase> mJournal;
};

class DataBaseWrapperTest : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // Each test gets its own ldb folder under the fixture root, created before any journal is
        // written.
        folder = root() + "/ldb";
        QDir().mkpath(folder);
    }

    DataBaseWrapper makeWrapper()
    {
        // The factory binds each TestJournal to this fixture's log, so journals from several
        // wrappers report to one place.
        return DataBaseWrapper([this] { return std::make_unique<TestJournal>(log); });
    }

    void writeJournal(const QString &name, const QList<QPair<QString, QString>> &rows)
    {
        // Writes the journal directly under its final name, so a name ending in .qlt is finished
        // as soon as this returns.
        auto db = openDatabase(QDir(folder).filePath(name));
        ASSERT_TRUE(db->executeUpdate("create table j(path text, op text)"));
        for (const auto &[path, op] : rows)
            ASSERT_TRUE(db->executeUpdate("insert into j values (?, ?)", {path, op}));
    }

    QStringList indexedPaths()
    {
        auto db = openDatabase(QDir(folder).filePath("ann.qlenc"));
        QStringList paths;
        // When ann.qlenc has no files table the loop adds nothing, so the result is an empty list.
        auto rs = db->executeQuery("select path from files order by path");
        while (rs && rs->next())
            paths.append(rs->stringForColumnIndex(0));
        return paths;
    }

    // Files only, sorted by name.
    QStringList folderNames() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    QString folder;
    TestJournal::Log log;
};

TEST_F(DataBaseWrapperTest, MergesAndDeletesOnlyFinishedJournals)
{
    // Only the lowercase ".qlt" name counts as finished. The ".progress" journal and the
    // upper-case suffix are left in the folder untouched.
    writeJournal("x.qlt", {{"/a", "INSERT"}});
    writeJournal("y.qlt.progress", {{"/b", "INSERT"}});
    writeJournal("z.QLT", {{"/c", "INSERT"}});
    EXPECT_TRUE(makeWrapper().updateMasterDataBase(folder, "ann"));
    EXPECT_EQ(log.merged, QStringList{"x.qlt"});
    EXPECT_EQ(folderNames(), QStringList({"ann.qlenc", "y.qlt.progress", "z.QLT"}));
    EXPECT_EQ(indexedPaths(), QStringList{"/a"});
}

TEST_F(DataBaseWrapperTest, AFolderWithoutJournalsMergesNothing)
{
    // With no journal, or no folder at all, the call returns false and creates nothing, not even
    // ann.qlenc.
    EXPECT_FALSE(makeWrapper().updateMasterDataBase(folder, "ann"));
    EXPECT_FALSE(makeWrapper().updateMasterDataBase(root() + "/missing", "ann"));
    EXPECT_TRUE(folderNames().isEmpty());
}

TEST_F(DataBaseWrapperTest, JournalsAreMergedInTheOrderTheyWereWritten)
{
    // Listed by name these would run backwards: the sequence is a number and
    // the time carries its zone offset.
    const QString first = "2026-03-01 09:30:00 +0100_7.qlt";   // 08:30 UTC
    const QString second = "2026-03-01 09:00:00 +0000_5.qlt";  // 09:00 UTC
    // By name "_12" sorts before "_5" because '1' < '5'. Compared as numbers, 5 comes first, so
    // second precedes third.
    const QString third = "2026-03-01 09:00:00 +0000_12.qlt";
    // Two processes' journals of one second go by their milliseconds, not by
    // their sequence numbers, which are each process's own.
    const QString fourth = "2026-03-01 10:00:01.100 +0100_9-41.qlt";  // 09:00:01.100 UTC
    // fourth's sequence 9 is larger than fifth's 3, yet fourth comes first by its 100 ms lead.
    const QString fifth = "2026-03-01 09:00:01.200 +0000_3-42.qlt";
    writeJournal(third, {{"/a", "INSERT"}});
    writeJournal(first, {{"/a", "INSERT"}, {"/b", "INSERT"}});
    writeJournal(second, {{"/a", "DELETE"}});
    // A name without the time and sequence form is expected first, ahead of every dated journal.
    writeJournal("left-over.qlt", {{"/b", "DELETE"}});
    writeJournal(fifth, {{"/c", "DELETE"}});
    writeJournal(fourth, {{"/c", "INSERT"}});
    const QStringList written{"left-over.qlt", first, second, third, fourth, fifth};
    EXPECT_EQ(FinishedJournals::namesOldestFirst(folder), written);

    EXPECT_TRUE(makeWrapper().updateMasterDataBase(folder, "ann"));
    EXPECT_EQ(log.merged, written);
    // Tracing the order: /b is deleted (nothing there), /a and /b are inserted, /a is deleted, /a
    // is inserted again, /c is inserted, then /c is deleted. That leaves /a and /b.
    EXPECT_EQ(indexedPaths(), QStringList({"/a", "/b"}));
    EXPECT_EQ(folderNames(), QStringList{"ann.qlenc"});
}

// Another process's writer that started earlier may finish later: the
// journals after its own wait for it, so that an older change never lands on a newer one.
TEST_F(DataBaseWrapperTest, NoJournalIsMergedBeforeAnOlderOneAnotherProcessStillWrites)
{
    const QString before = "2026-03-01 08:00:00.000 +0000_1-41.qlt";
    const QString older = "2026-03-01 09:00:00.000 +0000_2-41.qlt";
    // newer ends with this process's own id, so only older belongs to another process.
    const QString newer =
        "2026-03-01 09:00:00.500 +0000_1-" + QString::number(QCoreApplication::applicationPid()) + ".qlt";
    writeJournal(before, {{"/kept", "INSERT"}});
    writeJournal(older + ".progress", {{"/f", "INSERT"}});
    writeJournal(newer, {{"/f", "DELETE"}});
    LockHolderProcess writer(QDir(folder).filePath(older + ".progress"));  // the other process, writing it
    ASSERT_TRUE(writer.locked());

    // before is older than the locked journal and merges. newer waits even though it is finished,
    // because an older journal is still being written.
    EXPECT_TRUE(makeWrapper().updateMasterDataBase(folder, "ann"));
    EXPECT_EQ(log.merged, QStringList{before});
    // The rename marks older finished. The next run merges older and then newer, so newer's delete
    // of /f lands after older's insert and /f ends absent.
    ASSERT_TRUE(QFile::rename(QDir(folder).filePath(older + ".progress"), QDir(folder).filePath(older)));
    EXPECT_TRUE(makeWrapper().updateMasterDataBase(folder, "ann"));
    EXPECT_EQ(log.merged, QStringList({before, older, newer}));
    EXPECT_EQ(indexedPaths(), QStringList{"/kept"});
}

TEST_F(DataBaseWrapperTest, ABusyMainIndexKeepsEveryJournalForTheNextMerge)
{
    writeJournal("2026-03-01 09:00:00 +0000_1.qlt", {{"/a", "INSERT"}});
    writeJournal("2026-03-01 09:00:00 +0000_2.qlt", {{"/a", "DELETE"}, {"/b", "INSERT"}});
    auto reader = openDatabase(QDir(folder).filePath("ann.qlenc"));
    ASSERT_TRUE(reader->beginTransaction());  // holds the main index past the busy time

    // However often it is found busy, no sound journal is set aside.
    DataBaseWrapper wrapper = makeWrapper();
    // Runs kMaxMergeAttempts + 1 times, more than the failures after which the next test sees a
    // journal set aside, to show a busy index never counts toward that limit.
    for (int attempt = 0; attempt <= DataBaseWrapper::kMaxMergeAttempts; ++attempt) {
        EXPECT_FALSE(wrapper.updateMasterDataBase(folder, "ann"));
        EXPECT_EQ(FinishedJournals::namesOldestFirst(folder).size(), 2);
    }

    ASSERT_TRUE(reader->commit());
    // The same wrapper then merges both journals: /a is inserted and deleted, and /b is inserted.
    EXPECT_TRUE(wrapper.updateMasterDataBase(folder, "ann"));
    EXPECT_EQ(folderNames(), QStringList{"ann.qlenc"});
    EXPECT_EQ(indexedPaths(), QStringList{"/b"});
}

TEST_F(DataBaseWrapperTest, AJournalThatKeepsFailingIsSetAsideAndTheNextOnesGoOn)
{
    const QString broken = "2026-03-01 09:00:00 +0000_1.qlt";
    const QString next = "2026-03-01 09:00:00 +0000_2.qlt";
    // 2048 bytes of 'x' are not a database, so every attempt on it fails. The merge stops there,
    // so next is not merged either.
    writeText(QDir(folder).filePath(broken), QByteArray(2048, 'x'));
    writeJournal(next, {{"/b", "INSERT"}});

    DataBaseWrapper wrapper = makeWrapper();
    // Attempts 1 to kMaxMergeAttempts − 1 fail and change nothing. The next attempt renames broken
    // with kSetAsideSuffix, merges next and returns true.
    for (int attempt = 1; attempt < DataBaseWrapper::kMaxMergeAttempts; ++attempt) {
        EXPECT_FALSE(wrapper.updateMasterDataBase(folder, "ann"));
        EXPECT_EQ(folderNames(), QStringList({broken, next}));
    }
    EXPECT_TRUE(wrapper.updateMasterDataBase(folder, "ann"));
    EXPECT_EQ(folderNames(),
              QStringList({broken + DataBaseWrapper::kSetAsideSuffix, "ann.qlenc", "ann.qlenc.unlisted"}));
    EXPECT_EQ(indexedPaths(), QStringList{"/b"});
    // Its rows are lost to the index: it is noted for a rebuild from the drive.
    const std::optional<QString> unlisted = IndexHealth::unlistedFilesReason(QDir(folder).filePath("ann.qlenc"));
    ASSERT_TRUE(unlisted.has_value());
    EXPECT_TRUE(unlisted->contains(broken)) << unlisted->toStdString();
}

TEST_F(DataBaseWrapperTest, AStoppedMergeEndsBeforeItsNextJournalAndTheRestWaitsForTheNextStart)
{
    for (int i = 1; i <= 5; ++i)
        writeJournal(QString("2026-03-01 09:00:0%1 +0000_%1.qlt").arg(i), {{QString("/f%1").arg(i), "INSERT"}});
    log.pauseMilliseconds = 150;
    DataBaseWrapper wrapper = makeWrapper();
    // The merge runs on its own thread. The main thread spins until the first journal raises
    // running, so stopMerging arrives during that journal's 150 ms pause.
    std::thread merging([&] { wrapper.updateMasterDataBase(folder, "ann"); });
    while (log.running == 0)
        std::this_thread::yield();
    wrapper.stopMerging();
    merging.join();
    EXPECT_EQ(log.merged.size(), 1);  // the journal under way is merged whole
    EXPECT_EQ(indexedPaths(), QStringList{"/f1"});

    log.pauseMilliseconds = 0;
    EXPECT_TRUE(makeWrapper().updateMasterDataBase(folder, "ann"));  // the next start
    EXPECT_EQ(indexedPaths(), (QStringList{"/f1", "/f2", "/f3", "/f4", "/f5"}));
}

TEST_F(DataBaseWrapperTest, MergesIntoOneFolderNeverOverlap)
{
    for (int i = 1; i <= 4; ++i)
        writeJournal(QString("2026-03-01 09:00:00 +0000_%1.qlt").arg(i), {{QString("/f%1").arg(i), "INSERT"}});
    log.pauseMilliseconds = 20;
    // Two managers' wrappers, naming the folder in two ways.
    DataBaseWrapper first = makeWrapper();
    DataBaseWrapper second = makeWrapper();
    std::atomic<int> merged{0};
    std::thread a([&] { merged += first.updateMasterDataBase(folder, "ann"); });
    // "/./" names the same folder differently, and the test expects the two runs to be kept apart
    // even so.
    std::thread b([&] { merged += second.updateMasterDataBase(folder + "/./", "ann"); });
    a.join();
    b.join();
    EXPECT_EQ(log.overlaps.load(), 0);
    EXPECT_EQ(log.merged.size(), 4);
    // At least one run reports a merge; the other may find nothing left and return false.
    EXPECT_GE(merged.load(), 1);
    EXPECT_EQ(indexedPaths(), QStringList({"/f1", "/f2", "/f3", "/f4"}));
}

}  // namespace
