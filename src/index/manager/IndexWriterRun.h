#pragma once

#include "common/files/ApplicationStatusFile.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "platform/SidecarLock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class TarnixDBManager;

// One writer's run of an account's index, from its claim to its end, as the ledger of the index's
// writers (IndexWriters) tells it: the claim of the account in the status plist, proven by its lock;
// a window's Backup Now noted beside the index; the drive asked whether it keeps the user's folders and
// what the index writes, before anything is stored; then, once the run has stored its last file, its
// end as soon as its rows lie in the drive's journals: the note goes, then the claim. A window's
// Backup Now and the daemon's scheduled job each hold one; it lives on the program's main thread.
//
// A run left without its end (its owner went without ending it) leaves what a dead writer leaves:
// its name or entry in the status plist and its note, found once its lock has gone.
class IndexWriterRun : public QObject
{
    Q_OBJECT

public:
    enum class Writer
    {
        BackupNow,     // a window's Backup Now: "Interactive" entry, its Backup Now lock, its note
        ScheduledJob,  // the daemon's job: the "Schedule" entry and the job's lock
    };

    // What a claim found; `heldBy` and `error` as ApplicationStatusFile::Claim.
    struct Claim : ApplicationStatusFile::Claim
    {
        // A Backup Now whose last run still waited for its rows to be handed over goes on under its claim.
        bool wentOn = false;
        // The job waits for a change of the account's stored items (StoredItemsChangeLock): `error` says
        // why when it could not be told whether one runs.
        bool heldByChange = false;
        // The job's lock is another program's (ScheduledBackupStatus::JobClaim).
        bool lockHeldElsewhere = false;
        // A job's hold on the changes of stored items, kept by the caller until the job is named where a
        // change that begins looks for it.
        std::optional<SidecarLock> changeHold;
    };

    explicit IndexWriterRun(Writer writer, QObject *parent = nullptr);

    // Claims the account's run (ScheduledBackupStatus::claimForBackupNow or claimForJob; a job first
    // takes the change lock, StoredItemsChangeLock::forJobStart). A Backup Now of the account whose last
    // run still stands goes on under its claim, and keeps its note; one of another account ends it first.
    Claim claim(const QString &account);
    // Before the run stores anything into the index of the manager (none: there is no index): the drive's
    // driver, folders and keeping of what the index writes are checked, then a Backup Now is noted beside
    // the index (once for its claim) (TarnixDBManager::driveRefusal, noteBackupNowStarts). Why nothing may
    // be stored, worded for the user; none when the run may go on. A refused run is ended by its owner.
    std::optional<QString> checkDrive(TarnixDBManager *index);
    // The run stored its last file into the index, which goes on: it ends once its rows lie in the
    // drive's journals, when the index hands them over (TarnixDBManager::whenRowsHandedOver); at once
    // without an index or rows. A claim that goes on meanwhile (claim) keeps it standing.
    void endOnceRowsHandedOver(TarnixDBManager *index);
    // The index stops with the run (at a safe point when the program ends): blocks until its rows lie in
    // the drive's journals, then ends. False, with the reason, when the status plist could not be
    // written (its entry is then found abandoned at the next look).
    bool endWhenWritten(TarnixDBManager *index, bool programEnds, QString *error = nullptr);
    // Whether its claim stands: the run stores, or its rows are still being handed over.
    bool stands() const;

private:
    Claim claimBackupNow(const QString &account);
    Claim claimJob(const QString &account);
    // The note goes when the rows were handed over (else it stays, and is found left), then the claim.
    bool end(bool rowsHandedOver, QString *error = nullptr);

    const Writer mWriter;
    QString mAccount;
    ScheduledBackupStatus::BackupNowClaim mBackupNow;  // a Backup Now's claim, while it stands
    ScheduledBackupStatus::JobClaim mJob;              // a job's claim, while it stands
    // The indexes whose notes tell of this Backup Now: one, or more when the drive or mode changed
    // while a session went on under the claim of the last.
    QStringList mNotes;
    quint64 mWait = 0;  // the hand-over the run waits for; older ones are stale
};
