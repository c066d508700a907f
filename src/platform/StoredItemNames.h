#pragma once

#include <QString>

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

// The item name a thumbnail's name belongs to ("a.jpg_THINT" -> "a.jpg"), or
// "" when the name is no item's thumbnail.
QString thumbnailOwner(const QString &thumbnailName);

}  // namespace StoredItemNames
