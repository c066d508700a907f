/*
 * Finds and notes which user folders hold a remote user's data. note() writes a note naming the
 * folder into a data root's user folder whose name differs from the user's, and only in a folder
 * this local user owns. Once the new note is in place, it removes an older note in the brand
 * folder that named the same folder. of() scans each brand folder on the mounted drives. It
 * collects the folders named like the user, the folder an older note names, and the folders that
 * hold a note.
 */
#include "txruvo/drive/AccountFolders.h"

#include "txruvo/drive/BrandFolders.h"
#include "txruvo/drive/UserFolderFiles.h"

#include "platform/EngineDriveNames.h"

#include <QDir>

namespace {

QString noteName(const QString &user) { return EngineDriveNames::folderNoteName(user); }

// The folder an older engine's note in the brand folder names, when the note is this user's own.
std::optional<QString> olderNote(const QString &brandFolder, const QString &user)
{
    const UserFolderFiles::Found found =
        UserFolderFiles(brandFolder).read(noteName(user), UserFolderFiles::Stranger::Ignore);
    // An absent or empty note is rejected, as is one holding a slash or a leading dot. So "alice"
    // is accepted, but "../x" or ".cache" is not, and a note cannot reach outside the brand
    // folder.
    const QString folder = QString::fromUtf8(found.content.value_or(QByteArray()));
    if (folder.isEmpty() || folder.contains(u'/') || folder.startsWith(u'.'))
        return std::nullopt;
    return folder;
}

bool isNoted(const BrandFolders::UserFolder &folder, const QString &user)
{
    const UserFolderFiles files(folder.path());
    return files.owner() == UserFolderFiles::Owner::Own &&
           files.read(noteName(user), UserFolderFiles::Stranger::Ignore).content.has_value();
}

}  // namespace

namespace AccountFolders {

std::optional<QString> note(const QString &dataRoot, const QString &user)
{
    const std::optional<BrandFolders::UserFolder> folder = BrandFolders::userFolderOf(dataRoot);
    // A folder whose name equals the user's regardless of case, such as "Bob" for "bob", needs no
    // note.
    if (!folder || folder->name.compare(user, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const UserFolderFiles files(folder->path());
    if (files.owner() != UserFolderFiles::Owner::Own)
        return std::nullopt;
    files.narrow();
    const QString name = noteName(user);
    const UserFolderFiles::Found found = files.read(name, UserFolderFiles::Stranger::Remove);
    // Any trouble at the name stops the call before anything is written.
    if (!found.trouble.isEmpty())
        return QStringLiteral("folder note %1: %2").arg(files.pathOf(name), found.trouble);
    QString error;
    // A note already present is left as it is; one is written only where none was read.
    if (!found.content && files.write(name, folder->name.toUtf8(), false, &error) == PrivateFile::Placed::Failed)
        return QStringLiteral("folder note %1: %2").arg(files.pathOf(name), error);
    // The older note is removed only after the new one stands, and only when it names this very
    // folder.
    if (olderNote(folder->brandFolder, user) == folder->name)
        UserFolderFiles(folder->brandFolder).removeOwn(name);
    return std::nullopt;
}

QList<BrandFolders::UserFolder> of(const QString &user)
{
    QList<BrandFolders::UserFolder> folders;
    for (const QString &brand : BrandFolders::onMountedDrives()) {
        const QDir brandFolder(brand);
        const std::optional<QString> older = olderNote(brand, user);
        // Symbolic links among the brand folder's entries are never taken as user folders. Each
        // name is appended at most once, however many of the tests it meets.
        for (const QString &name : brandFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
            if (name.compare(user, Qt::CaseInsensitive) == 0 || name == older || isNoted({brand, name}, user))
                folders.append({brand, name});
        }
    }
    return folders;
}

}  // namespace AccountFolders
