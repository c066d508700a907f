#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The note that an index may lack files the drive keeps (IndexHealth), where neither the index's own folder
// nor the user's own folder of such notes takes it: held by the running program, keyed by the index's path,
// so that while it runs its gates hold and its Restore page rebuilds the index as a note on disk would make
// them, until it is written out to a folder that takes it. Also what the program knows of notes on disk
// that a rebuild read and could not clear. Any thread.
namespace UnlistedNoteHeld {

// Adds the line to the note held for the index at the path.
void add(const QString &indexPath, const QByteArray &line);
// The note held for the index; none when there is none.
std::optional<QString> read(const QString &indexPath);
void remove(const QString &indexPath);
// The indices a note is held for.
QStringList indexPaths();
// Hands the held note to `write`, which keeps it on disk, and lets it go when that worked: true then. No
// line added meanwhile is lost.
bool writeOut(const QString &indexPath, const std::function<bool(const QByteArray &)> &write);

// A rebuild read the notes on disk, `text`, and could not clear them: they stand for nothing the index
// lacks while they say just that. `untold`: what the user is to hear of it, once.
void cover(const QString &indexPath, const QString &text, const QString &untold);
bool isCovered(const QString &indexPath, const QString &text);
// What the user is to hear of notes that stay, once; none when nothing is untold.
std::optional<QString> takeUntold(const QString &indexPath);

}  // namespace UnlistedNoteHeld
