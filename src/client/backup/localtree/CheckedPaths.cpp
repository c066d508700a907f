/*
 * Keeps each checked path in two places: a hash set for lookups and an ordered set for range
 * scans. Every change updates both, so they hold the same paths.
 */
#include "client/backup/localtree/CheckedPaths.h"

void CheckedPaths::clear()
{
    mSet.clear();
    mOrdered.clear();
}

void CheckedPaths::insert(const QString &path)
{
    mSet.insert(path);
    mOrdered.insert(path);
}

bool CheckedPaths::remove(const QString &path)
{
    if (!mSet.remove(path))
        return false;
    mOrdered.erase(path);
    return true;
}

bool CheckedPaths::hasAnyBelow(const QString &folder) const
{
    // The trailing '/' keeps folder "/a" from matching "/ab". lower_bound then lands on the first
    // path below it, such as "/a/x", and the matches continue from there in order.
    const QString prefix = folder + '/';
    const auto first = mOrdered.lower_bound(prefix);
    return first != mOrdered.end() && first->startsWith(prefix);
}

QStringList CheckedPaths::takeBelow(const QString &folder)
{
    const QString prefix = folder + '/';
    QStringList taken;
    auto it = mOrdered.lower_bound(prefix);
    while (it != mOrdered.end() && it->startsWith(prefix)) {
        taken.append(*it);
        mSet.remove(*it);
        it = mOrdered.erase(it);
    }
    return taken;
}
