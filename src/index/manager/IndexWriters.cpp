#include "index/manager/IndexWriters.h"

#include "common/files/ApplicationStatusFile.h"
#include "common/logging/InterruptedRunLog.h"
#include "common/logging/ScheduledJobLog.h"
#include "common/logging/SessionLogsFolder.h"
#include "index/IndexFiles.h"
#include "index/IndexHealth.h"
#include "index/journals/JournalFiles.h"
#include "index/manager/BackupNowNote.h"

#include <QtDebug>

namespace IndexWriters {

namespace {

// The status plist's lock, under which the ledger looks; none when it cannot be had (traced with what
// the look does without it).
std::optional<SidecarLock> ledgerLock(const char *without)
{
    QString error;
    std::optional<SidecarLock> lock = ApplicationStatusFile::lock(&error);
    if (!lock)
        qWarning().noquote() << "the writers of the index are looked at without the status file's lock;" << without
                             << error;
    return lock;
}

}  // namespace

Answer look(const QString &account, const std::optional<IndexContext> &index)
{
    const bool usable = index && index->isUsable();
    // The folder, with what an earlier version left in the shared one, is readied first: the journals are
    // looked for, and the note is made, in the user's own folder. Where it cannot be, the note's trace says why.
    if (usable)
        IndexFiles::ensureIndexFolder(index->indexFolder, nullptr);
    const std::optional<SidecarLock> lock =
        ledgerLock("a scheduled backup is taken as running while a daemon runs, Backup Now as not, and no dead "
                   "run is noted:");
    Answer answer;
    // The runs first, both at one instant. A run lets its lock go only once its rows lie in finished journals of
    // the drive, so one that ends after this look left journals that the folder's look below finds waiting;
    // the other order could miss a run that ends between the two.
    answer.runs = ScheduledBackupStatus::runsFor(lock, account);
    if (!usable)
        return answer;
    const QString indexPath = index->mainIndexPath();
    const JournalFiles::Look journals = JournalFiles::finishAbandonedAndList(index->indexFolder);
    answer.waiting = journals.waiting;
    if (!journals.finished.isEmpty())
        IndexHealth::unlistedFilesFound(
            indexPath,
            QStringLiteral("a writer of its journals ended before it finished %1").arg(journals.finished.join(u',')));
    // The dead runs' leavings are noted before the note they make is read.
    if (lock) {
        if (ScheduledBackupStatus::clearIfAbandoned(*lock, account)) {
            noteScheduledJobDied(*index);
            scheduledJobInterrupted(account);
        }
        BackupNowNote::noteIfLeft(*lock, indexPath);
    }
    answer.unlistedFilesReason = IndexHealth::unlistedFilesReason(indexPath);
    return answer;
}

std::optional<QString> unlistedFilesReason(const QString &indexPath)
{
    if (indexPath.isEmpty())
        return std::nullopt;
    if (const std::optional<SidecarLock> lock = ledgerLock("a dead window's Backup Now is not noted:"))
        BackupNowNote::noteIfLeft(*lock, indexPath);
    return IndexHealth::unlistedFilesReason(indexPath);
}

bool noteBackupNowStarts(const QString &indexPath, const QString &account, QString *error)
{
    const std::optional<SidecarLock> lock = ApplicationStatusFile::lock(error);
    return lock && BackupNowNote::started(*lock, indexPath, account, error);
}

void scheduledJobInterrupted(const QString &account)
{
    // Its log, begun with the run, tells when it began and what it did before it died.
    const std::optional<ScheduledJobLog::Run> run =
        ScheduledJobLog::newestOf(SessionLogsFolder::fromApplicationFiles().path(), account);
    QString error;
    if (!InterruptedRunLog::write(account, InterruptedRunLog::Run::ScheduledJob, run ? run->began : QDateTime(),
                                  run ? run->path : QString(), &error))
        qWarning().noquote() << "the interrupted scheduled backup of" << account << "is not on the Log page:" << error;
}

void noteScheduledJobDied(const IndexContext &context)
{
    IndexHealth::unlistedFilesFound(
        context.mainIndexPath(),
        QStringLiteral("the backup daemon ended during a scheduled backup of %1").arg(context.account));
}

}  // namespace IndexWriters
