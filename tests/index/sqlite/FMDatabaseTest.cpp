/*
 * Exercises FMDatabase, a SQLite connection whose files are stored encrypted. The tests cover
 * opening, the key check on first read, binding and reading back values, error codes and messages,
 * transactions, result-set lifetime, write-ahead logging on a FAT32 image, and busy-lock retries.
 * Each test opens its own connections through DatabaseFixture's openDatabase on a path from
 * dbPath, so connections share state only through the file on disk and its locks.
 * FMDatabaseBusyTest leaves a second connection holding an exclusive transaction, so every writer
 * in its tests meets SQLITE_BUSY until that holder commits. Error checks read lastErrorCode and
 * lastErrorMessage right after the call that failed.
 */
#include "DatabaseFixture.h"
#include "index/sqlite/FMResultSet.h"
#include "support/DriveImage.h"
#include "support/TimeBound.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <thread>

namespace {

// Writes a one-table database with a key other than the index key, or none.
void writeDatabaseWithKey(const QString &path, const QByteArray &key)
{
    // Goes through the raw sqlite3 API rather than FMDatabase, so the file carries a key
    // FMDatabase does not use, or no key at all; sqlite3_key exists only in a SQLite build with
    // encryption, which these tests link.
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &handle), SQLITE_OK);
    // An empty key skips sqlite3_key entirely and leaves an ordinary unencrypted SQLite file,
    // which is the plain.db case below.
    if (!key.isEmpty())
        sqlite3_key(handle, key.constData(), int(key.size()));
    // The table and its row are written under whatever key was set, so the file holds real pages
    // rather than being left empty.
    ASSERT_EQ(sqlite3_exec(handle, "create table t(a); insert into t values (1);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
}

// Returns -1 when the query fails or yields no row, so a failed count cannot be mistaken for an
// empty table (0). The table name is pasted into the SQL because SQLite cannot bind identifiers;
// callers pass only fixed names.
int rowCount(FMDatabase &db, const QString &table)
{
    auto rs = db.executeQuery("select count(*) from " + table);
    return rs && rs->next() ? rs->intForColumnIndex(0) : -1;
}

// Adds nothing to DatabaseFixture; it gives the TEST_F cases below their suite name.
class FMDatabaseTest : public DatabaseFixture
{};

TEST_F(FMDatabaseTest, WritesAnEncryptedFileThatAnotherConnectionReadsWithTheKey)
{
    {
        // The writer lives only in this block, so it is destroyed before the file's bytes are read
        // back below.
        auto db = openDatabase(dbPath());
        ASSERT_TRUE(db->executeUpdate("create table t(name text)"));
        ASSERT_TRUE(db->beginTransaction());
        ASSERT_TRUE(db->executeUpdate("insert into t values (?)", {"secret name"}));
        // A second open leaves the connection and its transaction as they are.
        EXPECT_TRUE(db->open());
        EXPECT_TRUE(db->inTransaction());
        ASSERT_TRUE(db->commit());
        EXPECT_FALSE(db->inTransaction());
    }
    QFile file(dbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A plain SQLite file begins with the header string "SQLite format 3"; its absence, together
    // with the missing plaintext row, shows the pages were stored encrypted.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("secret name"));

    // A second, fresh connection opened the same way reads the row, so the key comes from how
    // openDatabase opens and not from state kept in the first connection.
    auto reader = openDatabase(dbPath());
    EXPECT_TRUE(reader->goodConnection());
    auto rs = reader->executeQuery("select name from t");
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->stringForColumnIndex(0), "secret name");
}

TEST_F(FMDatabaseTest, AFileWithAnotherKeyOrNoDatabaseIsAnErrorOnTheFirstRead)
{
    // Three files a keyed open cannot read: one keyed differently, one with no key, and 4096 bytes
    // of 'x' that are no database at all. The test expects the same code and message for all
    // three, so they cannot be told apart by the caller.
    writeDatabaseWithKey(dbPath("other-key.qlenc"), "another key");
    writeDatabaseWithKey(dbPath("plain.db"), QByteArray());
    writeText(dbPath("garbage.qlenc"), QByteArray(4096, 'x'));
    for (const QString name : {"other-key.qlenc", "plain.db", "garbage.qlenc"}) {
        SCOPED_TRACE(name.toStdString());
        FMDatabase db(dbPath(name));
        ASSERT_TRUE(db.open());  // the key is only tried by the first read
        // The failure appears only here, after an open that succeeded; goodConnection answers
        // false instead of the open failing.
        EXPECT_FALSE(db.goodConnection());
        EXPECT_EQ(db.executeQuery("select * from t"), nullptr);
        EXPECT_EQ(db.lastErrorCode(), SQLITE_NOTADB);
        EXPECT_EQ(db.lastErrorMessage(), "file is encrypted or is not a database");
        // tableExists answers false rather than true or an error for the caller, and hadError
        // stays set afterwards.
        EXPECT_FALSE(db.tableExists("t"));
        EXPECT_TRUE(db.hadError());
        EXPECT_FALSE(db.executeUpdate("insert into t values (2)"));
    }
}

TEST_F(FMDatabaseTest, AFailedOpenKeepsItsReasonAndIsTriedAgain)
{
    // The parent folder does not exist yet, so SQLite cannot create the file and the open fails
    // with SQLITE_CANTOPEN.
    const QString path = root() + "/missing/index.qlenc";
    FMDatabase db(path);
    EXPECT_FALSE(db.open());
    EXPECT_EQ(db.lastErrorCode(), SQLITE_CANTOPEN);
    EXPECT_EQ(db.lastErrorMessage(), "unable to open database file");
    // No half-open handle: the next open fails again, and so does every read.
    EXPECT_FALSE(db.open());
    EXPECT_FALSE(db.goodConnection());
    EXPECT_EQ(db.executeQuery("select 1"), nullptr);
    EXPECT_EQ(db.lastErrorMessage(), "unable to open database file");

    // Once the folder exists the same FMDatabase object opens, so the failed attempts left nothing
    // that blocks a retry, and the successful open clears hadError.
    ASSERT_TRUE(QDir().mkpath(root() + "/missing"));
    EXPECT_TRUE(db.open());
    EXPECT_TRUE(db.goodConnection());
    EXPECT_FALSE(db.hadError());
}

TEST_F(FMDatabaseTest, ExecutionOnAClosedConnectionIsRefusedWithAReason)
{
    // The object is constructed but open is never called before these calls.
    FMDatabase db(dbPath());
    EXPECT_FALSE(db.executeUpdate("create table t(a)"));
    EXPECT_EQ(db.lastErrorCode(), SQLITE_MISUSE);
    EXPECT_EQ(db.lastErrorMessage(), "The FMDatabase " + dbPath() + " is not open.");
    EXPECT_FALSE(db.setWal());
    EXPECT_FALSE(db.beginTransaction());
    // None of the refused calls created the file as a side effect.
    EXPECT_FALSE(QFile::exists(dbPath()));
}

TEST_F(FMDatabaseTest, BindsEveryKindOfValue)
{
    // 86400500 ms after the epoch is one day (86400 s) and half a second, so the expected stored
    // value is the real 86400.5: a QDateTime is bound as seconds since the epoch, as a double.
    const QDateTime oneDayAndAHalfSecond = QDateTime::fromMSecsSinceEpoch(86400500, Qt::UTC);
    // Each case pairs the bound value with the storage class SQLite's typeof() reports for what
    // was stored.
    const struct
    {
        const char *label;
        QVariant value;
        const char *storedType;
        QVariant readBack;  // objectForColumnIndex
    } cases[] = {
        {"true", QVariant(true), "integer", QVariant(qint64(1))},
        {"false", QVariant(false), "integer", QVariant(qint64(0))},
        {"int", QVariant(-5), "integer", QVariant(qint64(-5))},
        {"uint above 2^31", QVariant(3000000000u), "integer", QVariant(qint64(3000000000LL))},
        {"qint64", QVariant(qint64(-1) << 40), "integer", QVariant(qint64(-1) << 40)},
        {"double", QVariant(1.5), "real", QVariant(1.5)},
        {"date", QVariant(oneDayAndAHalfSecond), "real", QVariant(86400.5)},
        {"invalid date", QVariant(QDateTime()), "null", QVariant()},
        {"text", QVariant(QString::fromUtf8("h\xc3\xa9llo 'q' \"dq\"")), "text",
         QVariant(QString::fromUtf8("h\xc3\xa9llo 'q' \"dq\""))},
        {"null string", QVariant(QString()), "text", QVariant(QString(""))},
        {"bytes", QVariant(QByteArray("\0\1\2", 3)), "blob", QVariant(QByteArray("\0\1\2", 3))},
        {"empty bytes", QVariant(QByteArray()), "blob", QVariant()},
        {"invalid", QVariant(), "null", QVariant()},
        {"nullptr", QVariant::fromValue(nullptr), "null", QVariant()},
    };
    auto db = openDatabase(dbPath());
    ASSERT_TRUE(db->executeUpdate("create table t(v)"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(db->executeUpdate("insert into t(v) values (?)", {c.value}));
        // lastInsertRowId picks the row just inserted, so each case reads back only its own value
        // although all cases share one table.
        auto rs = db->executeQuery("select typeof(v), v from t where rowid = ?", {db->lastInsertRowId()});
        ASSERT_TRUE(rs && rs->next());
        // The storage class is chosen at bind time: booleans and integers of every width as
        // integer, an invalid QDateTime as null, a null QString as empty text, and an empty
        // QByteArray as a zero-length blob that reads back as an invalid QVariant.
        EXPECT_EQ(rs->stringForColumnIndex(0), c.storedType);
        EXPECT_EQ(rs->objectForColumnIndex(1), c.readBack);
    }
    // The full unsigned 64-bit range survives through its bit pattern.
    const quint64 largest = std::numeric_limits<quint64>::max();
    // quint64's maximum lies outside qint64's range; its all-ones bit pattern is stored as the
    // signed integer -1, and unsignedLongLongIntForColumnIndex reinterprets those bits to give the
    // maximum back.
    ASSERT_TRUE(db->executeUpdate("insert into t(v) values (?)", {QVariant(largest)}));
    auto rs = db->executeQuery("select v from t where rowid = ?", {db->lastInsertRowId()});
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->unsignedLongLongIntForColumnIndex(0), largest);
}

TEST_F(FMDatabaseTest, APlaceholderCountMismatchIsRefusedAndLeavesNothingPrepared)
{
    // Three mismatches: too few arguments, too many, and an argument for SQL with no placeholder
    // at all.
    const struct
    {
        const char *sql;
        QVariantList arguments;
    } cases[] = {
        {"insert into t values (?, ?)", {1}},
        {"insert into t values (?, ?)", {1, 2, 3}},
        {"insert into t values (1, 2)", {3}},
    };
    auto db = openDatabase(dbPath());
    ASSERT_TRUE(db->executeUpdate("create table t(a, b)"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // Each mismatch is refused with SQLITE_RANGE before anything runs, which the zero row
        // count at the end confirms.
        EXPECT_FALSE(db->executeUpdate(c.sql, c.arguments));
        EXPECT_EQ(db->lastErrorCode(), SQLITE_RANGE);
        // The same SQL rewritten as a select ("insert into t values (?, ?)" becomes "select (?,
        // ?)") is refused by executeQuery too, which returns no result set.
        EXPECT_EQ(db->executeQuery(QString(c.sql).replace("insert into t values", "select"), c.arguments), nullptr);
        // A refused query must not leave its prepared statement counted among the open result
        // sets.
        EXPECT_FALSE(db->hasOpenResultSets());
    }
    EXPECT_EQ(rowCount(*db, "t"), 0);
}

TEST_F(FMDatabaseTest, FailedStatementsAnswerNoWithTheLibrarysReason)
{
    auto db = openDatabase(dbPath());
    // The unique column makes the second insert of 1 fail on a constraint.
    ASSERT_TRUE(db->executeUpdate("create table t(a unique)"));
    ASSERT_TRUE(db->executeUpdate("insert into t values (?)", {1}));

    EXPECT_FALSE(db->executeUpdate("insert into t values (?)", {1}));
    EXPECT_EQ(db->lastErrorCode(), SQLITE_CONSTRAINT);
    EXPECT_TRUE(db->lastErrorMessage().contains("UNIQUE constraint failed"));

    EXPECT_FALSE(db->executeUpdate("insert into nowhere values (1)"));
    EXPECT_EQ(db->lastErrorMessage(), "no such table: nowhere");

    // commit with no transaction open fails, and inTransaction stays false after it.
    EXPECT_FALSE(db->commit());
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(db->lastErrorMessage(), "cannot commit - no transaction is active");

    // An update must not hand back rows; it is refused, not thrown.
    EXPECT_FALSE(db->executeUpdate("select a from t"));
    EXPECT_EQ(db->lastErrorMessage(), "A executeUpdate is being called with a query string 'select a from t'");

    auto rs = db->executeQuery("select a from t");
    ASSERT_TRUE(rs);
    // Stepping a result set to its end is not an error: hadError is false after a query that ran
    // to completion, even though earlier calls on this connection failed.
    while (rs->next()) {}
    EXPECT_FALSE(db->hadError());
}

TEST_F(FMDatabaseTest, TransactionsCountsAndWriteAheadLogging)
{
    auto db = openDatabase(dbPath());
    ASSERT_TRUE(db->executeUpdate("create table t(a)"));
    // The deferred transaction is rolled back, so its insert leaves t empty.
    ASSERT_TRUE(db->beginDeferredTransaction());
    ASSERT_TRUE(db->executeUpdate("insert into t values (1)"));
    ASSERT_TRUE(db->rollback());
    EXPECT_EQ(rowCount(*db, "t"), 0);

    ASSERT_TRUE(db->beginTransaction());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(db->executeUpdate("insert into t values (?)", {i}));
    ASSERT_TRUE(db->commit());
    // t is empty after the rollback, so the three inserts take rowids 1, 2 and 3 and the last one
    // is 3.
    EXPECT_EQ(db->lastInsertRowId(), 3);
    ASSERT_TRUE(db->executeUpdate("update t set a = a + 1"));
    // changes counts the rows touched by the last statement: the update touched all three.
    EXPECT_EQ(db->changes(), 3);

    ASSERT_TRUE(db->setWal());
    auto rs = db->executeQuery("PRAGMA journal_mode");
    ASSERT_TRUE(rs && rs->next());
    EXPECT_EQ(rs->stringForColumnIndex(0), "wal");
}

TEST_F(FMDatabaseTest, TableExistsIgnoresCaseAndLeavesNoResultSetOpen)
{
    auto db = openDatabase(dbPath());
    ASSERT_TRUE(db->executeUpdate("create table qlfolder(a)"));
    // Both spellings find the table created as qlfolder, so names are compared without regard to
    // case.
    EXPECT_TRUE(db->tableExists("qlFolder"));
    EXPECT_TRUE(db->tableExists("QLFOLDER"));
    EXPECT_FALSE(db->tableExists("qlfile"));
    // tableExists runs its own query and must not leave it open after answering.
    EXPECT_FALSE(db->hasOpenResultSets());
    db->close();
    // After close it answers false instead of failing.
    EXPECT_FALSE(db->tableExists("qlfolder"));
}

TEST_F(FMDatabaseTest, ClosingTheConnectionClosesItsResultSets)
{
    auto db = openDatabase(dbPath());
    ASSERT_TRUE(db->executeUpdate("create table t(a)"));
    ASSERT_TRUE(db->executeUpdate("insert into t values (1), (2)"));
    // Two result sets on one connection; only the first is stepped.
    auto first = db->executeQuery("select a from t");
    auto second = db->executeQuery("select a from t");
    ASSERT_TRUE(first && first->next());
    EXPECT_TRUE(db->hasOpenResultSets());

    // close ends both result sets: next then returns false, and a column read gives 0.
    db->close();
    EXPECT_FALSE(db->hasOpenResultSets());
    EXPECT_FALSE(first->next());
    EXPECT_EQ(first->intForColumnIndex(0), 0);
    // Closing a result set that the connection already closed is allowed.
    first->close();
    // The connection may go before its result sets.
    db.reset();
    // second outlives its connection and still answers next with false.
    EXPECT_FALSE(second->next());
}

// On FAT32 through fusefat, which will not grow a file by ftruncate and faults on a write through a
// shared memory map, a file left in its write-ahead log (written on a disk that shares the log, or
// by a writer that died) cannot leave it: every open fails with the reason, and none reads the log
// through "<file>-shm", which would take the program down.
TEST_F(FMDatabaseTest, AFileThatCannotLeaveItsLogOnFat32FailsToOpenWithTheReasonAtEveryTry)
{
    // DriveImage mounts a FAT32 image at drive; when the machine cannot mount it, reason tells why
    // and the test stops.
    const QString drive = root() + "/drive";
    const DriveImage image(DriveImage::FileSystem::Fat32, drive);
    ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
    const QString onDisk = dbPath();
    {
        // The writer works on the ordinary disk, where write-ahead logging works, and stays open
        // while its files are copied.
        const std::unique_ptr<FMDatabase> writer = openDatabase(onDisk);
        ASSERT_TRUE(writer->setWal());
        // wal_autocheckpoint = 0 stops automatic checkpoints, so the million-byte zeroblob stays
        // in the -wal file instead of being moved into the main file.
        auto checkpoints = writer->executeQuery("PRAGMA wal_autocheckpoint = 0");
        ASSERT_TRUE(checkpoints && checkpoints->next());
        ASSERT_TRUE(writer->executeUpdate("create table bulk(b blob)"));
        ASSERT_TRUE(writer->executeUpdate("insert into bulk values (zeroblob(1000000))"));
        // The file and its log as they lie while the writer is still open.
        ASSERT_TRUE(QFile::copy(onDisk, drive + "/index.qlenc") &&
                    QFile::copy(onDisk + "-wal", drive + "/index.qlenc-wal"));
    }
    // Three attempts, each with a fresh FMDatabase, show that every open fails with the same
    // reason, not only the first.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        FMDatabase index(drive + "/index.qlenc", kShortTimings);
        EXPECT_FALSE(index.open());
        EXPECT_TRUE(index.lastErrorMessage().contains("keeps a write-ahead log, which this drive cannot share"))
            << index.lastErrorMessage().toStdString();
    }
}

class FMDatabaseBusyTest : public DatabaseFixture
{
protected:
    // A first connection creates t and is dropped; holder then opens and begins a transaction that
    // it keeps for the whole test, so any other connection's write is blocked.
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        auto db = openDatabase(dbPath());
        ASSERT_TRUE(db->executeUpdate("create table t(a)"));
        holder = openDatabase(dbPath());
        ASSERT_TRUE(holder->beginTransaction());  // exclusive: nobody else may read or write
    }

    // A member so that a test can commit it from another thread to release the lock.
    std::unique_ptr<FMDatabase> holder;
};

