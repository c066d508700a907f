#pragma once

#include <QString>

// Removes items below a trusted folder (the anchor) without ever following a
// symbolic link: each folder between the anchor and the item is opened
// relative to the one above it and refused when it is a link, and a folder
// item is emptied through descriptors of its own entries, links removed as
// links. A link swapped in on the way makes the removal fail; it never leads
// it elsewhere.
namespace LinkFreeRemoval {

// The part of the path below the anchor ("a/b" for "/x/a/b" below "/x"), or ""
// when the path is not below it.
QString relativeBelow(const QString &anchor, const QString &path);

// Why the item at the path may not be removed in cleaning the anchor, or "" when
// it may: the anchor must be an absolute folder, and the path an absolute path
// strictly below it that climbs no ".." (an empty path, a relative one, "/" and
// one outside the anchor are all refused). Every removal below asks this first.
QString refusal(const QString &anchor, const QString &path);

// Why the item at the path cannot be reached from the anchor without passing a
// link (also when it is a link itself), or "" when it can or is not there.
QString linkOnTheWay(const QString &anchor, const QString &path);

// Removes the item at the path, a folder with everything below it, once refusal()
// has nothing against it. Returns why it was refused or could not be removed, or
// "" (also when nothing was there).
QString remove(const QString &anchor, const QString &path);

// Removes the folder at the path only when it is empty (then "" is returned,
// as when nothing was there); a folder that is not empty stays, without error.
QString removeIfEmpty(const QString &anchor, const QString &path);

// True when this process may remove the item itself: it may write the folder
// that holds it (and the sticky bit lets it), and, for a folder, every folder
// below it. An item that is not there needs nothing.
bool mayRemove(const QString &path);

}  // namespace LinkFreeRemoval
