#pragma once

#include <QString>

// The names the engine stores a user's items under on the drive. Its own
// bookkeeping lies beside the items, told apart by name alone (markers end in
// "_.chk", thumbnails in "_THINT", "_THSML", "_THTIN" or "_THVID", its own
// files and folders begin with ".txruvo-", letter case ignored), so a user's
// name of one of those forms, or one that ends in the escape "_.usr" itself,
// is stored with "_.usr" added. Whatever reaches the drive by a path (a
// rename) goes by these stored names; the index keeps the user's own.
namespace StoredItemNames {

// Whether a name on the drive is the engine's bookkeeping (a marker, a thumbnail, one of
// its own files) rather than a user's item: ("a.txt_.chk") -> true; ("a.txt_.chk_.usr") -> false.
bool isBookkeeping(const QString &storedName);

// ("a.txt_.chk") -> "a.txt_.chk_.usr"; (".TXRUVO-x") -> ".TXRUVO-x_.usr"; ("a.txt") -> "a.txt"
QString storedName(const QString &userName);

// The stored form of a path below the computer folder, or below the data root
// in sync mode ("/docs/x_.chk" -> "/docs/x_.chk_.usr"); its first name is also
// escaped when it is that of the version folder (versionFolderName, "" when
// the drive keeps none).
QString storedPath(const QString &path, const QString &versionFolderName);

}  // namespace StoredItemNames
