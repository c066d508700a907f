#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The note that an index may lack files the drive keeps (IndexHealth), where neither the index's own folder
// nor the user's own folder of such notes takes it: held by the running program, keyed by the index's path,
// so that while it runs its gates hold and its Restore page rebuilds the index as a note on disk would make
// them. A program started later does not know it: the end of the run that met it says so.
namespace UnlistedNoteHeld {

// Adds the line to the note held for the index at the path. Any thread.
void add(const QString &indexPath, const QByteArray &line);
// The note held for the index; none when there is none. Any thread.
std::optional<QString> read(const QString &indexPath);
void remove(const QString &indexPath);

}  // namespace UnlistedNoteHeld
