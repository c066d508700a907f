/*
 * Exposes the local tree's nodes as a Qt item model with name, size and date columns, storing the
 * node pointer in each index. Rows are made lazily: each folder shows at most its wanted count of
 * children, which is kRowsPerFetch unless mRowsWanted holds another number. fetchMore either makes
 * the next part of rows or, for a folder never listed, asks the actions object to list it. As the
 * tree's structure observer, the model turns the tree's begin/end insert, remove and reset calls
 * into row signals clipped to the rows already made, keeping mRowsWanted in step. Check clicks and
 * drops are passed on to LocalTreeActions rather than changing nodes here.
 */
#include "client/backup/localtree/LocalTreeModel.h"

#include "client/backup/localtree/TreeViewController.h"
#include "client/common/tree/TreeViewNode.h"
#include "desktop/kit/ColumnTitles.h"

#include <QMimeData>
#include <QUrl>

namespace {

// Any state other than Checked or Mixed shows as unchecked.
Qt::CheckState checkStateFor(int state)
{
    switch (state) {
    case TreeViewNode::Checked:
        return Qt::Checked;
    case TreeViewNode::Mixed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

// Only URLs naming local files count; null mime data, or data holding only remote URLs, gives an
// empty list, which refuses the drop.
QStringList droppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

}  // namespace

LocalTreeModel::LocalTreeModel(TreeViewController &tree, LocalTreeActions &actions, QObject *parent)
    : QAbstractItemModel(parent)
    , mTree(tree)
    , mActions(actions)
{
    // From here on the tree reports its insertions, removals and resets to this model through the
    // begin/end methods below.
    mTree.setStructureObserver(this);
}

TreeViewNode *LocalTreeModel::nodeForIndex(const QModelIndex &index) const
{
    // Every index made here carries its node as the internal pointer.
    return index.isValid() ? static_cast<TreeViewNode *>(index.internalPointer()) : nullptr;
}

TreeViewNode *LocalTreeModel::containerFor(const QModelIndex &parent) const
{
    // An invalid parent stands for the tree's root item, which itself never gets an index.
    return parent.isValid() ? nodeForIndex(parent) : mTree.mRootItem();
}

QModelIndex LocalTreeModel::madeIndex(const TreeViewNode *node, int column) const
{
    // The root, and any node not shown under a folder, get no index; the row is taken from the
    // node without checking that it is made, so callers make sure of that first.
    if (!node || node == mTree.mRootItem() || !node->shownUnder())
        return {};
    return createIndex(node->row(), column, node);
}

int LocalTreeModel::rowsWanted(const TreeViewNode *folder) const
{
    const auto found = mRowsWanted.find(folder);
    // A folder with no entry wants the default part of kRowsPerFetch rows; finishChange erases
    // entries equal to that default.
    return found == mRowsWanted.end() ? kRowsPerFetch : found->second;
}

int LocalTreeModel::madeRows(const TreeViewNode *folder) const
{
    // For example, a folder wanting 50 rows shows 50 of its 120 children, or all 30 when it has
    // only 30.
    return std::min(int(folder->children().size()), rowsWanted(folder));
}

bool LocalTreeModel::isMade(const TreeViewNode *node) const
{
    // Walks up the shown chain: every step must sit within its folder's made rows, and reaching
    // the root means the whole chain is visible. A chain that breaks before the root, or a null
    // node, is not made, while the root itself counts as made.
    for (; node && node != mTree.mRootItem(); node = node->shownUnder()) {
        const TreeViewNode *folder = node->shownUnder();
        if (!folder || node->row() >= madeRows(folder))
            return false;
    }
    return node != nullptr;
}

void LocalTreeModel::makeRows(TreeViewNode *folder, int count)
{
    const int made = madeRows(folder);
    // The count is clipped to the children present; asking for no more than is already made
    // changes nothing.
    count = std::min(count, int(folder->children().size()));
    if (count <= made)
        return;
    // The views are told of rows made..count-1 before the wanted count changes, and rowCount
    // reflects the new count by the time endInsertRows runs, as Qt's insertion protocol requires.
    beginInsertRows(madeIndex(folder), made, count - 1);
    mRowsWanted[folder] = count;
    endInsertRows();
}

QModelIndex LocalTreeModel::indexForNode(TreeViewNode *node, int column)
{
    if (!node || node == mTree.mRootItem() || !mTree.mRootItem())
        return {};
    // Ancestors are gathered from the node upward; a node cut off from the root gets no index.
    std::vector<TreeViewNode *> fromTop;
    for (TreeViewNode *item = node; item != mTree.mRootItem(); item = item->shownUnder()) {
        if (!item)
            return {};
        fromTop.push_back(item);
    }
    // Going from the top down, each level's rows are made up to and including the next node's row,
    // so a parent has an index before rows are inserted under it. For example, a node at row 130
    // of a folder with 50 rows made first makes rows 50 to 130. Row insertions may be emitted
    // along the way, which is why this method is not const.
    for (auto item = fromTop.rbegin(); item != fromTop.rend(); ++item)
        makeRows((*item)->shownUnder(), (*item)->row() + 1);
    return madeIndex(node, column);
}

QModelIndex LocalTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const TreeViewNode *container = containerFor(parent);
    // Only column 0 has children, and rows beyond the made count do not exist for the view even
    // when the folder has more children.
    if (!container || column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0) ||
        row >= madeRows(container))
        return {};
    TreeViewNode *child = container->childAtIndex(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex LocalTreeModel::parent(const QModelIndex &child) const
{
    const TreeViewNode *node = nodeForIndex(child);
    // A top-level node's folder is the root, which maps to the invalid index.
    return node ? madeIndex(node->shownUnder()) : QModelIndex();
}

int LocalTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TreeViewNode *container = containerFor(parent);
    return container ? madeRows(container) : 0;
}

int LocalTreeModel::columnCount(const QModelIndex &) const { return ColumnCount; }

bool LocalTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    const TreeViewNode *container = containerFor(parent);
    // Files never show an expander; a folder that was expanded and has no children shows none
    // either.
    if (!container || container->isAFile())
        return false;
    // A folder that was never listed shows that it can be opened.
    return !container->children().empty() || !container->isExpanded();
}

