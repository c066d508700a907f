/*
 * Stores a user's name with the "_.usr" escape added whenever it ends like the escape, a marker or
 * a thumbnail, or begins with the engine prefix, letter case ignored. A stored name that ends in
 * the escape is therefore always a user's item, and storedPath applies the same rule to each
 * component of a path.
 */
#include "engine/controllers/StoredItemNames.h"

#include "engine/controllers/ThumbnailSuffixes.h"

#include <QStringList>

namespace {

const QString kEscape = QStringLiteral("_.usr");
const QString kItemMarkerSuffix = QStringLiteral("_.chk");
const QString kEnginePrefix = QStringLiteral(".txruvo-");

bool looksLikeBookkeeping(const QString &name)
{
    if (name.endsWith(kEscape, Qt::CaseInsensitive) || name.endsWith(kItemMarkerSuffix, Qt::CaseInsensitive) ||
        name.startsWith(kEnginePrefix, Qt::CaseInsensitive))
        return true;
    for (const QString &suffix : ThumbnailSuffixes::all()) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

namespace StoredItemNames {

bool isBookkeeping(const QString &storedName)
{
    return looksLikeBookkeeping(storedName) && !storedName.endsWith(kEscape, Qt::CaseInsensitive);
}

// A name already ending in the escape gets a second one ("x_.usr" becomes "x_.usr_.usr"), and
// isBookkeeping reads both forms as a user's item.
QString storedName(const QString &userName) { return looksLikeBookkeeping(userName) ? userName + kEscape : userName; }

QString storedPath(const QString &path, const QString &versionFolderName)
{
    QStringList parts = path.split(QLatin1Char('/'));
    // parts[0] is the text before the leading "/".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Only the first component below the root can be the version folder, and it gets the
        // escape even though its name does not look like bookkeeping; "/docs/x_.chk" splits into
        // "", "docs", "x_.chk" and joins back as "/docs/x_.chk_.usr".
        const bool versionFolder =
            i == 1 && !versionFolderName.isEmpty() && parts[i].compare(versionFolderName, Qt::CaseInsensitive) == 0;
        parts[i] = versionFolder ? parts[i] + kEscape : storedName(parts[i]);
    }
    return parts.join(QLatin1Char('/'));
}

}  // namespace StoredItemNames
