#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files that hold secrets or the engine's own records: written with mode 0600
// under a fresh name of their own (created exclusively, never through a
// link), then renamed into place, so that a link or a file someone else left
// at the name is replaced, never written through.
namespace PrivateFile {

enum class Placed
{
    Written,
    NameTaken,  // not replacing: something stood at the name already
    Failed
};

// Writes the content under a draft name in the folder open at folderFd and
// puts it at `name`: replacing what stands there, or with replace false only
// when nothing does (another run that was first keeps its own). Why it
// failed goes to *error.
Placed writeAt(int folderFd, const QString &name, const QByteArray &content, bool replace, QString *error);
// The same for a path, replacing.
bool write(const QString &path, const QByteArray &content, QString *error);
// The file's content with trailing line breaks removed; none (and the
// reason) when it is missing, unreadable, not a regular file or open to
// other users.
std::optional<QString> read(const QString &path, QString *error);

}  // namespace PrivateFile