TEST_F(FMDatabaseBusyTest, ALockedDatabaseIsRetriedForTheBusyTimeThenReported)
{
    auto writer = openDatabase(dbPath());
    // openDatabase sets the busy retry time to kShortBusyRetry, in seconds, as
    // maxBusyRetryTimeInterval reports it.
    EXPECT_EQ(writer->maxBusyRetryTimeInterval(), kShortBusyRetry);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(writer->executeUpdate("insert into t values (1)"));
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(writer->lastErrorCode(), SQLITE_BUSY);
    EXPECT_EQ(writer->lastErrorMessage(), "database is locked");
    // The write failed only after retrying for close to the whole retry time (at least 90% of it),
    // and the 20-second upper bound catches a wait that never ends.
    EXPECT_GE(waited.count(), kShortBusyRetry * 0.9);
    EXPECT_LT(waited.count(), 20.0);
}

TEST_F(FMDatabaseBusyTest, ALockReleasedWithinTheBusyTimeIsWaitedFor)
{
    auto writer = openDatabase(dbPath());
    // Ten seconds is far more than the 150 ms the holder waits before committing, so the writer's
    // retries outlast the lock.
    writer->setMaxBusyRetryTimeInterval(10.0);
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holder->commit();
    });
    // executeUpdate keeps retrying until the holder commits on the other thread, and then
    // succeeds.
    EXPECT_TRUE(writer->executeUpdate("insert into t values (1)")) << writer->lastErrorMessage().toStdString();
    release.join();
    EXPECT_EQ(rowCount(*writer, "t"), 1);
}

TEST_F(FMDatabaseBusyTest, WithoutABusyHandlerALockFailsAtOnce)
{
    // FMDatabaseTimings{} holds the defaults a connection gets when it is built directly rather
    // than through openDatabase; maxBusyRetry is converted to seconds to match
    // maxBusyRetryTimeInterval.
    const double productBusyRetry = std::chrono::duration<double>(FMDatabaseTimings{}.maxBusyRetry).count();
    auto writer = std::make_unique<FMDatabase>(dbPath());
    ASSERT_TRUE(writer->open());
    EXPECT_EQ(writer->maxBusyRetryTimeInterval(), productBusyRetry);
    // A retry time of 0 leaves no busy handler, so the locked write fails at once.
    writer->setMaxBusyRetryTimeInterval(0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(writer->executeUpdate("insert into t values (1)"));
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(writer->lastErrorCode(), SQLITE_BUSY);
    // The wait is compared in milliseconds against timeBound(1000).
    EXPECT_LT(waited.count() * 1000, double(timeBound(1000)))
        << "well within the product's " << productBusyRetry << " s";
}

}  // namespace
