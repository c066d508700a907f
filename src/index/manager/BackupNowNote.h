#pragma once

#include <QString>

class SidecarLock;

// A window's Backup Now keeps the rows of what it stores in its memory until they lie in the drive's
// journals, so a client killed meanwhile leaves files on the drive that no index lists. The client
// notes its run beside the index ("<index>.backupnow": the account whose Backup Now lock proves it,
// and when it began) once its claim holds that lock, and takes the note away once its rows lie in
// journals. A note whose lock no client holds was left by a client that died: whoever finds it (a
// window's gate or Restore page, the daemon's index, the next Backup Now) turns it into the note that
// the index may lack stored files (IndexHealth::unlistedFilesFound), so that every gate holds and
// the index is rebuilt from the drive. The note outlives the status file's entries: a damaged status
// file set aside forgets no dead writer. A note is named only once whole; an empty one (a client killed
// as it made it, before its engine began) is none.
namespace BackupNowNote {

// The ledger of the index's writers (IndexWriters) calls these holding the status plist's lock
// (`statusLock`), under which every Backup Now lock is taken and tried.
//
// Notes the run of the account's Backup Now beside the index; called holding the account's Backup Now
// lock, so a note of the account found there is a dead client's, told first. Another account's note is
// told and replaced only when its client is gone: while it lives, its note stays and this one is not made.
// False, with the reason, when it cannot be made.
bool started(const SidecarLock &statusLock, const QString &indexPath, const QString &account, QString *error = nullptr);
// The run's rows lie in the drive's journals, or failed to: its note goes (emptied where its folder no longer
// takes the removal).
void ended(const QString &indexPath);
// A note whose client is gone turned into the note of unlisted files, holding the account's lock meanwhile
// (no claim starts). True when one was found; false when there is none or its client lives.
bool noteIfLeft(const SidecarLock &statusLock, const QString &indexPath);

}  // namespace BackupNowNote
