/*
 * Maps a user's item names to the names stored on the drive and back, and derives the names of the
 * bookkeeping kept beside items: markers, thumbnails and version slots. A name is escaped by
 * appending the escape suffix when it already ends in that suffix, looks like bookkeeping, or
 * matches the version folder's name; userName strips one suffix. Bookkeeping names are built as
 * bytes in the file-system encoding, so that the 255-byte limit holds, with a hash in place of the
 * tail of an overlong name.
 */
#include "platform/StoredItemNames.h"

#include "platform/ThumbnailSuffixes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

namespace {

const QLatin1String kEscape(StoredItemNames::kEscapeSuffix);
const QLatin1String kSlotMark(StoredItemNames::kVersionSlotMark);
constexpr qsizetype kNameMax = 255;  // bytes of one name, on every file system the drive may have

// Case is ignored, so "x_.USR" counts as escaped.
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

// A name that already ends in the escape is escaped again, so "a_.usr" is stored as "a_.usr_.usr",
// and userName, which strips one suffix, gives "a_.usr" back.
bool needsEscape(const QString &userName) { return hasEscape(userName) || hasBookkeepingForm(userName); }

QString storedName(const QString &userName, const QString &versionFolderName)
{
    // Only a name given for the version folder is compared, with case ignored; an empty
    // versionFolderName never matches.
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
    // Only index 1, the first name below the root, is compared with the version folder's name;
    // deeper names are escaped only for their own form.
    QStringList parts = path.split(QLatin1Char('/'));
    // parts[0] is the text before the leading "/".
    for (qsizetype i = 1; i < parts.size(); ++i)
        parts[i] = storedName(parts[i], i == 1 ? versionFolderName : QString());
    return parts.join(QLatin1Char('/'));
}

QString versionFolderName(const QString &userFolderName) { return userFolderName + QStringLiteral(".ver"); }

QByteArray nativeBookkeepingName(QByteArrayView storedName, QByteArrayView suffix)
{
    // Both lengths are bytes of the encoded names, the same unit as the limit.
    if (storedName.size() + suffix.size() <= kNameMax)
        return storedName.toByteArray() + suffix.toByteArray();
    // Eight bytes of the hash give 16 hex digits.
    const QByteArray hash = QCryptographicHash::hash(storedName, QCryptographicHash::Sha256).left(8).toHex();
    // The room left for the start of the name: with the 5-byte "_.chk", 255 − 5 − 1 − 16 = 233
    // bytes are kept, or fewer if byte 233 falls inside a character.
    qsizetype keep = kNameMax - suffix.size() - 1 - hash.size();
    // Never cut inside a UTF-8 character.
    while (keep > 0 && (uchar(storedName.at(keep)) & 0xC0) == 0x80)
        --keep;
    return storedName.first(keep).toByteArray() + '~' + hash + suffix.toByteArray();
}

QString bookkeepingName(const QString &storedName, const QString &suffix)
{
    return QFile::decodeName(nativeBookkeepingName(QFile::encodeName(storedName), QFile::encodeName(suffix)));
}

QString markerName(const QString &storedName) { return bookkeepingName(storedName, QLatin1String(kMarkerSuffix)); }

// The slot is padded to at least three digits: 2 gives ".qlvn002" and 1234 gives ".qlvn1234".
QString versionSlotSuffix(int slot) { return kSlotMark + QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')); }

std::optional<VersionSlot> versionSlotOf(const QString &fileName)
{
    // The last mark is used, so an earlier ".qlvn" stays in the base name; a mark at position 0
    // leaves no base name and is refused.
    const qsizetype mark = fileName.lastIndexOf(kSlotMark);
    if (mark <= 0)
        return std::nullopt;
    const QStringView digits = QStringView(fileName).sliced(mark + kSlotMark.size());
    bool isNumber = false;
    // The whole rest must parse, so "a.qlvn2x" fails; an empty rest fails here, before front() is
    // reached.
    const int slot = digits.toInt(&isNumber);
    // Digits only: no sign, no blanks.
    if (!isNumber || slot < 1 || !digits.front().isDigit())
        return std::nullopt;
    return VersionSlot{fileName.left(mark), slot};
}

QString versionBaseName(const QString &storedName)
{
    const QString firstSlot = versionSlotSuffix(1);
    // The slot-1 bookkeeping name is built and its suffix chopped off, so the base is shortened
    // and hashed just as in versionName for any three-digit slot.
    return bookkeepingName(storedName, firstSlot).chopped(firstSlot.size());
}

QString versionName(const QString &storedName, int slot)
{
    return bookkeepingName(storedName, versionSlotSuffix(slot));
}

QString markerVersionName(const QString &storedName, int slot)
{
    return bookkeepingName(storedName, QLatin1String(kMarkerSuffix) + versionSlotSuffix(slot));
}

QString thumbnailOwner(const QString &thumbnailName)
{
    // Case is ignored, so "a.jpg_thint" also gives "a.jpg".
    for (const QString &suffix : ThumbnailSuffixes::all()) {
        if (thumbnailName.endsWith(suffix, Qt::CaseInsensitive))
            return thumbnailName.chopped(suffix.size());
    }
    return {};
}

}  // namespace StoredItemNames
