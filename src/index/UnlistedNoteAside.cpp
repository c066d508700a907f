#include "index/UnlistedNoteAside.h"

#include "common/texts/QLLocalizedString.h"
#include "index/UnlistedNoteClearing.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <cerrno>
#include <sys/stat.h>

namespace UnlistedNoteAside {

namespace {

const QString kFolderKey = QStringLiteral("UnlistedFilesNotesFolder");

// The note's path; none where the program's texts name no folder for it.
std::optional<QString> notePath(const QString &indexPath)
{
    const QString folder = QLLocalizedString(kFolderKey);
    if (QDir::isRelativePath(folder))
        return std::nullopt;
    const QByteArray key = QFile::encodeName(QDir::cleanPath(QFileInfo(indexPath).absoluteFilePath()));
    return QDir(folder).filePath(
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex()) +
        QStringLiteral(".unlisted"));
}

}  // namespace

bool add(const QString &indexPath, const QByteArray &line, QString *refusal)
{
    const std::optional<QString> note = notePath(indexPath);
    if (!note) {
        *refusal = QStringLiteral("the program's texts name no folder for it");
        return false;
    }
    const QString folder = QFileInfo(*note).path();
    const QString parent = QFileInfo(folder).path();
    if (!QDir().mkpath(parent)) {
        *refusal = QStringLiteral("cannot create %1").arg(parent);
        return false;
    }
    return PrivateFolder::ensure(folder, refusal) && OwnFile::append(*note, line, refusal);
}

OwnFile::Content read(const QString &indexPath, qint64 limit)
{
    const std::optional<QString> note = notePath(indexPath);
    if (!note)
        return {};
    const OwnFile::Content content = OwnFile::read(*note, limit);
    // Where something other than a folder stands in place of the folder of notes, no note was ever added
    // there (add makes the folder first), and none can be removed: one that cannot be read would hold for
    // good.
    struct stat status
    {};
    if (content.state == OwnFile::Content::State::Unreadable &&
        ::stat(QFile::encodeName(*note).constData(), &status) != 0 && errno == ENOTDIR)
        return {};
    return content;
}

std::optional<QString> remove(const QString &indexPath)
{
    const std::optional<QString> note = notePath(indexPath);
    return note ? UnlistedNoteClearing::clear(*note) : std::nullopt;
}

}  // namespace UnlistedNoteAside