bool LocalTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const TreeViewNode *container = containerFor(parent);
    if (!container || container->isAFile())
        return false;
    // More can be fetched while children exist beyond the made rows, or while the folder was never
    // expanded and the actions object allows listing.
    return madeRows(container) < int(container->children().size()) ||
           (!container->isExpanded() && mActions.canListNodes());
}

void LocalTreeModel::fetchMore(const QModelIndex &parent)
{
    TreeViewNode *folder = containerFor(parent);
    if (!canFetchMore(parent))
        return;
    // Children that are listed but not yet made are made one part further, without listing again.
    if (madeRows(folder) < int(folder->children().size())) {
        makeRows(folder, madeRows(folder) + kRowsPerFetch);
        return;
    }
    // Views ask while they handle a change of rows, so the "Loading..." row is
    // added once that change is over; the folder is not offered again meanwhile.
    folder->setIsExpanded(true);
    QMetaObject::invokeMethod(
        this,
        [this, path = folder->fullPath()] {
            // The node is looked up again by path because it may be gone or replaced by the time
            // the queued call runs; it is listed only if it is still empty or still awaiting its
            // listing.
            TreeViewNode *pending = mTree.nodeForPath(path);
            if (pending && (pending->children().empty() || mTree.isAwaitingListing(pending)))
                mActions.expandNode(pending);
        },
        Qt::QueuedConnection);
}

bool LocalTreeModel::isExcludedHere(const TreeViewNode *node)
{
    // Walks the real parents rather than the shown ones, so a row shows as excluded when it, or
    // any folder above it, is excluded.
    for (; node; node = node->parentNode()) {
        if (node->isExcluded())
            return true;
    }
    return false;
}

QVariant LocalTreeModel::data(const QModelIndex &index, int role) const
{
    const TreeViewNode *node = nodeForIndex(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == FileNameColumn)
            return node->relativePath();
        // Placeholder rows show only their name, with an empty size and date.
        if (node->isPlaceholder())
            return QString();
        return index.column() == SizeColumn ? node->getFileSize() : node->getModificationDate();
    case Qt::CheckStateRole:
        // Only the name column of a real row carries a check box.
        if (index.column() == FileNameColumn && !node->isPlaceholder())
            return checkStateFor(node->checkState());
        return {};
    case FullPathRole:
        return node->fullPath();
    case IsPlaceholderRole:
        return node->isPlaceholder();
    case IsExcludedRole:
        return !node->isPlaceholder() && isExcludedHere(node);
    case IsDirectoryRole:
        return !node->isAFile();
    case LinkRole:
        return int(node->link());
    case IsVolumeRole:
        // A row directly under the root is a drive.
        return node->parentNode() && node->parentNode() == mTree.mRootItem();
    default:
        return {};
    }
}

bool LocalTreeModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    TreeViewNode *node = nodeForIndex(index);
    // Placeholder rows, other columns and other roles cannot be edited.
    if (!node || node->isPlaceholder() || role != Qt::CheckStateRole || index.column() != FileNameColumn)
        return false;
    // A click toggles by the tree's rules, whatever state the view proposes.
    mActions.toggleCheckBoxState(node);
    return true;
}

Qt::ItemFlags LocalTreeModel::flags(const QModelIndex &index) const
{
    const TreeViewNode *node = nodeForIndex(index);
    if (!node)
        return Qt::ItemIsDropEnabled;
    if (node->isPlaceholder())
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (index.column() == FileNameColumn)
        flags |= Qt::ItemIsUserCheckable;
    // A view that lays out a folder's rows asks each whether it is open; a file is never.
    if (node->isAFile())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant LocalTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles{QStringLiteral("  My Local"), QStringLiteral("Size"),
                                    QStringLiteral("Date Modified")};
    return ColumnTitles::headerData(titles, section, orientation, role);
}

