#include "platform/StoredItemNames.h"

#include "platform/ThumbnailSuffixes.h"

#include <QStringList>

namespace {

const QLatin1String kEscape(StoredItemNames::kEscapeSuffix);

bool hasEscape(const QString &name) { return name.endsWith(kEscape, Qt::CaseInsensitive); }

bool hasBookkeepingForm(const QString &name)
{
    // Asked of every name a listing of the drive meets: the suffixes are made once.
    static const QStringList thumbnailSuffixes = ThumbnailSuffixes::all();
    if (name.endsWith(QLatin1String(StoredItemNames::kMarkerSuffix), Qt::CaseInsensitive) ||
        name.startsWith(QLatin1String(StoredItemNames::kEnginePrefix), Qt::CaseInsensitive))
        return true;
    for (const QString &suffix : thumbnailSuffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

namespace StoredItemNames {

bool isBookkeeping(const QString &storedName)
{
    // An escaped user name may start with ".txruvo-"; the escape marks it as an item.
    return !hasEscape(storedName) && hasBookkeepingForm(storedName);
}

bool needsEscape(const QString &userName) { return hasEscape(userName) || hasBookkeepingForm(userName); }

QString storedName(const QString &userName, const QString &versionFolderName)
{
    const bool versionFolder =
        !versionFolderName.isEmpty() && userName.compare(versionFolderName, Qt::CaseInsensitive) == 0;
    return versionFolder || needsEscape(userName) ? userName + kEscape : userName;
}

QString userName(const QString &storedName)
{
    return hasEscape(storedName) ? storedName.chopped(kEscape.size()) : storedName;
}

QString storedPath(const QString &path, const QString &versionFolderName)
{
    QStringList parts = path.split(QLatin1Char('/'));
    // parts[0] is the text before the leading "/".
    for (qsizetype i = 1; i < parts.size(); ++i)
        parts[i] = storedName(parts[i], i == 1 ? versionFolderName : QString());
    return parts.join(QLatin1Char('/'));
}

QString versionFolderName(const QString &userFolderName) { return userFolderName + QStringLiteral(".ver"); }

QString thumbnailOwner(const QString &thumbnailName)
{
    for (const QString &suffix : ThumbnailSuffixes::all()) {
        if (thumbnailName.endsWith(suffix, Qt::CaseInsensitive))
            return thumbnailName.chopped(suffix.size());
    }
    return {};
}

}  // namespace StoredItemNames
