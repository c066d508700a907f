/*
 * Records and reads, for each user, the name of the user folder below a brand folder that a data
 * root lies in, as a small file beside the user folders.
 */
#include "txruvo/UserFolderOwner.h"

#include "txruvo/BrandFolders.h"
#include "txruvo/CommandLine.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString notePath(const QString &brandFolder, const QString &user)
{
    return BrandFolders::userFile(brandFolder, QStringLiteral(".txruvo-folder-"), user);
}

}  // namespace

namespace UserFolderOwner {

void note(const QString &dataRoot, const QString &user)
{
    const std::optional<QString> brandFolder = BrandFolders::above(dataRoot);
    if (!brandFolder)
        return;
    // Brand folder "/v/B" and folder path "/v/B/login/data" give "login/data", of which the first
    // part "login" is kept.
    const QString folder = folderPath(dataRoot).mid(brandFolder->size() + 1).section(u'/', 0, 0);
    // Nothing is written when the folder already carries the user's name in any case, or when the
    // note already says so.
    if (folder.compare(user, Qt::CaseInsensitive) == 0 || noted(*brandFolder, user) == folder)
        return;
    QSaveFile file(notePath(*brandFolder, user));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(folder.toUtf8());
        file.commit();
    }
}

std::optional<QString> noted(const QString &brandFolder, const QString &user)
{
    QFile file(notePath(brandFolder, user));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString folder = QString::fromUtf8(file.readAll());
    // Only a single plain folder name is returned: empty text, a slash or a leading dot reads as
    // no note.
    if (folder.isEmpty() || folder.contains(u'/') || folder.startsWith(u'.'))
        return std::nullopt;
    return folder;
}

}  // namespace UserFolderOwner
