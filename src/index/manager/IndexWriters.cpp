#include "index/manager/IndexWriters.h"

#include "index/IndexFiles.h"
#include "index/IndexHealth.h"
#include "index/journals/JournalFiles.h"
#include "index/manager/BackupNowNote.h"

namespace IndexWriters {

Runs runningFor(const QString &account) { return ScheduledBackupStatus::runsFor(account); }

QStringList noteDead(const IndexContext &context)
{
    if (!context.isUsable())
        return {};
    // The folder, with what an earlier version left in the shared one, is readied first: the
    // journals are looked for, and the note is made, in the user's own folder. Where it cannot
    // be, the note's trace says why.
    IndexFiles::ensureIndexFolder(context.indexFolder, nullptr);
    const QString indexPath = context.mainIndexPath();
    const JournalFiles::Look journals = JournalFiles::finishAbandonedAndList(context.indexFolder);
    if (!journals.finished.isEmpty())
        IndexHealth::unlistedFilesFound(
            indexPath,
            QStringLiteral("a writer of its journals ended before it finished %1").arg(journals.finished.join(u',')));
    if (ScheduledBackupStatus::clearIfAbandoned(context.account))
        noteScheduledJobDied(context);
    BackupNowNote::noteIfLeft(indexPath);
    return journals.waiting;
}

void noteScheduledJobDied(const IndexContext &context)
{
    IndexHealth::unlistedFilesFound(
        context.mainIndexPath(),
        QStringLiteral("the backup daemon ended during a scheduled backup of %1").arg(context.account));
}

std::optional<QString> unlistedFilesReason(const QString &indexPath)
{
    if (indexPath.isEmpty())
        return std::nullopt;
    BackupNowNote::noteIfLeft(indexPath);
    return IndexHealth::unlistedFilesReason(indexPath);
}

}  // namespace IndexWriters
