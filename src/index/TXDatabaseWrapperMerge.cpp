#include "index/IndexFiles.h"
#include "index/TXDatabaseWrapper.h"

#include "index/IndexMerge.h"
#include "index/IndexSchema.h"
#include "index/sqlite/FMDatabase.h"
#include "platform/ErrorSlot.h"

#include <QDebug>

namespace {

const QString kNoJournalText = QStringLiteral("no journal is open");

}  // namespace

MergeableJournal::Outcome TXDatabaseWrapper::updateMasterDatabase(const QString &folder, const QString &user,
                                                                  QString *error)
{
    if (!mDatabase) {
        ErrorSlot::fill(error, kNoJournalText);
        return Outcome::JournalFailed;
    }
    // A writer killed before its first commit leaves a journal without its table: nothing to merge.
    if (!mDatabase->tableExists(kTempTable)) {
        if (!mDatabase->hadError())
            return Outcome::JournalEmpty;
        ErrorSlot::fill(error, mDatabase->lastErrorMessage());
        return Outcome::JournalFailed;
    }
    // The main index is not opened for a merge the program's end stops: keying and readying it is the
    // longest step before the first statement, where the merge would stop anyway.
    if (mMergeStop && mMergeStop->load()) {
        ErrorSlot::fill(error, IndexMerge::kStoppedText);
        return Outcome::MainIndexFailed;
    }
    const QString indexPath = IndexSchema::mainIndexPath(folder, user);
    if (!IndexFiles::claimDatabaseFile(indexPath, true, error))
        return Outcome::MainIndexFailed;
    FMDatabase mainIndex(indexPath, mTimings.database);
    // Why the main index failed, read before a rollback clears it.
    const auto mainIndexFailed = [&mainIndex, error] {
        ErrorSlot::fill(error, mainIndex.lastErrorMessage());
        const Outcome outcome = mainIndex.lastErrorWasDamage() ? Outcome::MainIndexDamaged : Outcome::MainIndexFailed;
        if (mainIndex.inTransaction())
            mainIndex.rollback();
        return outcome;
    };
    // A handful of statements run once or more per journal row.
    mainIndex.setShouldCacheStatements(true);
    // A fresh drive has no main index yet: the first merge makes it, so that no
    // row lands in a file without tables. A file that is no index under this
    // key shows on the first read.
    if (!mainIndex.open() || !mainIndex.goodConnection())
        return mainIndexFailed();
    if (!IndexSchema::ensureMainIndex(mainIndex, error))
        return Outcome::MainIndexFailed;
    // An index of an earlier format is only read once rebuilt from the drive, which would
    // drop what went into it meanwhile: the journal waits for the rebuilt index.
    if (!IndexSchema::checkFormat(mainIndex, error))
        return Outcome::MainIndexFailed;
    // An index written elsewhere may still keep a rollback journal, in which the
    // merge's transaction would shut readers out; it can only change outside a
    // transaction. Failing that, the merge goes on as before.
    if (!mainIndex.setWal())
        qWarning().noquote() << "the index keeps its rollback journal for this merge:" << mainIndex.databasePath()
                             << mainIndex.lastErrorMessage();
    // Only a speed setting: the merge works the same without it.
    mainIndex.executeUpdate(kMergeCacheSize);
    mDatabase->executeUpdate(kBulkWriteCacheSize);
    if (!mainIndex.beginTransaction())
        return mainIndexFailed();
    IndexMerge merge(*mDatabase, mainIndex, mSleeper, mTimings, mMergeStop);
    if (!merge.run(error)) {
        mainIndex.rollback();
        if (merge.journalFailed())
            return Outcome::JournalFailed;
        return merge.mainIndexDamaged() ? Outcome::MainIndexDamaged : Outcome::MainIndexFailed;
    }
    if (!mainIndex.commit())
        return mainIndexFailed();
    return Outcome::Committed;
}
