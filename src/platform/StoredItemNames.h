#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The names the engine stores a user's items under on the drive. Its own
// bookkeeping lies beside the items, told apart by name alone (markers end in
// "_.chk", thumbnails in "_THINT", "_THSML", "_THTIN" or "_THVID", its own
// files and folders begin with ".txruvo-", letter case ignored), so a user's
// name of one of those forms, or one that ends in the escape "_.usr" itself,
// is stored with "_.usr" added, and gets its own name back when restored. So
// is a name right below the computer folder that is the version folder's.
// Whatever reaches the drive by a path (a rename) goes by these stored names;
// the index keeps the user's own. The engine and the client both use this module.
namespace StoredItemNames {

inline constexpr char kEscapeSuffix[] = "_.usr";
inline constexpr char kMarkerSuffix[] = "_.chk";
inline constexpr char kEnginePrefix[] = ".txruvo-";  // every file and folder of the engine's own
inline constexpr char kVersionSlotMark[] = ".qlvn";  // "<name>.qlvn001": a stored version, in its slot

// Whether a name on the drive is the engine's bookkeeping (a marker, a thumbnail, one of
// its own files) rather than a user's item: ("a.txt_.chk") -> true; ("a.txt_.chk_.usr") -> false.
bool isBookkeeping(const QString &storedName);

// Whether a user's name must be escaped to be stored (anywhere but as the version folder's name).
bool needsEscape(const QString &userName);

// ("a.txt_.chk") -> "a.txt_.chk_.usr"; (".TXRUVO-x") -> ".TXRUVO-x_.usr"; ("a.txt") -> "a.txt". A name
// right below the computer folder is given the version folder's name (versionFolderName, "" elsewhere
// or when the drive keeps none), and one that is that name (whatever its case) is escaped too.
QString storedName(const QString &userName, const QString &versionFolderName = QString());

// The user's own name of a stored item: ("a.txt_.chk_.usr") -> "a.txt_.chk".
QString userName(const QString &storedName);

// The stored form of a path below the computer folder, or below the data root
// in sync mode ("/docs/x_.chk" -> "/docs/x_.chk_.usr"); its first name is also
// escaped when it is that of the version folder (versionFolderName, "" when
// the drive keeps none).
QString storedPath(const QString &path, const QString &versionFolderName);

// The version folder of a computer folder in backup mode: "<user folder's name>.ver".
QString versionFolderName(const QString &userFolderName);

// The name of a bookkeeping file kept for the item named storedName: the name
// followed by the suffix ("_.chk", ".qlvn001"). A name too long for that (a file
// system allows 255 bytes) keeps as much of its start as fits, then "~" and 16
// hex digits of a hash of the whole name.
QByteArray nativeBookkeepingName(QByteArrayView storedName, QByteArrayView suffix);  // of names as the drive has them
QString bookkeepingName(const QString &storedName, const QString &suffix);
// The marker kept beside a stored item: ("a.txt") -> "a.txt_.chk".
QString markerName(const QString &storedName);

// The suffix of a version's slot: (1) -> ".qlvn001".
QString versionSlotSuffix(int slot);
// A stored version's file in the version folder: its slot, and the name before the suffix (the
// bookkeeping base of an item's name, or of its marker's for a marker version).
struct VersionSlot
{
    QString baseName;
    int slot = 0;
};
// ("a.txt.qlvn002") -> {"a.txt", 2}; ("a.txt_.chk.qlvn001") -> {"a.txt_.chk", 1}; none for a name
// with no slot, a slot that is not a number above zero, or no name before it.
std::optional<VersionSlot> versionSlotOf(const QString &fileName);
// The part of an item's version files' names before the slot suffix: its bookkeeping base.
QString versionBaseName(const QString &storedName);
// The names of an item's version in a slot, and of that version's marker, in the version folder's
// mirror of the item's folder: ("a.txt", 2) -> "a.txt.qlvn002", "a.txt_.chk.qlvn002".
QString versionName(const QString &storedName, int slot);
QString markerVersionName(const QString &storedName, int slot);

// The item name a thumbnail's name belongs to ("a.jpg_THINT" -> "a.jpg"), or
// "" when the name is no item's thumbnail.
QString thumbnailOwner(const QString &thumbnailName);

}  // namespace StoredItemNames
