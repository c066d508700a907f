/*
 * Creates and checks the schema of the two kinds of index file: the main index (folder table, file
 * table, root row and format mark) and the journal, one table of pending operations.
 * ensureMainIndex runs createMainIndexIfMissing in a transaction of its own and switches only a
 * newly made index to write-ahead logging, after the commit. checkFormat reads the format mark
 * through foldsLetterCase and refuses an index whose mark is below kExactNamesFormat.
 */
#include "index/IndexSchema.h"

#include "index/IndexRows.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "platform/ErrorSlot.h"

#include <QDir>
#include <QStringList>

namespace {

// Run in this order, and only on a file without qlfolder, because the index statements have no "if
// not exists". The last statement writes the mark that checkFormat later accepts.
const QStringList kMainIndexStatements = {
    QStringLiteral("CREATE table if not exists qlfolder (DIRID integer primary key autoincrement, NAME char(1024) "
                   "not null,FILE_LMD char(256),FILE_SIZE __int64,LEVEL_NO integer DEFAULT 0,UNIQUE(NAME))"),
    QStringLiteral("CREATE index qlfolder_indx ON qlfolder (NAME)"),
    QStringLiteral(
        "CREATE table if not exists qlfile (FILEID integer primary key autoincrement, DIRID integer not "
        "null, NAME char(1024) not null,FILE_LMD char(256),FILE_SIZE __int64,FILE_OR_FOLDER "
        "integer DEFAULT 0,BKSET_LMD char(50), SYNC_DATE char(50),BACKUP_STATUS integer DEFAULT 0,BKSET_NAME "
        "char(50),HASH_VALUE __int64,THUMB integer DEFAULT 0, FOLDER_ID char(1024),MPC char(50),ENC_NAME "
        "char(1024),foreign key (DIRID) references qlfolder (DIRID),UNIQUE(dirid, name))"),
    QStringLiteral("CREATE index qlfile_indx ON qlfile (NAME)"),
    QStringLiteral("PRAGMA user_version = %1").arg(IndexSchema::kExactNamesFormat),
};

// Thirteen columns, matching kJournalColumnCount and the JournalColumn positions. FILEPATH is the
// key, so a second row for the same path fails to insert.
const QString kJournalStatement = QStringLiteral(
    "CREATE TABLE FILE_TABLE_TEMP(FILEPATH char(1024) primary key,FILE_LMD char(256),FILE_SIZE "
    "__int64, ENC_METHOD char(3), ENC_PSWD char(300), FILE_OR_FOLDER bool, OPERATION_TYPE char(32),BKSET_LMD "
    "char(50), SYNC_DATE char(50),VERSION integer(3),FOLDER_ID char(1024),MPC char(50),ENC_NAME char(1024))");

}  // namespace

bool IndexSchema::createMainIndexIfMissing(FMDatabase &db, bool *created)
{
    *created = false;
    if (db.tableExists(QStringLiteral("qlfolder")))
        return true;
    for (const QString &statement : kMainIndexStatements) {
        if (!db.executeUpdate(statement))
            return false;
    }
    // The root "/" at level 0, with the made-folder date and size. If this insert fails, created
    // stays false and the caller rolls back.
    if (!IndexRows::insertFolder(db, QStringLiteral("/"), kMadeFolderDate, kMadeFolderSize, 0))
        return false;
    *created = true;
    return true;
}

bool IndexSchema::ensureMainIndex(FMDatabase &db, QString *error)
{
    // Readers check without a write lock, so that they never wait for a merge.
    if (db.tableExists(QStringLiteral("qlfolder")))
        return true;
    bool created = false;
    // createMainIndexIfMissing checks for qlfolder again inside the transaction. If another
    // connection made the tables in between, created stays false and nothing is written.
    if (!db.beginTransaction() || !createMainIndexIfMissing(db, &created)) {
        ErrorSlot::fill(error, db.lastErrorMessage());
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        ErrorSlot::fill(error, db.lastErrorMessage());
        db.rollback();
        return false;
    }
    if (created)
        db.setWal();
    return true;
}

QString IndexSchema::mainIndexPath(const QString &folder, const QString &user)
{
    return QDir(folder).filePath(user + QStringLiteral(".qlenc"));
}

std::optional<bool> IndexSchema::foldsLetterCase(FMDatabase &db)
{
    auto rows = db.executeQuery(QStringLiteral("PRAGMA user_version"));
    if (!rows || !rows->next())
        return std::nullopt;
    // An unmarked file reads user_version 0, and 0 < 1 gives true (it folds case). A mark of 1
    // gives false.
    return rows->intForColumnIndex(0) < kExactNamesFormat;
}

bool IndexSchema::checkFormat(FMDatabase &db, QString *error)
{
    const std::optional<bool> folds = foldsLetterCase(db);
    if (folds && !*folds)
        return true;
    // A readable mark below the current format gives kFoldedNamesText; an unreadable mark gives
    // the connection's own error.
    ErrorSlot::fill(error, folds ? kFoldedNamesText : db.lastErrorMessage());
    return false;
}

bool IndexSchema::createJournalTable(FMDatabase &db) { return db.executeUpdate(kJournalStatement); }
