#include "index/manager/IndexWriterRun.h"

#include "common/scheduler/StoredItemsChangeLock.h"
#include "index/manager/BackupNowNote.h"
#include "index/manager/TarnixDBManager.h"
#include "platform/ErrorSlot.h"
#include "platform/MainThread.h"

#include <QPointer>
#include <QThread>
#include <QtDebug>

IndexWriterRun::IndexWriterRun(Writer writer, QObject *parent)
    : QObject(parent)
    , mWriter(writer)
{}

IndexWriterRun::Claim IndexWriterRun::claim(const QString &account)
{
    return mWriter == Writer::BackupNow ? claimBackupNow(account) : claimJob(account);
}

IndexWriterRun::Claim IndexWriterRun::claimBackupNow(const QString &account)
{
    Claim result;
    // Nothing of the account's could start while the last run's rows were handed over: this one goes on
    // under its claim, and no hand-over that ends meanwhile ends it.
    if (stands() && mAccount == account) {
        ++mWait;
        result.claimed = result.wentOn = true;
        return result;
    }
    end(false);
    ScheduledBackupStatus::BackupNowClaim run = ScheduledBackupStatus::claimForBackupNow(account);
    static_cast<ApplicationStatusFile::Claim &>(result) = run.claim;
    if (result.claimed) {
        mBackupNow = std::move(run);
        mAccount = account;
    }
    return result;
}

IndexWriterRun::Claim IndexWriterRun::claimJob(const QString &account)
{
    Claim result;
    // While the client deletes or renames stored items of the account, a job would store files beside
    // that change, and the index would part from the drive: it waits.
    StoredItemsChangeLock::Attempt start = StoredItemsChangeLock::forJobStart(account);
    if (!start.lock) {
        result.heldByChange = true;
        result.error = start.busy ? QString() : start.error;
        return result;
    }
    // Named in the status plist in one locked step with the look at the user's own backup: a Backup Now
    // that starts meanwhile finds the job named, or this job finds it.
    ScheduledBackupStatus::JobClaim run = ScheduledBackupStatus::claimForJob(account);
    static_cast<ApplicationStatusFile::Claim &>(result) = run;
    result.lockHeldElsewhere = run.lockHeldElsewhere;
    if (result.claimed) {
        mJob = std::move(run);
        mAccount = account;
        result.changeHold = std::move(start.lock);
    }
    return result;
}

std::optional<QString> IndexWriterRun::checkDrive(TarnixDBManager *index)
{
    if (!index)
        return std::nullopt;
    // Nothing is stored where the index could not list it, and nothing is made there first.
    if (std::optional<QString> refused = index->driveRefusal())
        return refused;
    if (mWriter == Writer::BackupNow) {
        // Noted before the engine stores a byte: should this client die before its rows lie in the drive's
        // journals, whoever finds the note knows the index may lack what it stored.
        QString error;
        const std::optional<QString> noted = index->noteBackupNowStarts(mAccount, mNotes, &error);
        if (!noted)
            return QStringLiteral("The note that keeps the index of your backup drive whole should this window end "
                                  "during the backup cannot be made (%1).")
                .arg(error);
        if (!noted->isEmpty() && !mNotes.contains(*noted))
            mNotes.append(*noted);
    }
    return std::nullopt;
}

void IndexWriterRun::endOnceRowsHandedOver(TarnixDBManager *index)
{
    if (!stands())
        return;
    if (!index) {
        end(true);
        return;
    }
    const quint64 wait = ++mWait;
    index->whenRowsHandedOver([self = QPointer<IndexWriterRun>(this), wait, thread = thread()](bool handedOver) {
        const auto endUnlessWentOn = [self, wait, handedOver] {
            if (self && self->mWait == wait)
                self->end(handedOver);
        };
        if (QThread::currentThread() == thread)
            endUnlessWentOn();
        else
            MainThread::runOnMainThread(endUnlessWentOn);
    });
}

bool IndexWriterRun::endWhenWritten(TarnixDBManager *index, bool programEnds, QString *error)
{
    if (index)
        index->stopAndWaitUntilWritten(programEnds);
    return end(true, error);
}

bool IndexWriterRun::stands() const { return mBackupNow.proof || mJob.proof; }

bool IndexWriterRun::end(bool rowsHandedOver, QString *error)
{
    ++mWait;
    // A note whose rows are still in this process only stays: once the claim's lock is let go, it is
    // found left, and the index is rebuilt from the drive.
    if (rowsHandedOver)
        for (const QString &note : std::as_const(mNotes))
            BackupNowNote::ended(note);
    mNotes.clear();
    QString failure;
    const bool ended = mWriter == Writer::BackupNow ? ScheduledBackupStatus::endBackupNow(mBackupNow, &failure)
                                                    : ScheduledBackupStatus::endJob(mJob, &failure);
    if (!ended) {
        qWarning().noquote() << "the run's name stays in the status file until the next look:" << failure;
        ErrorSlot::fill(error, failure);
    }
    return ended;
}
