#include "txruvo/UserFolderOwner.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

namespace {

const QStringList kBrandFolders = {QStringLiteral("TarnixVidezud"), QStringLiteral("QuellonVidezud")};

QString notePath(const QString &brandFolder, const QString &user)
{
    return brandFolder + QStringLiteral("/.txruvo-folder-") +
           QString::fromLatin1(QUrl::toPercentEncoding(user.toLower()));
}

}  // namespace

namespace UserFolderOwner {

void note(const QString &dataRoot, const QString &user)
{
    const QStringList parts = QDir::cleanPath(dataRoot).split(u'/');
    for (qsizetype i = parts.size() - 2; i >= 0; --i) {
        if (!kBrandFolders.contains(parts[i]))
            continue;
        const QString folder = parts[i + 1];
        const QString brandFolder = parts.first(i + 1).join(u'/');
        if (folder.compare(user, Qt::CaseInsensitive) == 0 || noted(brandFolder, user) == folder)
            return;
        QSaveFile file(notePath(brandFolder, user));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(folder.toUtf8());
            file.commit();
        }
        return;
    }
}

std::optional<QString> noted(const QString &brandFolder, const QString &user)
{
    QFile file(notePath(brandFolder, user));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString folder = QString::fromUtf8(file.readAll());
    if (folder.isEmpty() || folder.contains(u'/') || folder.startsWith(u'.'))
        return std::nullopt;
    return folder;
}

}  // namespace UserFolderOwner
