/*
 * Holds one database connection at a time, either to the user's main index or to a new journal
 * file, and writes journal rows through it. initializeDatabaseAtPath chooses the mode. The main
 * index is claimed, opened, given its schema and checked for format. A journal is created, claimed
 * and opened, then left inside an open transaction that holds its table. insertRecord and
 * deleteRecord build 13-value rows, insertValues writes them with one prepared statement,
 * commitTransaction ends the batch, and unInitializeDatabase hands the journal to
 * JournalFiles::finish.
 */
#include "index/TXDatabaseWrapper.h"

#include "index/IndexFiles.h"
#include "index/IndexSchema.h"
#include "index/journals/JournalFiles.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMStatement.h"
#include "platform/ErrorSlot.h"

#include <QDir>

#include <QFile>
#include <thread>

namespace {

// The journal table is the only one written row by row.
const QString kJournalInsert =
    QStringLiteral(
        "INSERT INTO %1  ( FILEPATH, FILE_LMD, FILE_SIZE, ENC_METHOD, ENC_PSWD, FILE_OR_FOLDER, OPERATION_TYPE, "
        "BKSET_LMD, SYNC_DATE,VERSION,FOLDER_ID,MPC,ENC_NAME ) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .arg(kTempTable);
// insertRecord's callers give every journal column except OPERATION_TYPE: 12 values, and the
// insert at position 6 makes 13.
constexpr int kInsertRecordValueCount = kJournalColumnCount - 1;
constexpr int kOperationTypeColumn = 6;
const QString kNotApplicable = QStringLiteral("NA");
const QString kNoJournalFileText = QStringLiteral("no journal file could be created");

}  // namespace

void IndexSleep::sleepFor(std::chrono::milliseconds duration)
{
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

TXDatabaseWrapper::TXDatabaseWrapper(IndexTimings timings)
    : mTimings(timings)
{}
TXDatabaseWrapper::~TXDatabaseWrapper() = default;

QString TXDatabaseWrapper::encryptPath(const QString &path)
{
    QString scrambled = path;
    for (QChar &unit : scrambled) {
        const char16_t value = unit.unicode();
        if (value != u'\'' && value != u'/' && value != u'\\')
            unit = QChar(char16_t(value + 63));
    }
    return scrambled;
}

// The prepared statement belongs to the old connection, so it is dropped before that connection
// goes. The next journal row prepares it again on the new one.
void TXDatabaseWrapper::replaceConnection(const QString &path)
{
    mJournalInsert.reset();
    mDatabase = std::make_unique<FMDatabase>(path, mTimings.database);
}

bool TXDatabaseWrapper::initializeDatabaseAtPath(const QString &folder, const QString &mainDBName, int listingCGI,
                                                 QString *error)
{
    if (!IndexFiles::ensureIndexFolder(folder, error))
        return false;
    mRefusal.clear();
    // Any mode other than kJournalMode opens the main index.
    if (listingCGI != kJournalMode) {
        const QString mainIndex = IndexSchema::mainIndexPath(folder, mainDBName);
        if (!IndexFiles::claimDatabaseFile(mainIndex, true, error))
            return false;
        mSleeper(mTimings.openWait);
        replaceConnection(mainIndex);
        if (!mDatabase->open()) {
            ErrorSlot::fill(error, mDatabase->lastErrorMessage());
            return false;
        }
        // Left open when ready: the query that follows uses it without keying
        // a second connection, and closes it when done.
        if (!IndexSchema::ensureMainIndex(*mDatabase, error)) {
            mDatabase.reset();
            return false;
        }
        // The refusal is kept in mRefusal as well as in *error. It was cleared above, so a refusal
        // from an earlier call does not linger.
        if (IndexSchema::checkFormat(*mDatabase, &mRefusal))
            return true;
        // No query reads an index of another format: what it answers may not be what is on the drive.
        mDatabase.reset();
        ErrorSlot::fill(error, mRefusal);
        return false;
    }

    mTempFilePath = JournalFiles::createJournal(folder);
    if (mTempFilePath.isEmpty()) {
        ErrorSlot::fill(error, kNoJournalFileText);
        return false;
    }
    // The journal file already exists at this point, so it is removed again when it cannot be
    // claimed.
    if (!IndexFiles::claimDatabaseFile(mTempFilePath, false, error)) {
        removeDataBaseAtPath(mTempFilePath);
        mTempFilePath.clear();
        return false;
    }
    replaceConnection(mTempFilePath);
    mDatabase->setShouldCacheStatements(true);
    mSleeper(mTimings.openWait);
    // On success the transaction stays open, and every row written afterwards lands in it until
    // commitTransaction.
    if (mDatabase->open() && mDatabase->beginTransaction() && IndexSchema::createJournalTable(*mDatabase))
        return true;
    // No half-made journal is left behind: it would never be finished or merged.
    ErrorSlot::fill(error, mDatabase->lastErrorMessage());
    removeDataBaseAtPath(mTempFilePath);
    mTempFilePath.clear();
    return false;
}

bool TXDatabaseWrapper::insertRecord(const QVariantList &values, bool shouldEncrypt, int listingCGI, QString *error)
{
    if (values.size() != kInsertRecordValueCount)
        return false;
    // For example, [path, date, size, method, pswd, type, bkset, ...] becomes [path, date, size,
    // method, pswd, type, "INSERT", bkset, ...]. Only column 0 is scrambled.
    QVariantList row = values;
    row.insert(kOperationTypeColumn, kOperationTypeInsert);
    if (shouldEncrypt)
        row[0] = encryptPath(row[0].toString());
    return insertValues(row, listingCGI == kJournalMode ? kTempTable : kMainTable, error);
}

bool TXDatabaseWrapper::deleteRecord(const QString &path, bool shouldEncrypt, int listingCGI, QString *error)
{
    const QString empty = QLatin1String("");
    // A delete carries only the path: the date is "NA", the size 0, the type false, and the other
    // columns empty.
    const QVariantList row = {shouldEncrypt ? encryptPath(path) : path,
                              kNotApplicable,
                              0,
                              empty,
                              empty,
                              false,
                              kOperationTypeDelete,
                              empty,
                              empty,
                              empty,
                              empty,
                              empty,
                              empty};
    return insertValues(row, listingCGI == kJournalMode ? kTempTable : kMainTable, error);
}

bool TXDatabaseWrapper::insertValues(const QVariantList &values, const QString &tableName, QString *error)
{
    // Only journal rows are written this way; the main index is fed by the merge.
    if (tableName.compare(kTempTable, Qt::CaseInsensitive) != 0 || values.size() != kJournalColumnCount || !mDatabase)
        return false;
    // Prepared once per journal: no lookup of the statement's text per row.
    if (!mJournalInsert)
        mJournalInsert = mDatabase->statementForRepeatedUse(kJournalInsert);
    // A failed prepare leaves mJournalInsert empty, so it is tried again on the next row.
    if (mJournalInsert && mDatabase->executeUpdate(*mJournalInsert, values))
        return true;
    ErrorSlot::fill(error, mDatabase->lastErrorMessage());
    return false;
}

// Both this and commitTransaction return false when no connection is held.
bool TXDatabaseWrapper::beginTransaction() { return mDatabase && mDatabase->beginTransaction(); }

bool TXDatabaseWrapper::commitTransaction() { return mDatabase && mDatabase->commit(); }

void TXDatabaseWrapper::unInitializeDatabase()
{
    // The connection is released first, so the journal file is closed before it is finished.
    mDatabase.reset();
    if (!mTempFilePath.isEmpty())
        JournalFiles::finish(mTempFilePath);
    mTempFilePath.clear();
}

bool TXDatabaseWrapper::openDatabaseAtPath(const QString &folder, const QString &name, QString *error)
{
    // An empty name reopens the current journal, whose path is empty when none was created.
    const QString path = name.isEmpty() ? mTempFilePath : QDir(folder).filePath(name);
    if (!IndexFiles::claimDatabaseFile(path, false, error))
        return false;
    replaceConnection(path);
    if (mDatabase->openWithFlags(FMDatabase::kOpenExistingFlags))
        return true;
    ErrorSlot::fill(error, mDatabase->lastErrorMessage());
    return false;
}

void TXDatabaseWrapper::closeDatabase()
{
    // Keeps the connection object; a later openDatabaseAtPath or initializeDatabaseAtPath replaces
    // it.
    if (mDatabase)
        mDatabase->close();
}

void TXDatabaseWrapper::removeDataBaseAtPath(const QString &path)
{
    // Releasing the connection first lets the file be removed while no connection holds it.
    mDatabase.reset();
    JournalFiles::removeJournal(path);
}
