#include "index/journals/DataBaseWrapper.h"

#include "index/IndexHealth.h"
#include "index/IndexSchema.h"
#include "index/journals/FinishedJournals.h"
#include "index/journals/JournalFiles.h"
#include "index/journals/JournalMergeLock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace {

// What the process knows of one index folder: the lock that keeps its merges
// apart and how often each journal's merge has failed.
struct JournalFolder
{
    std::mutex mergeLock;
    std::map<QString, int> failedMerges;  // guarded by mergeLock

    // Process-wide on purpose: merges into one folder must never overlap,
    // whichever manager or wrapper of the process starts them.
    static JournalFolder &forPath(const QString &folder)
    {
        static std::mutex registryLock;
        static std::map<QString, std::unique_ptr<JournalFolder>> folders;
        const QFileInfo info(folder);
        const QString key = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
        std::lock_guard lock(registryLock);
        auto &entry = folders[key];
        if (!entry)
            entry = std::make_unique<JournalFolder>();
        return *entry;
    }
};

}  // namespace

DataBaseWrapper::DataBaseWrapper(JournalFactory makeJournal, std::chrono::milliseconds lockRetry, IndexSleeper sleeper)
    : mMakeJournal(std::move(makeJournal))
    , mLockRetry(lockRetry)
    , mSleeper(std::move(sleeper))
{}

bool DataBaseWrapper::updateMasterDataBase(const QString &folder, const QString &user, MergeOutcome *pass)
{
    // Nothing to merge: no lock file is made, in a folder that may not even be there.
    if (FinishedJournals::mergeableOldestFirst(folder).isEmpty())
        return false;
    JournalFolder &journalFolder = JournalFolder::forPath(folder);
    // The process's own lock first: flock would keep two threads apart as well,
    // but the failure counts are the process's.
    std::unique_lock processLock(journalFolder.mergeLock, std::defer_lock);
    std::optional<JournalMergeLock> folderLock;
    struct Waiting
    {
        std::atomic<bool> &flag;
        ~Waiting() { flag = false; }
    } waiting{mWaitsForOtherMerge};
    for (;;) {
        if (mStopped)
            return false;
        if (processLock.owns_lock() || processLock.try_lock()) {
            folderLock.emplace(folder, user);
            if (folderLock->state() == JournalMergeLock::State::Held)
                break;
            if (folderLock->state() == JournalMergeLock::State::Refused) {
                refused(folderLock->reason());
                setOutcome({folderLock->reason()}, pass);
                return false;
            }
        }
        if (mYieldsWhenBusy) {
            std::lock_guard lock(mOutcomeLock);
            mOutcome.leftToOtherMerge = true;
            if (pass)
                pass->leftToOtherMerge = true;
            return false;
        }
        mWaitsForOtherMerge = true;
        mSleeper(mLockRetry);
    }
    mWaitsForOtherMerge = false;
    bool merged = false;
    QString failure;
    bool indexDamaged = false;
    for (const QString &name : FinishedJournals::mergeableOldestFirst(folder)) {
        if (mStopped)
            break;
        QString error;
        const MergeableJournal::Outcome outcome = mergeJournal(folder, name, user, &error);
        if (outcome == MergeableJournal::Outcome::Committed || outcome == MergeableJournal::Outcome::JournalEmpty) {
            merged = merged || outcome == MergeableJournal::Outcome::Committed;
            journalFolder.failedMerges.erase(name);
            continue;
        }
        // Every outcome here leaves rows out of the index: the merge failed, whoever is told.
        failure = error.isEmpty() ? QStringLiteral("a journal could not be merged") : error;
        // A damaged index is noted for the user (IndexHealth), who has it rebuilt from the drive.
        indexDamaged = outcome == MergeableJournal::Outcome::MainIndexDamaged;
        if (indexDamaged)
            IndexHealth::damageFound(IndexSchema::mainIndexPath(folder, user), error);
        if (outcome != MergeableJournal::Outcome::JournalFailed ||
            ++journalFolder.failedMerges[name] < kMaxMergeAttempts)
            break;
        const QString path = QDir(folder).filePath(name);
        // Its rows never come into the index: noted first, so that no look finds the journal gone and the
        // index caught up; where the note cannot be kept, the journal waits for the next program.
        if (!IndexHealth::unlistedFilesFound(
                IndexSchema::mainIndexPath(folder, user),
                QStringLiteral("the journal %1 could not be merged: %2").arg(name, failure)))
            break;
        if (JournalFiles::moveJournal(path, path + QLatin1String(kSetAsideSuffix)))
            journalFolder.failedMerges.erase(name);
        else
            qWarning().noquote() << "journal could not be set aside:" << path;
    }
    if (!mStopped || !failure.isEmpty())
        setOutcome({failure, indexDamaged}, pass);
    return merged;
}

void DataBaseWrapper::setOutcome(const MergeOutcome &outcome, MergeOutcome *pass)
{
    if (pass)
        *pass = outcome;
    std::lock_guard lock(mOutcomeLock);
    mOutcome = outcome;
}

MergeOutcome DataBaseWrapper::outcome() const
{
    std::lock_guard lock(mOutcomeLock);
    return mOutcome;
}

void DataBaseWrapper::refused(const QString &reason)
{
    qWarning().noquote() << "journals kept for the next merge:" << reason;
    // Once per reason in the program's log: the merge is refused again at every pass until the file goes.
    static std::mutex toldLock;
    static std::set<QString> told;
    std::lock_guard lock(toldLock);
    if (told.insert(reason).second)
        IndexTraceLog::write(QStringLiteral("The index's journals wait unmerged: %1").arg(reason));
}

MergeableJournal::Outcome DataBaseWrapper::mergeJournal(const QString &folder, const QString &name, const QString &user,
                                                        QString *error)
{
    const std::unique_ptr<MergeableJournal> journal = mMakeJournal();
    const MergeableJournal::Outcome outcome = journal->openDatabaseAtPath(folder, name, error)
                                                  ? journal->updateMasterDatabase(folder, user, error)
                                                  : MergeableJournal::Outcome::JournalFailed;
    if (outcome == MergeableJournal::Outcome::Committed || outcome == MergeableJournal::Outcome::JournalEmpty) {
        journal->removeDataBaseAtPath(QDir(folder).filePath(name));
        return outcome;
    }
    journal->closeDatabase();
    if (outcome == MergeableJournal::Outcome::MainIndexFailed)
        refused(*error);  // the index itself, as for every journal after it: another user's file, say
    else
        qWarning().noquote() << "journal kept for the next merge:" << QDir(folder).filePath(name) << *error;
    return outcome;
}