QHash<int, QByteArray> LocalTreeModel::roleNames() const
{
    // The custom roles get names so they can be read by name as well as by number.
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(FullPathRole, "fullPath");
    names.insert(IsPlaceholderRole, "isPlaceholder");
    names.insert(IsExcludedRole, "isExcluded");
    names.insert(IsDirectoryRole, "isDirectory");
    names.insert(LinkRole, "link");
    names.insert(IsVolumeRole, "isVolume");
    return names;
}

void LocalTreeModel::reloadData()
{
    const TreeViewNode *root = mTree.mRootItem();
    if (!root)
        return;
    // Depth first over made rows only: each folder with made rows gets one dataChanged covering
    // all its made rows and columns, and only those children are visited, since unmade rows have
    // no indices.
    std::vector<const TreeViewNode *> pending{root};
    while (!pending.empty()) {
        const TreeViewNode *container = pending.back();
        pending.pop_back();
        const int count = madeRows(container);
        if (count == 0)
            continue;
        const QModelIndex parent = madeIndex(container);
        emit dataChanged(index(0, 0, parent), index(count - 1, ColumnCount - 1, parent));
        for (int row = 0; row < count; ++row)
            pending.push_back(container->children()[size_t(row)]);
    }
}

QStringList LocalTreeModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

Qt::DropActions LocalTreeModel::supportedDropActions() const { return Qt::CopyAction | Qt::LinkAction; }

bool LocalTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    return !droppedPaths(data).isEmpty();
}

bool LocalTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &)
{
    const QStringList paths = droppedPaths(data);
    // Every local path is handed to addPathForBackup, whatever the drop position; the drop
    // succeeds when at least one path was local.
    for (const QString &path : paths)
        mActions.addPathForBackup(path);
    return !paths.isEmpty();
}

void LocalTreeModel::beginInsertChildren(TreeViewNode *parent, int first, int last)
{
    // mChange is cleared first, so a change under a folder that is not made leaves nothing to
    // finish, and the view is not told of it.
    mChange = {};
    if (!isMade(parent))
        return;
    const int made = madeRows(parent);
    const int count = last - first + 1;
    mChange.folder = parent;
    mChange.rowsWanted = rowsWanted(parent);
    // For example, with 50 rows made of 50 wanted, inserting 3 at row 10 raises the wanted count
    // to 53 and announces rows 10 to 12.
    if (first < made) {
        // Rows among the made ones are made too, so that none made before is pushed out.
        mChange.rowsWanted += count;
        mChange.last = last;
    } else if (first == made) {
        mChange.last = first + std::min(count, mChange.rowsWanted - made) - 1;
    }
    // Rows inserted past the made ones, or at an edge with no room left, leave last below first
    // and are not announced.
    mChange.told = mChange.last >= first;
    if (mChange.told)
        beginInsertRows(madeIndex(parent), first, mChange.last);
}

void LocalTreeModel::endInsertChildren()
{
    // The wanted count is stored before endInsertRows, so rowCount then includes the new rows.
    if (finishChange())
        endInsertRows();
}

void LocalTreeModel::beginRemoveChildren(TreeViewNode *parent, int first, int last)
{
    mChange = {};
    if (!isMade(parent))
        return;
    const int made = madeRows(parent);
    mChange.folder = parent;
    // Only removed rows that were made are announced. For example, with 50 made of 80, removing
    // rows 45 to 59 announces rows 45 to 49 and drops the wanted count to 45, so the rows that
    // slide up from beyond stay unmade.
    mChange.last = std::min(last, made - 1);
    mChange.told = mChange.last >= first;
    const int remaining = int(parent->children().size()) - (last - first + 1);
    // A folder emptied starts again with one part of rows.
    mChange.rowsWanted = remaining == 0 ? kRowsPerFetch : rowsWanted(parent) - std::max(0, mChange.last - first + 1);
    if (mChange.told)
        beginRemoveRows(madeIndex(parent), first, mChange.last);
}

void LocalTreeModel::endRemoveChildren()
{
    if (finishChange())
        endRemoveRows();
}

bool LocalTreeModel::finishChange()
{
    if (mChange.folder) {
        // An entry equal to the default is erased rather than stored, so an absent entry keeps
        // meaning the default.
        if (mChange.rowsWanted == kRowsPerFetch)
            mRowsWanted.erase(mChange.folder);
        else
            mRowsWanted[mChange.folder] = mChange.rowsWanted;
    }
    // The view gets the matching end call only if it got the begin call.
    const bool told = mChange.told;
    mChange = {};
    return told;
}

void LocalTreeModel::beginResetTree() { beginResetModel(); }

void LocalTreeModel::endResetTree()
{
    // The map is cleared before endResetModel, so every folder starts again with one part of rows
    // when the views ask afresh.
    mRowsWanted.clear();
    endResetModel();
}
