/*
 * Turns index search results into table rows and makes the search page's decisions about them:
 * which found items show, the result line, the shown date, the grouping by folder, the versions
 * entry and the selections that restore, delete or share take. Each function works only on its
 * arguments. Selections always pass root-relative paths through RestoreRules::groupInOrder.
 */
#include "client/browser/search/SearchRowRules.h"

#include "common/utility/QLUtility.h"

#include <algorithm>
#include <vector>

namespace {

const QString kAttributeListSuffix = QStringLiteral(".txxlist");

// The index path without its leading "/": the form the restore and delete sets take.
QString rootRelative(const QString &indexPath)
{
    // "/a/b.txt" becomes "a/b.txt"; a path without the leading "/" passes unchanged.
    return indexPath.startsWith(QLatin1Char('/')) ? indexPath.mid(1) : indexPath;
}

// A row that is not a file counts as a folder.
RestoreRules::CheckedItem checkedItem(const FileSystemNode &row) { return {rootRelative(row.path), !row.isAFile}; }

}  // namespace

namespace SearchRowRules {

bool isShownResult(const QString &fileName, bool showHidden)
{
    if (fileName.endsWith(QLatin1Char('/')) || fileName.endsWith(kAttributeListSuffix))
        return false;
    // lastIndexOf gives -1 when there is no "/", so the name starts at 0; for "dir/.x" it starts
    // at 4 and reads ".", so the item is hidden.
    const qsizetype nameStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    return showHidden || fileName.mid(nameStart, 1) != QLatin1String(".");
}

FileSystemNode rowFromResult(const IndexEntry &result)
{
    FileSystemNode row(result.fileName, QLUtility::formatedFileSizeForOutlineView(double(result.fileSize)),
                       result.fileModificationDate, true, QString::number(result.versionInfo));
    row.setEncFileName(result.encFilename);
    row.setFolderID(result.folderID);
    row.setMpcName(result.mpcName);
    return row;
}

QList<FileSystemNode> rowsFromResults(const IndexEntries &results, bool showHidden)
{
    QList<FileSystemNode> rows;
    // Reserves room for every result, although hidden ones are skipped.
    rows.reserve(results.size());
    for (const IndexEntry &result : results) {
        if (isShownResult(result.fileName, showHidden))
            rows.append(rowFromResult(result));
    }
    return rows;
}

QString countLine(qsizetype rows)
{
    if (rows == 0)
        return QStringLiteral("Items not found");
    // 1 gives "1 item found", 5 gives "5 items found".
    return QStringLiteral("%1 %2 found").arg(rows).arg(rows < 2 ? QStringLiteral("item") : QStringLiteral("items"));
}

QString displayDate(const QString &storedDate)
{
    const QString stored = QLUtility::remoteDateFormatStr(storedDate);
    // A null string from the listing-form conversion means no match, so the re-index form is tried
    // next.
    return stored.isNull() ? QLUtility::remoteDateFormatStrAfterReindex(storedDate) : stored;
}

void sortByParentFolder(QList<FileSystemNode> &rows)
{
    // The order is found on the rows' folders looked at in place, then the rows are
    // moved along its cycles where they are: no second list of a large result is made.
    std::vector<qsizetype> order(size_t(rows.size()));
    std::vector<QStringView> folders;
    folders.reserve(order.size());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QString &path = rows.at(row).path;
        // The folder is the path up to its last "/": "/a/b.txt" gives "/a", "/b.txt" gives "".
        // These views point into the rows' own strings, so the sort must end before any row moves.
        folders.push_back(QStringView(path).left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/')))));
        order[size_t(row)] = row;
    }
    // stable_sort keeps the rows of one folder in their old order.
    std::stable_sort(order.begin(), order.end(),
                     [&folders](qsizetype left, qsizetype right) { return folders[left] < folders[right]; });
    std::vector<bool> placed(order.size(), false);
    // order[at] names the old row that belongs at position at. For order [2,0,1]: row 0 is held
    // aside, row 2 moves to 0, row 1 moves to 2, and the held row lands at 1.
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        FileSystemNode first = std::move(rows[start]);
        size_t at = start;
        for (;;) {
            placed[at] = true;
            const size_t from = size_t(order[at]);
            if (from == start) {
                rows[at] = std::move(first);
                break;
            }
            rows[at] = std::move(rows[from]);
            at = from;
        }
    }
}

bool versionsEnabled(bool storageServerAccount, const QString &versionCount)
{
    // toInt gives 0 for text that is not a number, so "" or "1" disables the entry and "2" enables
    // it.
    return storageServerAccount && versionCount.toInt() > 1;
}

RestoreRules::Selection checkedSelection(const QList<FileSystemNode> &rows)
{
    QList<RestoreRules::CheckedItem> items;
    for (const FileSystemNode &row : rows) {
        if (row.checkState == FileSystemNode::CheckState::On)
            items.append(checkedItem(row));
    }
    // Unchecked and mixed rows are left out.
    return RestoreRules::groupInOrder(items);
}

RestoreRules::Selection rowSelection(const FileSystemNode &row)
{
    return RestoreRules::groupInOrder({checkedItem(row)});
}

}  // namespace SearchRowRules
