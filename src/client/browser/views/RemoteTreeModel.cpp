/*
 * Presents the RemoteTreeController's TreeViewNode tree as a Qt item model. Each index carries its
 * node as its internal pointer, and an invalid index stands for the controller's root. The model
 * is the controller's observer and turns its notices about children into Qt row signals. Folders
 * list lazily: canFetchMore and fetchMore ask the controller to expand a node, and an optional
 * guard can refuse. Checking a box toggles the node through the controller, and editing a name
 * passes the new text to the renamer callback.
 */
#include "client/browser/views/RemoteTreeModel.h"

#include "client/browser/search/SearchRowRules.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "client/browser/tree/RemoteTreeRules.h"
#include "client/common/tree/TreeViewNode.h"
#include "desktop/kit/ColumnTitles.h"

#include <QFileInfo>
#include <QFont>

RemoteTreeModel::RemoteTreeModel(RemoteTreeController &tree, std::function<const User &()> account, QObject *parent)
    : QAbstractItemModel(parent)
    , mTree(tree)
    , mAccount(std::move(account))
{
    // The observer is set here and cleared in the destructor, so the controller never keeps a
    // pointer to a model that is gone.
    mTree.setObserver(this);
}

RemoteTreeModel::~RemoteTreeModel() { mTree.setObserver(nullptr); }

void RemoteTreeModel::setRenamer(std::function<void(const TreeViewNode &, const QString &)> renamer)
{
    mRenamer = std::move(renamer);
}

void RemoteTreeModel::setExpansionGuard(std::function<bool(const TreeViewNode &)> mayExpand)
{
    mMayExpand = std::move(mayExpand);
}

TreeViewNode *RemoteTreeModel::nodeAt(const QModelIndex &index) const
{
    // Every invalid index resolves to the root, so parent-less calls address the top level.
    return index.isValid() ? static_cast<TreeViewNode *>(index.internalPointer()) : &mTree.rootItem();
}

QModelIndex RemoteTreeModel::indexOf(const TreeViewNode *node, int column) const
{
    // Null, the root and nodes not hanging under any shown node get no index.
    if (!node || node == &mTree.rootItem() || !node->shownUnder())
        return {};
    return createIndex(node->row(), column, const_cast<TreeViewNode *>(node));
}

QModelIndex RemoteTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    TreeViewNode *child = nodeAt(parent)->childAtIndex(row);
    // A row past the end gives a null child, so out-of-range rows and columns both give an invalid
    // index.
    return child && column >= 0 && column < ColumnCount ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex RemoteTreeModel::parent(const QModelIndex &child) const
{
    // Rows hang below a row's first column.
    return child.isValid() ? indexOf(nodeAt(child)->shownUnder(), 0) : QModelIndex();
}

int RemoteTreeModel::rowCount(const QModelIndex &parent) const
{
    // Following the Qt tree convention, only the first column has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeAt(parent)->children().size());
}

int RemoteTreeModel::columnCount(const QModelIndex &) const { return ColumnCount; }

bool RemoteTreeModel::hasChildren(const QModelIndex &parent) const
{
    const TreeViewNode *node = nodeAt(parent);
    // A folder not yet expanded claims children so the view draws an expander before anything is
    // listed. Once expanded, it has children only if its listing found some.
    return !node->isAFile() && !node->isPlaceholder() && (!node->isExpanded() || !node->children().empty());
}

bool RemoteTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const TreeViewNode *node = nodeAt(parent);
    // Only a real folder that is still empty, is not being listed and is allowed by the guard
    // fetches. The root, as an invalid index, never fetches here.
    return parent.isValid() && !node->isAFile() && !node->isPlaceholder() && node->children().empty() &&
           !mTree.isListing(*node) && (!mMayExpand || mMayExpand(*node));
}

void RemoteTreeModel::fetchMore(const QModelIndex &parent)
{
    // The guard is asked again because fetchMore can be called without canFetchMore.
    if (parent.isValid() && (!mMayExpand || mMayExpand(*nodeAt(parent))))
        mTree.expandNode(*nodeAt(parent));
}

