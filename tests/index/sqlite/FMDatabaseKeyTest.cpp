#include "DatabaseFixture.h"

#include "index/sqlite/FMDatabaseKey.h"
#include "index/sqlite/FMResultSet.h"

#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// Connections to a file that has its salt open with the raw key derived once;
// the stored format stays the one the library writes from the passphrase.
namespace {

// A connection through the library alone, keyed with the given text and,
// when asked, with the format's settings spelt out.
struct PlainConnection
{
    explicit PlainConnection(const QString &path, const QByteArray &keyText, bool formatSettings = false)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_key(db, keyText.constData(), int(keyText.size()));
        if (formatSettings) {
            sqlite3_exec(db, "PRAGMA cipher_page_size = 1024", nullptr, nullptr, nullptr);
            sqlite3_exec(
                db, QByteArray("PRAGMA kdf_iter = " + QByteArray::number(FMDatabaseKey::kDerivationRounds)).constData(),
                nullptr, nullptr, nullptr);
        }
    }
    ~PlainConnection() { sqlite3_close(db); }

    bool exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The names in the table, or none when it cannot be read.
    QStringList names()
    {
        QStringList read;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM files ORDER BY name", -1, &statement, nullptr) != SQLITE_OK)
            return read;
        while (sqlite3_step(statement) == SQLITE_ROW)
            read << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return read;
    }

    sqlite3 *db = nullptr;
};

// The salt at the head of a file no connection has open.
QByteArray saltOfClosedFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(FMDatabaseKey::kSaltBytes) : QByteArray();
}

// Whether a connection of this program holds its read lock on the file, as
// another process would find it: the lock bytes the library takes for a reader,
// tested for a write lock through a lock of another kind (an open file
// description's), which meets this process's own locks too.
bool readLockHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe
    {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000 + 2;  // the library's shared-lock range, after its pending and reserved bytes
    probe.l_len = 510;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);  // also drops this process's locks on the file: the test ends here
    return held;
}

QStringList namesThrough(FMDatabase &db)
{
    QStringList read;
    auto rows = db.executeQuery(QStringLiteral("SELECT name FROM files ORDER BY name"));
    while (rows && rows->next())
        read << rows->stringForColumnIndex(0);
    return read;
}

class FMDatabaseKeyTest : public DatabaseFixture
{};

TEST_F(FMDatabaseKeyTest, FileWrittenFromThePassphraseOpensWithTheRawKeyAndStaysReadable)
{
    {
        PlainConnection before(dbPath(), FMDatabase::kDatabaseKey);
        ASSERT_TRUE(before.exec("CREATE TABLE files(name TEXT)"));
        ASSERT_TRUE(before.exec("INSERT INTO files VALUES('a.txt')"));
    }
    EXPECT_TRUE(FMDatabaseKey::keyTextForSalt(saltOfClosedFile(dbPath()), FMDatabase::kDatabaseKey).startsWith("x'"));

    auto db = openDatabase(dbPath());
    EXPECT_EQ(namesThrough(*db), QStringList{"a.txt"});
    ASSERT_TRUE(db->executeUpdate(QStringLiteral("INSERT INTO files VALUES('b.txt')")));
    db->close();

    PlainConnection after(dbPath(), FMDatabase::kDatabaseKey, true);
    EXPECT_EQ(after.names(), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(FMDatabaseKeyTest, FileWrittenNowOpensWithThePlainLibraryAndTheFormatsKeyAndSettings)
{
    {
        auto created = openDatabase(dbPath());
        ASSERT_TRUE(created->executeUpdate(QStringLiteral("CREATE TABLE files(name TEXT)")));
    }
    {
        // Opened again, now through the raw key.
        auto reopened = openDatabase(dbPath());
        ASSERT_TRUE(reopened->executeUpdate(QStringLiteral("INSERT INTO files VALUES('c.txt')")));
    }
    PlainConnection plain(dbPath(), FMDatabase::kDatabaseKey, true);
    EXPECT_EQ(plain.names(), QStringList{"c.txt"});
}

TEST_F(FMDatabaseKeyTest, RawKeyIsHonouredAndAWrongOneReadsNothing)
{
    {
        PlainConnection created(dbPath(), FMDatabase::kDatabaseKey);
        ASSERT_TRUE(created.exec("CREATE TABLE files(name TEXT)"));
    }
    const QByteArray keyText = FMDatabaseKey::keyTextForSalt(saltOfClosedFile(dbPath()), FMDatabase::kDatabaseKey);
    ASSERT_EQ(keyText.size(), 2 + 2 * (FMDatabaseKey::kKeyBytes + FMDatabaseKey::kSaltBytes) + 1);
    EXPECT_TRUE(PlainConnection(dbPath(), keyText).exec("SELECT count(*) FROM files"));

    QByteArray wrong = keyText;
    wrong[2] = wrong[2] == '0' ? '1' : '0';
    EXPECT_FALSE(PlainConnection(dbPath(), wrong).exec("SELECT count(*) FROM files"));
}

TEST_F(FMDatabaseKeyTest, NewOrEmptyFileAndMemoryDatabaseAreKeyedWithThePassphrase)
{
    QFile empty(dbPath(QStringLiteral("empty.qlenc")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const QByteArray &path : {QFile::encodeName(dbPath(QStringLiteral("missing.qlenc"))),
                                   QFile::encodeName(empty.fileName()), QByteArray(":memory:")}) {
        SCOPED_TRACE(path.toStdString());
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
        EXPECT_FALSE(FMDatabaseKey::keyConnection(db, FMDatabase::kDatabaseKey));
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE files(name TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
}

// A new index is opened by a reader and by the first merge at once: each
// connection keyed while the file was still empty reads what the other then wrote.
TEST_F(FMDatabaseKeyTest, ConnectionsOpenedOnANewFileAtOnceAllReadWhatTheFirstWrote)
{
    for (const bool madeEmptyFirst : {true, false}) {
        SCOPED_TRACE(madeEmptyFirst ? "an empty file, as the ownership check makes one" : "no file");
        const QString path = dbPath(madeEmptyFirst ? QStringLiteral("empty.qlenc") : QStringLiteral("new.qlenc"));
        if (madeEmptyFirst)
            writeText(path, QByteArray());
        auto early = openDatabase(path);
        auto writer = openDatabase(path);
        ASSERT_TRUE(writer->executeUpdate(QStringLiteral("CREATE TABLE files(name TEXT)")));
        ASSERT_TRUE(writer->executeUpdate(QStringLiteral("INSERT INTO files VALUES('a.txt')")));
        EXPECT_EQ(namesThrough(*early), QStringList{"a.txt"}) << early->lastErrorMessage().toStdString();
    }
}

// Another process may write a file only while no connection of this program
// reads it; a second connection's open must leave the first one's lock in place.
TEST_F(FMDatabaseKeyTest, OpeningAConnectionKeepsTheLocksOfTheProgramsOtherConnections)
{
    {
        auto created = openDatabase(dbPath());
        ASSERT_TRUE(created->executeUpdate(QStringLiteral("CREATE TABLE files(name TEXT)")));
        ASSERT_TRUE(created->executeUpdate(QStringLiteral("INSERT INTO files VALUES('a.txt')")));
    }
    auto reader = openDatabase(dbPath());
    auto rows = reader->executeQuery(QStringLiteral("SELECT name FROM files"));
    ASSERT_TRUE(rows && rows->next());  // a read under way holds the lock
    auto second = openDatabase(dbPath());
    EXPECT_TRUE(readLockHeld(dbPath()));
}

}  // namespace
