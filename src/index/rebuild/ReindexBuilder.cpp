#include "index/rebuild/ReindexBuilder.h"

#include "index/IndexFiles.h"
#include "index/IndexHealth.h"
#include "index/IndexSchema.h"
#include "index/journals/DataBaseWrapper.h"
#include "index/manager/IndexDriveReadBack.h"
#include "index/sqlite/FMDatabase.h"
#include "platform/ErrorSlot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const QString kReindexSuffix = QStringLiteral("_reindex");
const QString kIndexExtension = QStringLiteral(".qlenc");

// The database file and the files the library keeps beside it.
void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

}  // namespace

ReindexBuilder::ReindexBuilder(QString indexFolder, QString userName, IndexTimings timings)
    : mIndexFolder(std::move(indexFolder))
    , mUserName(std::move(userName))
    , mTimings(timings)
    , mReindex(timings)
{}

ReindexBuilder::~ReindexBuilder()
{
    if (mOpen)
        abandon();
}

void ReindexBuilder::clearLeftovers(const QString &indexFolder, const QString &userName)
{
    const QString left = QDir(indexFolder).filePath(userName + kReindexSuffix + kIndexExtension);
    if (indexFolder.isEmpty() || userName.isEmpty() || !QFileInfo::exists(left))
        return;
    const JournalMergeLock rebuilds(indexFolder, userName);
    if (rebuilds.state() == JournalMergeLock::State::Held)
        removeDatabaseFiles(left);
}

QString ReindexBuilder::databasePath(const QString &name) const
{
    return QDir(mIndexFolder).filePath(name + kIndexExtension);
}

bool ReindexBuilder::holdMerges(QString *error)
{
    for (;;) {
        mMergesHeld.emplace(mIndexFolder, mUserName);
        if (mMergesHeld->state() == JournalMergeLock::State::Held)
            return true;
        if (mMergesHeld->state() == JournalMergeLock::State::Refused) {
            ErrorSlot::fill(error, mMergesHeld->reason());
            mMergesHeld.reset();
            return false;
        }
        mMergesHeld.reset();
        if (mStop && *mStop) {
            ErrorSlot::fill(error, QStringLiteral("the rebuild was stopped while the index's journals were merged"));
            return false;
        }
        IndexSleep::sleepFor(mTimings.mergeLockRetry);
    }
}

bool ReindexBuilder::start(QString *error)
{
    // A drive whose driver cannot keep files takes no index, and is told why before anything is made there.
    if (const std::optional<QString> refused = IndexDriveReadBack::driverRefusal(mIndexFolder)) {
        ErrorSlot::fill(error, *refused);
        return false;
    }
    // The lock first where the folder is there: another rebuild of the index (a second window's)
    // holds it too, and the re-index file is then its own until it has ended; this one waits.
    if (QFileInfo(mIndexFolder).isDir() && !holdMerges(error))
        return false;
    // Files stored before this note are on the drive when it is listed: the rebuild clears it.
    mUnlistedAtStart = IndexHealth::unlistedFilesReason(databasePath(mUserName));
    // A rebuild killed after its transaction ended would otherwise lend its rows to this one.
    removeDatabaseFiles(databasePath(mUserName + kReindexSuffix));
    // A re-index file made for a rebuild that cannot start is no one's: it goes at once.
    if (!mReindex.initializeDatabaseAtPath(mIndexFolder, mUserName + kReindexSuffix, 1, error)) {
        mReindex.closeDatabase();
        removeDatabaseFiles(databasePath(mUserName + kReindexSuffix));
        mMergesHeld.reset();
        return false;
    }
    if (!mReindex.initializeReIndex()) {
        ErrorSlot::fill(error, QStringLiteral("the re-index database cannot be written in %1").arg(mIndexFolder));
        mReindex.concludeReIndex();
        mReindex.closeDatabase();
        removeDatabaseFiles(databasePath(mUserName + kReindexSuffix));
        mMergesHeld.reset();
        return false;
    }
    mOpen = true;
    // Else once the folder is there: the lock file lies in it. Nothing is listed before.
    if (!mMergesHeld && !holdMerges(error)) {
        abandon();
        return false;
    }
    return true;
}

