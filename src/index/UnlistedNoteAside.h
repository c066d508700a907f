#pragma once

#include "platform/OwnFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The note that an index may lack files the drive keeps (IndexHealth), where the index's own folder
// refuses it: kept in the user's own private folder of such notes, named by the index's path, so that the
// next program that lists that index finds it. What stands at the note's name is read only as the user's
// own regular file, judged on the descriptor (OwnFile).
namespace UnlistedNoteAside {

// Adds the line to the note of the index at the path, the folder made private to the user first. False
// with why.
bool add(const QString &indexPath, const QByteArray &line, QString *refusal);
// The note, as OwnFile::read reads it; absent where the program's texts name no folder for it, or where
// something other than a folder stands in its place (no note could be added there).
OwnFile::Content read(const QString &indexPath, qint64 limit);
// Clears the note (UnlistedNoteClearing): none when none stays, else why and what to do.
std::optional<QString> remove(const QString &indexPath);

}  // namespace UnlistedNoteAside
