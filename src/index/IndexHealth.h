#pragma once

#include <QString>

#include <optional>

// What a user must hear of the state of a main index: that it is damaged and
// needs a re-index. A program finding the damage notes it in a file beside
// the index, once; the client tells the user of a noted damage once; a
// rebuilt index clears the note. Paths are those of main indices
// ("<folder>/<user>.qlenc").
namespace IndexHealth {

// Notes the damage with its reason and traces it in the program's log, the
// first time since the last rebuild. Both notes are this user's private files,
// written and read only as this user's own regular files (OwnFile), up to a
// small bound; where the note cannot be made, the trace says why. Any thread.
void damageFound(const QString &indexPath, const QString &reason);
// The reason of a noted damage the user has not been told of yet; a note that
// cannot be read as this user's own is told with why.
std::optional<QString> untoldDamage(const QString &indexPath);
// The user was told: untoldDamage answers none until the damage is noted again after a rebuild.
void markDamageTold(const QString &indexPath);
// The index was rebuilt: it is sound again.
void clearDamage(const QString &indexPath);

// A writer of the index that died (a journal left unfinished, a backup daemon
// killed in a job), or whose rows the index's folder refused, may have stored
// files on the drive that the index never took in. The program that finds it
// notes it beside the index ("<index>.unlisted", the user's private file, kept
// across restarts); where that folder refuses the note too, in the user's own
// private folder of such notes, named by the index's path; where both refuse it, the
// running program holds it (UnlistedNoteHeld) and writes it out at its next look once a
// folder takes it. Until a rebuild from
// the drive that began after the note, the index may lack files the drive holds,
// and nothing may act on stored folders through it.
// Notes the death with its reason (a line added to the note), and traces it.
// False when the note could be kept in neither place on disk (traced with why). Any thread.
bool unlistedFilesFound(const QString &indexPath, const QString &reason);
// The noted reasons of the notes, a line each; none when the index is known to
// list what the drive holds. A note that cannot be read as this user's own (a
// link, a FIFO, another user's file) answers why at once, and holds as a noted
// death does.
std::optional<QString> unlistedFilesReason(const QString &indexPath);
// Writes the notes this program holds to disk where a folder takes them now, as the
// next look of each index would; for a program that may not look again soon. Any thread.
void writeOutHeldNotes();
// Clears the notes when they still say `reason` (the one read when the rebuild
// began): a writer that died during the rebuild keeps its note. A note that stays
// (UnlistedNoteClearing) is no longer read as one by this program while it says
// the same, and is told once (takeUnclearedNotes).
void clearUnlistedFiles(const QString &indexPath, const QString &reason);
// What the user is to hear, once, of notes a rebuild could not clear: where each
// is and the command that removes it; none when there is nothing to tell.
std::optional<QString> takeUnclearedNotes(const QString &indexPath);

// Whether the main index was written in the format that folds the letter case
// of names (IndexSchema) and must be rebuilt; false for a missing index, or
// one whose format cannot be read (its queries tell why).
bool foldsLetterCase(const QString &indexPath);

// Whether the index lists a second copy of the backup under the name of the
// computer's folder on the drive: an earlier backup daemon put that folder in
// front of every path where the client, with no computer folder chosen,
// puts none. It does when the index has a top-level folder of that name and
// the computer's folder on the drive holds nothing of that name (a folder of
// that name that was backed up would be stored there). Such an index must be
// rebuilt from the drive. False for a missing or unreadable index.
bool listsPhantomComputerFolder(const QString &indexPath, const QString &computerFolderOnDrive);

// The checks above open the index, and a process's first open of it derives its key (tens of
// milliseconds of a core). The main thread asks whether they would (a look that reads no page of
// the index) and leaves the derivation to a worker, which keeps the key for every later open.
bool checksWouldDeriveKey(const QString &indexPath);
// Opens the index as the checks do, deriving its key. Any thread.
void deriveKey(const QString &indexPath);

// The reason of a noted damage, told or not; none when none is noted. Reads the notes alone. Any thread.
std::optional<QString> notedDamage(const QString &indexPath);
// Why the main index is damaged: a noted damage (told or not), else a read of it that finds it damaged
// (noted then, as damageFound notes it); none when it reads, or cannot be read for another reason (a
// missing index, another user's, a folder that refuses its side files). Any thread.
std::optional<QString> damageOf(const QString &indexPath);

// Why the main index cannot be opened for a listing, other than a damage (damageOf): its folder refuses
// the side files the index is read through, or the open fails; none when it opens (its tables made or
// not yet: its maker is waited for), or there is none.
std::optional<QString> openRefusal(const QString &indexPath);

// The text that tells the user, with the reason.
QString damageText(const QString &reason);
// The text that tells the user that the index cannot be opened, with why and what to do; mayLackFiles:
// a note says that it may also lack files the drive keeps.
QString unopenedText(const QString &reason, bool mayLackFiles);

}  // namespace IndexHealth

// Where the index layer writes a line for the running program's trace log.
// A program installs its own as a ProgramContext service; without one, the
// lines go to the interactive trace.
class IndexTraceLog
{
public:
    virtual ~IndexTraceLog() = default;
    virtual void trace(const QString &line) = 0;

    // Through the program's service.
    static void write(const QString &line);
};
