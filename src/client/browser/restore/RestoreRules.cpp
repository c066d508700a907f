/*
 * Turns checked tree items into the selection a restore hands to its session, and works out where
 * restored items land. Item paths are relative to the data root. Files are batched by their parent
 * folder, folders are listed apart, and every item is recorded in contents. restoredLocation
 * strips the computer folder from an index path and joins the rest to the destination.
 * landingFolder uses it to find the deepest folder shared by items restored to their original
 * places.
 */
#include "client/browser/restore/RestoreRules.h"

#include <algorithm>

namespace {

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path with no slash lies at the data root and has an empty parent, which indexPathsOfFiles
    // turns into "/name".
    return slash < 0 ? QString() : path.left(slash);
}

// With no slash, lastIndexOf gives -1, so mid(0) returns the whole path.
QString ownName(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

}  // namespace

namespace RestoreRules {

QStringList Selection::indexPathsOfFiles() const
{
    QStringList paths;
    for (const auto &[folder, names] : fileSets) {
        for (const QString &name : names)
            paths.append(folder.isEmpty() ? QLatin1Char('/') + name
                                          : QLatin1Char('/') + folder + QLatin1Char('/') + name);
    }
    return paths;
}

Selection groupSelection(QList<CheckedItem> items)
{
    // stable_sort keeps the given order among items of one parent, so A/x stays ahead of A/y after
    // sorting.
    std::stable_sort(items.begin(), items.end(), [](const CheckedItem &left, const CheckedItem &right) {
        return parentPath(left.path) < parentPath(right.path);
    });
    return groupInOrder(items);
}

Selection groupInOrder(const QList<CheckedItem> &items)
{
    Selection selection;
    QString currentParent;
    QStringList batch;
    // open tells "no batch yet" apart from a batch whose parent is the empty root folder, which
    // currentParent alone could not.
    bool open = false;
    const auto closeBatch = [&] {
        if (open)
            selection.fileSets.append({currentParent, batch});
        batch.clear();
    };
    for (const CheckedItem &item : items) {
        selection.contents.append(item.path);
        if (item.isFolder) {
            selection.folders.append(item.path);
            // A folder neither closes nor interrupts the current file batch; only a file with a
            // different parent does.
            continue;
        }
        const QString parent = parentPath(item.path);
        if (!open || parent != currentParent) {
            closeBatch();
            currentParent = parent;
            open = true;
        }
        batch.append(ownName(item.path));
    }
    // The last batch is appended here, since no later item closes it.
    closeBatch();
    return selection;
}

bool asksBeforeRestore(const QString &destination, const QString &defaultDestination)
{
    // The original places ("/") are asked for too: files there are replaced.
    return destination == defaultDestination || destination == QLatin1String("/");
}

QString restoredLocation(const QString &destination, const QString &itemPath, const QString &computerFolder)
{
    QString original = itemPath;
    // computerFolder has a leading "/" ("/Office") and item paths do not, so it is dropped. The
    // match is on whole components: "Office" or "Office/..." but not "Offices/...".
    const QString folder = computerFolder.mid(1);
    if (!folder.isEmpty() && (original == folder || original.startsWith(folder + QLatin1Char('/'))))
        original = original.mid(folder.size() + 1);
    // An item that is the computer folder itself lands in the destination.
    if (original.isEmpty())
        return destination;
    // Checking for a trailing slash makes "/" plus "Users/ann" give "/Users/ann", not
    // "//Users/ann".
    return destination.endsWith(QLatin1Char('/')) ? destination + original : destination + QLatin1Char('/') + original;
}

QString landingFolder(const QString &destination, const QStringList &itemPaths, const QString &computerFolder)
{
    // A named destination is where everything lands; only "/" with items needs the common-prefix
    // walk.
    if (destination != QLatin1String("/") || itemPaths.isEmpty())
        return destination;
    QStringList common;
    for (qsizetype i = 0; i < itemPaths.size(); ++i) {
        // The folders that hold the item, from the top.
        QStringList holders =
            restoredLocation(destination, itemPaths.at(i), computerFolder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The last component is the item itself, so dropping it leaves the folders that hold it.
        if (!holders.isEmpty())
            holders.removeLast();
        if (i == 0) {
            common = holders;
            continue;
        }
        qsizetype shared = 0;
        while (shared < common.size() && shared < holders.size() && common.at(shared) == holders.at(shared))
            ++shared;
        // Trace: Users/ann/a.txt and Users/ann/docs give holders [Users, ann] twice, shared stays
        // 2, and the result is "/Users/ann". Items with no first folder in common shrink common to
        // [] and the result is "/".
        common = common.mid(0, shared);
    }
    return QLatin1Char('/') + common.join(QLatin1Char('/'));
}

}  // namespace RestoreRules
