/*
 * Tells the engine's bookkeeping names from item names, and escapes user names that look like
 * bookkeeping. A name ending in the escape suffix always counts as an item, so escaping also
 * applies to user names that already end in it. That is what lets unescaped undo exactly one
 * escape: "a_.usr" is stored as "a_.usr_.usr" and comes back as "a_.usr".
 */
#include "txruvo/drive/StoredNames.h"

#include "txruvo/drive/DriveLayout.h"

namespace {

const QLatin1String kMarkerSuffix(DriveLayout::kMarkerSuffix);
const QLatin1String kEnginePrefix(DriveLayout::kTemporaryPrefix);

bool hasEscape(const QString &name)
{
    return name.endsWith(QLatin1String(StoredNames::kEscapeSuffix), Qt::CaseInsensitive);
}

bool hasBookkeepingForm(const QString &name)
{
    // The engine prefix is matched at the start of the name and the marker suffix at the end, both
    // ignoring letter case.
    if (name.endsWith(kMarkerSuffix, Qt::CaseInsensitive) || name.startsWith(kEnginePrefix, Qt::CaseInsensitive))
        return true;
    for (const QString &suffix : StoredNames::thumbnailSuffixes()) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

const QStringList &StoredNames::thumbnailSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("_THINT"), QStringLiteral("_THSML"), QStringLiteral("_THTIN"),
                                         QStringLiteral("_THVID")};
    return suffixes;
}

QString StoredNames::thumbnailOwner(const QString &thumbnailName)
{
    for (const QString &suffix : thumbnailSuffixes()) {
        // The first matching suffix is removed, case ignored: "a.jpg_thint" gives "a.jpg".
        if (thumbnailName.endsWith(suffix, Qt::CaseInsensitive))
            return thumbnailName.chopped(suffix.size());
    }
    return {};
}

bool StoredNames::isBookkeeping(const QString &storedName)
{
    // An escaped user name may start with ".txruvo-"; the escape marks it as an item.
    return !hasEscape(storedName) && hasBookkeepingForm(storedName);
}

bool StoredNames::needsEscape(const QString &userName) { return hasEscape(userName) || hasBookkeepingForm(userName); }

QString StoredNames::escaped(const QString &userName)
{
    return needsEscape(userName) ? userName + QLatin1String(kEscapeSuffix) : userName;
}

QString StoredNames::unescaped(const QString &storedName)
{
    // sizeof counts the terminating null, so one is taken off: "x_.usr" gives "x". Because the
    // match ignores case, "x_.USR" is chopped as well.
    return hasEscape(storedName) ? storedName.chopped(int(sizeof(kEscapeSuffix)) - 1) : storedName;
}
