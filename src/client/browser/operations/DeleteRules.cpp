/*
 * Turns the user's checked items into one delete run, then works out which tree paths and index
 * entries go when it ends and the end line the user reads. `covers` decides what belongs to the
 * run: a path counts when it lies at or below one of the selection's folders or is listed in its
 * contents. `treePathOfReported`, `outcome` and `deletedLine` all filter reported paths through
 * it. `deletedLine` reads `outcome`'s `removedFromTree`, so `outcome` is computed first.
 */
#include "client/browser/operations/DeleteRules.h"

#include "client/browser/tree/RemoteTreeRules.h"

#include <QLocale>

#include <algorithm>

namespace DeleteRules {

// Each folder of the selection's `fileSets` becomes its own one-entry map, keyed by the folder
// with its names as value.
QList<QVariantMap> DeleteRun::fileSet() const
{
    QList<QVariantMap> files;
    for (const auto &[folder, names] : selection.fileSets)
        files.append(QVariantMap{{folder, names}});
    return files;
}

bool DeleteRun::covers(const QString &treePath) const
{
    // An empty path is never covered, so `treePathOfReported` turns an empty stored form into "".
    if (treePath.isEmpty())
        return false;
    for (const QString &folder : selection.folders) {
        if (RemoteTreeRules::isAtOrBelow(treePath, folder))
            return true;
    }
    return selection.contents.contains(treePath);
}

DeleteRun runOf(const QList<RestoreRules::CheckedItem> &items) { return {RestoreRules::groupSelection(items)}; }

QString treePathOfReported(const QString &reported, const QString &computerFolder, const DeleteRun &run)
{
    // One leading slash is dropped. For "/Users/a.txt" with computer folder "/Office",
    // "Users/a.txt" is tried first, then "Office/Users/a.txt".
    const QString asIndexed = reported.startsWith(QLatin1Char('/')) ? reported.mid(1) : reported;
    if (run.covers(asIndexed))
        return asIndexed;
    const QString folder = computerFolder.startsWith(QLatin1Char('/')) ? computerFolder.mid(1) : computerFolder;
    const QString asStored = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + asIndexed;
    return run.covers(asStored) ? asStored : QString();
}

Outcome outcome(const DeleteRun &run, const QStringList &deleted, const QStringList &failed, bool runFailed)
{
    Outcome result;
    QStringList goneFolders;
    // A failed run keeps every folder. Otherwise folder F goes whole only if no failed path lies
    // at or below it, so failed [F/b] keeps F.
    if (!runFailed) {
        for (const QString &folder : run.selection.folders) {
            const bool failedInside = std::any_of(failed.begin(), failed.end(), [&folder](const QString &path) {
                return RemoteTreeRules::isAtOrBelow(path, folder);
            });
            if (!failedInside)
                goneFolders.append(folder);
        }
    }
    for (const QString &folder : std::as_const(goneFolders)) {
        result.removedFromTree.append(folder);
        // A gone folder reaches the index with a trailing slash, "/F/".
        result.indexDeletes.append(QLatin1Char('/') + folder + QLatin1Char('/'));
    }
    for (const QString &path : deleted) {
        const bool inGoneFolder = std::any_of(goneFolders.begin(), goneFolders.end(), [&path](const QString &folder) {
            return RemoteTreeRules::isAtOrBelow(path, folder);
        });
        // Deleted paths inside a gone folder, outside the run, or already listed are skipped, so
        // duplicates and "F/a" under a gone F add nothing.
        if (inGoneFolder || !run.covers(path) || result.removedFromTree.contains(path))
            continue;
        result.removedFromTree.append(path);
        result.indexDeletes.append(QLatin1Char('/') + path);
    }
    return result;
}

QString deletedLine(const DeleteRun &run, const Outcome &outcome, const QStringList &deleted)
{
    const QStringList &removed = outcome.removedFromTree;
    const auto counted = [](qsizetype count, const char *one, const char *many) {
        // The default locale groups digits, so 1000 can read "1,000".
        return QStringLiteral("%1 %2").arg(QLocale().toString(count), QLatin1String(count == 1 ? one : many));
    };
    const qsizetype folders = std::count_if(
        removed.begin(), removed.end(), [&run](const QString &path) { return run.selection.folders.contains(path); });
    if (folders == 0)
        return removed.isEmpty() ? QString() : counted(removed.size(), "item", "items") + QStringLiteral(" deleted");
    // Counts the reported paths at or below any removed item. For removed [F, G/x] and deleted
    // [F/a, F/b, G/x], this reads "1 folder, 3 items deleted". The max keeps the count from
    // falling below the number of removed entries.
    const qsizetype inRemoved = std::count_if(deleted.begin(), deleted.end(), [&removed](const QString &path) {
        return std::any_of(removed.begin(), removed.end(),
                           [&path](const QString &item) { return RemoteTreeRules::isAtOrBelow(path, item); });
    });
    return counted(folders, "folder", "folders") + QStringLiteral(", ") +
           counted(std::max(inRemoved, removed.size()), "item", "items") + QStringLiteral(" deleted");
}

}  // namespace DeleteRules
