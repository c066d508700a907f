#include "index/UnlistedNoteClearing.h"

#include "platform/NoReplaceRename.h"
#include "platform/OwnFile.h"
#include "platform/ShellWord.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UnlistedNoteClearing {

namespace {

// Empties the user's own note where it stands, as its folder keeps the name.
bool empty(const QByteArray &native)
{
    const UniqueFd fd(::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return fd.isValid() && OwnFile::isOwn(fd.get()) && ::ftruncate(fd.get(), 0) == 0;
}

// A folder at the note's name: removed when empty, else set aside under a name of its own. False with
// errno set.
bool clearFolder(const QString &path, const QByteArray &native)
{
    if (::rmdir(native.constData()) == 0 || errno == ENOENT)
        return true;
    return (errno == ENOTEMPTY || errno == EEXIST) &&
           NoReplaceRename::renameNoReplace(path, path + QStringLiteral(".aside")).isEmpty();
}

QString staysText(const QString &path, int error)
{
    struct stat info
    {};
    const bool folder = ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
    return QStringLiteral("The note %1 that the index of your backup drive may lack files stays after the index was "
                          "rebuilt from the drive (%2): it is %3. It is not read again while this program runs; "
                          "%4 can remove it (rm%5 %6).")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)), OwnFile::standingAt(path), OwnFile::removerOf(path),
             folder ? QStringLiteral(" -r") : QString(), ShellWord::quoted(path));
}

}  // namespace

std::optional<QString> clear(const QString &notePath)
{
    const QByteArray native = QFile::encodeName(notePath);
    // ENOTDIR: a file stands where a folder above the note goes, so no note can be there.
    if (::unlink(native.constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    int error = errno;
    if (error == EISDIR) {
        if (clearFolder(notePath, native))
            return std::nullopt;
        error = errno;
    } else if (empty(native)) {
        return std::nullopt;
    }
    return staysText(notePath, error);
}

}  // namespace UnlistedNoteClearing