QVariant RemoteTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TreeViewNode &node = *nodeAt(index);
    // A placeholder row shows only its text, in the name column, in an 11-point font.
    if (node.isPlaceholder()) {
        if (role == Qt::DisplayRole && index.column() == NameColumn)
            return node.relativePath();
        if (role == Qt::FontRole) {
            QFont font;
            font.setPointSize(11);
            return font;
        }
        return {};
    }
    switch (role) {
    case Qt::CheckStateRole:
        if (index.column() != CheckColumn)
            return {};
        // Any state that is neither Checked nor Unchecked shows as partially checked.
        return node.checkState() == TreeViewNode::Checked     ? Qt::Checked
               : node.checkState() == TreeViewNode::Unchecked ? Qt::Unchecked
                                                              : Qt::PartiallyChecked;
    case Qt::EditRole:
        // The stored name itself is what a rename edits.
        return index.column() == NameColumn ? QVariant(node.relativePath()) : QVariant();
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            // The name shown depends on the account as well as on the stored path.
            return RemoteTreeRules::shownName(node.relativePath(), mAccount());
        case SizeColumn:
            return node.getFileSize();
        case DateColumn: {
            // In the form the Search page shows; a form it does not know shows as stored.
            const QString shown = SearchRowRules::displayDate(node.getModificationDate());
            // A null string, not an empty one, means the date's form was not recognised.
            return shown.isNull() ? node.getModificationDate() : shown;
        }
        case VersionColumn:
            return node.getFileVersion();
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() != NameColumn)
            return {};
        // Files get the icon for their name, and every folder gets the generic folder icon.
        return node.isAFile() ? mIcons.icon(QFileInfo(node.relativePath())) : mIcons.icon(QFileIconProvider::Folder);
    case Qt::ToolTipRole:
        return index.column() == NameColumn ? QVariant(node.fullPath()) : QVariant();
    default:
        return {};
    }
}

bool RemoteTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Returning false tells the view that no data changed yet.
    if (index.isValid() && role == Qt::EditRole && index.column() == NameColumn && mRenamer &&
        !nodeAt(index)->isPlaceholder()) {
        // The row changes when the rename has happened, not before.
        mRenamer(*nodeAt(index), value.toString());
        return false;
    }
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != CheckColumn)
        return false;
    TreeViewNode &node = *nodeAt(index);
    if (node.isPlaceholder())
        return false;
    // Only Qt::Checked counts as on. A box turning from partly to fully checked has wantOn true
    // and a state that is not Checked, so it is toggled.
    const bool wantOn = value.toInt() == Qt::Checked;
    if (wantOn != (node.checkState() == TreeViewNode::Checked))
        mTree.toggleCheckboxStateforNode(node);
    // A click that matches the present state toggles nothing but still counts as handled.
    return true;
}

Qt::ItemFlags RemoteTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Placeholders are enabled but cannot be selected, checked or edited.
    if (nodeAt(index)->isPlaceholder())
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn)
        flags |= Qt::ItemIsUserCheckable;
    // Names are editable only once a renamer is set.
    if (index.column() == NameColumn && mRenamer)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant RemoteTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // There is one title per column, and the first is empty.
    static const QStringList titles{QString(), QStringLiteral("  My Device"), QStringLiteral("Size"),
                                    QStringLiteral("Date Modified"), QStringLiteral("Version")};
    return ColumnTitles::headerData(titles, section, orientation, role);
}

void RemoteTreeModel::childrenWillBeRemoved(const TreeViewNode &folder, int count)
{
    // The notice covers every child of the folder, rows 0 to count - 1.
    beginRemoveRows(indexOf(&folder, 0), 0, count - 1);
}

void RemoteTreeModel::childrenWillBeInserted(const TreeViewNode &folder, int count)
{
    beginInsertRows(indexOf(&folder, 0), 0, count - 1);
}

void RemoteTreeModel::childWillBeRemoved(const TreeViewNode &folder, int row)
{
    beginRemoveRows(indexOf(&folder, 0), row, row);
}

void RemoteTreeModel::nodeChanged(const TreeViewNode &node)
{
    // The changed range spans the node's row from the first column to the last.
    emit dataChanged(indexOf(&node, 0), indexOf(&node, ColumnCount - 1));
}

void RemoteTreeModel::checkStatesChanged()
{
    // Check boxes of every shown row may have changed: the view redraws them.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}
