#pragma once

#include <QString>

#include <optional>

// Clears a note that the index may lack files the drive keeps (IndexHealth) once a rebuild from the drive
// has read it. The note's name, in a folder that is the user's alone, may hold whatever was put there:
// a file or anything else at the name is removed (the user's own note is emptied where its folder
// refuses the removal: an empty note reads as none), an empty folder too, and a folder with entries is
// set aside beside it, nothing in it removed.
namespace UnlistedNoteClearing {

// None when no note stands at the path any longer; else why it stays, naming it, who can remove it and
// the command that does.
std::optional<QString> clear(const QString &notePath);

}  // namespace UnlistedNoteClearing