void ReindexBuilder::addFile(const QString &folderKey, const IndexRows::FileValues &file)
{
    if (!mOpen)
        return;
    if (folderKey != mHeldFolder)
        writeHeldFolder();
    mHeldFolder = folderKey;
    mHeldFiles.append(file);
    mLargestHeldFolder = std::max(mLargestHeldFolder, mHeldFiles.size());
}

void ReindexBuilder::writeHeldFolder()
{
    if (mHeldFiles.isEmpty())
        return;
    mReindex.addFolderToDatabase({{QStringLiteral("FilePath"), mHeldFolder},
                                  {QStringLiteral("FileModificationTime"), kMadeFolderDate},
                                  {QStringLiteral("FileSize"), kMadeFolderSize}});
    mReindex.addFilesToDatabase(mHeldFiles, mHeldFolder);
    mHeldFiles.clear();
}

bool ReindexBuilder::finish(QString *error)
{
    if (!mOpen) {
        ErrorSlot::fill(error, QStringLiteral("no re-index database is open"));
        return false;
    }
    writeHeldFolder();
    mOpen = false;
    if (!mReindex.concludeReIndex()) {
        ErrorSlot::fill(error, QStringLiteral("the re-index database could not be committed"));
        removeDatabaseFiles(databasePath(mUserName + kReindexSuffix));
        mMergesHeld.reset();
        return false;
    }
    const bool replaced = replaceMainIndex(error);
    removeDatabaseFiles(databasePath(mUserName + kReindexSuffix));
    mMergesHeld.reset();
    if (replaced) {
        IndexHealth::clearDamage(databasePath(mUserName));
        if (mUnlistedAtStart)
            IndexHealth::clearUnlistedFiles(databasePath(mUserName), *mUnlistedAtStart);
        takeInJournals();
    }
    return replaced;
}

bool ReindexBuilder::replaceMainIndex(QString *error)
{
    if (!IndexFiles::claimDatabaseFile(databasePath(mUserName), true, error))
        return false;
    FMDatabase rebuilt(databasePath(mUserName + kReindexSuffix), mTimings.database);
    FMDatabase mainIndex(databasePath(mUserName), mTimings.database);
    if (!rebuilt.open() || !mainIndex.open()) {
        ErrorSlot::fill(error,
                        QStringLiteral("the index cannot be opened: %1")
                            .arg(mainIndex.hadError() ? mainIndex.lastErrorMessage() : rebuilt.lastErrorMessage()));
        return false;
    }
    // As every main index: readers never wait for a writer. A new one is made
    // so before it is filled; for one open elsewhere this changes nothing.
    mainIndex.setWal();
    // The swap is one commit, whole or absent after any crash; the checkpoint
    // that closing the connection runs makes it durable without a second flush.
    mainIndex.executeUpdate(QStringLiteral("PRAGMA synchronous = NORMAL"));
    if (mainIndex.replaceContentsWith(rebuilt))
        return true;
    const QString reason = mainIndex.hadError() ? mainIndex.lastErrorMessage() : rebuilt.lastErrorMessage();
    // A damaged index cannot be written page by page; nothing in it is worth
    // keeping, so the rebuilt file takes its place, without the old one's log.
    if (mainIndex.lastErrorWasDamage()) {
        mainIndex.close();
        rebuilt.close();
        if (replaceDamagedIndex())
            return true;
    }
    ErrorSlot::fill(error, QStringLiteral("the main index could not be replaced: %1").arg(reason));
    return false;
}

bool ReindexBuilder::replaceDamagedIndex()
{
    const QString damaged = databasePath(mUserName);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(damaged + QLatin1String(suffix));
    return std::rename(QFile::encodeName(databasePath(mUserName + kReindexSuffix)).constData(),
                       QFile::encodeName(damaged).constData()) == 0;
}

void ReindexBuilder::takeInJournals()
{
    DataBaseWrapper merger([timings = mTimings] { return std::make_unique<TXDatabaseWrapper>(timings); },
                           mTimings.mergeLockRetry);
    // A merge another program runs now takes them all in.
    merger.yieldToOtherMerges();
    merger.updateMasterDataBase(mIndexFolder, mUserName);
}

void ReindexBuilder::abandon()
{
    mHeldFiles.clear();
    if (mOpen) {
        // Closing without a commit rolls the whole rebuild back.
        mReindex.closeDatabase();
        mOpen = false;
    }
    removeDatabaseFiles(databasePath(mUserName + kReindexSuffix));
    mMergesHeld.reset();
}
