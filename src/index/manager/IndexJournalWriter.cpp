/*
 * Turns one batch of backed-up files, or one list of index paths to delete, into a single journal
 * in the index folder. openJournal makes the journal, each writer builds rows and hands them to
 * JournalBatch, and close commits and uninitializes the journal. Errors gather in Journal::fail,
 * which keeps only the first one. A journal that could not be opened still reports its reason
 * through close. Every visited item counts toward pace, so a long batch yields through the shared
 * pacing pause.
 */
#include "index/manager/IndexJournalWriter.h"

#include "common/logging/QLBackupProgressLogger.h"
#include "index/TXDatabaseWrapper.h"
#include "index/journals/JournalBatch.h"
#include "index/manager/IndexPathRule.h"
#include "platform/JournalTime.h"

#include <QFile>

#include <sys/stat.h>

namespace {

const QString kNotApplicable = QStringLiteral("NA");
const QString kListFileSuffix = QStringLiteral(".txxlist");

void trace(const QString &message) { QLBackupProgressLogger::progressLogger().logInteractiveTrace(message, false); }

}  // namespace

IndexJournalWriter::IndexJournalWriter(IndexContext context, const IndexManagerTimings &timings, IndexPause &pacing,
                                       IndexPause &openWait)
    : mContext(std::move(context))
    , mTimings(timings)
    , mPacing(pacing)
    , mOpenWait(openWait)
{}

StoredFileRecord StoredFileRecord::of(const BackedUpFile &file)
{
    // The braced list is positional, so its order must match the order in which StoredFileRecord
    // declares its members.
    return {file.versionNumber,       file.folderID, file.mpcName, file.encFilename, file.size, file.modificationTime,
            file.chosenComputerFolder};
}

// A row has twelve values: the index path, the journal time, the size, five fixed placeholders and
// then the record's four identifiers. If any identifier is null, the result is an empty list and
// the caller writes no row for that file.
QVariantList IndexJournalWriter::journalValues(const QString &indexPath, qint64 size, qint64 modificationTime,
                                               const StoredFileRecord &record)
{
    QVariantList values = {
        indexPath,     JournalTime::of(modificationTime), size, kNotApplicable, kNotApplicable, false, kNotApplicable,
        kNotApplicable};
    for (const QString *value : {&record.versionNumber, &record.folderId, &record.mpcName, &record.encFilename}) {
        if (value->isNull())
            return {};
        values.append(*value);
    }
    return values;
}

QString IndexJournalWriter::indexPathOf(const QString &localPath, const StoredFileRecord &record,
                                        const BackedUpFiles &files) const
{
    // In sync mode the relative path replaces the local one when the map holds it; a path missing
    // from the map stays as it is.
    QString path = localPath;
    if (!mContext.backupMode && !files.relativePaths.isEmpty())
        path = files.relativePaths.value(localPath, localPath);
    // Lists the session keeps on the drive are indexed by their place below the data root.
    if (path.endsWith(kListFileSuffix) && !mContext.backupPath.isEmpty())
        path.remove(mContext.backupPath);
    return IndexPathRule::indexPath(path, true, record.chosenComputerFolder, mContext.backupMode);
}

std::optional<QString> IndexJournalWriter::writeBackedUpFiles(BackedUpFiles files)
{
    Journal journal = openJournal();
    std::vector<JournalBatch::Row> rows;
    const auto writeRows = [&journal, &rows] {
        // With no open journal the rows are simply dropped. std::exchange hands the rows over and
        // leaves the vector empty for the next batch.
        if (journal.database)
            JournalBatch::write(*journal.database, std::exchange(rows, {}),
                                [&journal](const QString &error) { journal.fail(error); });
        rows.clear();
    };
    int visited = 0;
    // Each record goes as it is visited, and the rows go into the journal a
    // few at a time: what waits behind the writer's pauses is not held twice.
    for (auto entry = files.records.begin(); entry != files.records.end(); entry = files.records.erase(entry)) {
        const QString &localPath = entry.key();
        const StoredFileRecord &record = entry.value();
        qint64 size = record.size;
        // A negative time means the time is unknown, and lstat supplies it. If lstat fails, or the
        // item is neither a regular file nor a link, the time stays negative and no row is written
        // for it.
        qint64 modificationTime = record.modificationTime;
        struct stat item
        {};
        // A link is stored as a link, never followed: its own size and time.
        if (modificationTime < 0 && ::lstat(QFile::encodeName(localPath).constData(), &item) == 0 &&
            (S_ISREG(item.st_mode) || S_ISLNK(item.st_mode))) {
            size = item.st_size;
            modificationTime = item.st_mtime;
        }
        if (journal.database && modificationTime >= 0) {
            QVariantList values = journalValues(indexPathOf(localPath, record, files), size, modificationTime, record);
            if (!values.isEmpty())
                rows.push_back(std::move(values));
        }
        // The relative-path entry goes with its record, so both maps shrink as the loop runs.
        files.relativePaths.remove(localPath);
        // Rows are flushed each time kRowsPerWrite of them have gathered; whatever remains is
        // written after the loop.
        if (rows.size() >= kRowsPerWrite)
            writeRows();
        pace(++visited);
    }
    // The emptied containers are released before the final write and the commit.
    files = {};
    writeRows();
    return close(std::move(journal));
}

std::optional<QString> IndexJournalWriter::writeDeletions(QStringList indexPaths)
{
    // Every path becomes a one-value row. All the rows go in one JournalBatch call, and each error
    // is traced as well as recorded.
    Journal journal = openJournal();
    std::vector<JournalBatch::Row> rows;
    int visited = 0;
    for (const QString &path : indexPaths) {
        if (journal.database)
            rows.push_back({path});
        pace(++visited);
    }
    indexPaths = {};
    if (journal.database)
        JournalBatch::write(*journal.database, std::move(rows), [&journal](const QString &error) {
            trace(QStringLiteral("deleteFilesFromLDB Error : %1").arg(error));
            journal.fail(error);
        });
    return close(std::move(journal));
}

void IndexJournalWriter::Journal::fail(const QString &error)
{
    // Only the first failure is kept. An empty message is replaced by a generic one.
    if (!failure)
        failure = error.isEmpty() ? QStringLiteral("a row could not be written into the journal") : error;
}

IndexJournalWriter::Journal IndexJournalWriter::openJournal()
{
    // A journal with neither a database nor a failure makes close return no error.
    Journal journal;
    // No index is kept for this context (no account or drive known): there is nothing to fail.
    if (!mContext.isUsable())
        return journal;
    journal.database = std::make_unique<TXDatabaseWrapper>(mTimings.index);
    journal.database->setSleeper(mOpenWait.sleeper());
    QString error;
    // On failure the database is reset, so the writers add no rows and close returns this reason.
    if (!journal.database->initializeDatabaseAtPath(mContext.indexFolder, QString(), 0, &error)) {
        journal.failure = QStringLiteral("a journal of the index cannot be made in %1: %2")
                              .arg(mContext.indexFolder, error.isEmpty() ? QStringLiteral("no reason given") : error);
        trace(*journal.failure);
        journal.database.reset();
    }
    return journal;
}

std::optional<QString> IndexJournalWriter::close(Journal journal)
{
    if (!journal.database)
        return journal.failure;
    // A journal some of whose rows failed is still finished: the merge takes the rows it holds.
    if (!journal.database->commitTransaction())
        journal.fail(QStringLiteral("the journal's rows could not be committed in %1").arg(mContext.indexFolder));
    // The journal is uninitialized even when the commit failed.
    journal.database->unInitializeDatabase();
    return journal.failure;
}

void IndexJournalWriter::pace(int visited) const
{
    // The pause comes when visited is a multiple of kRowsPerPause, for example after items N, 2N
    // and so on when kRowsPerPause is N.
    if (visited % IndexManagerTimings::kRowsPerPause == 0)
        mPacing.pause(mTimings.writerPause);
}
