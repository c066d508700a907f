/*
 * Gives the destination tree its right-click menu. The QMenu and one QAction per
 * RemoteMenuRules::Action are built once, and the clicked row is kept as a persistent index in the
 * name column. Each time the menu shows, every entry is enabled by asking RemoteOperations about
 * that row's node. A triggered entry goes to run(), which hands it to RemoteOperations::trigger. A
 * Refresh may be wrapped by the page's callback, and a Rename that succeeds opens the row for
 * editing.
 */
#include "client/browser/views/RemoteContextMenu.h"

#include "client/browser/operations/RemoteOperations.h"
#include "client/browser/views/RemoteTreeModel.h"
#include "client/common/tree/TreeViewNode.h"

#include <QMenu>
#include <QTreeView>

using RemoteMenuRules::Action;

// The tree is the Qt parent of both this object and the menu, so both are deleted along with the
// tree.
RemoteContextMenu::RemoteContextMenu(QTreeView &tree, RemoteTreeModel &model, RemoteOperations &operations)
    : QObject(&tree)
    , mTree(tree)
    , mModel(model)
    , mOperations(operations)
    , mMenu(new QMenu(&tree))
{
    // The trash has no operation in this program: its entry is not offered.
    const std::pair<Action, QString> entries[] = {
        {Action::Refresh, tr("Refresh")},
        {Action::FolderSize, tr("Folder Size")},
        {Action::Versions, tr("Versions")},
        {Action::Rename, tr("Rename")},
        {Action::Delete, tr("Delete")},
        {Action::Share, tr("Share Link")},
        {Action::SearchInFolder, tr("Search in Folder")},
        {Action::ReIndex, tr("Re-index")},
    };
    for (const auto &[action, title] : entries) {
        // The array order is the menu order. A separator goes before "Search in Folder" and before
        // "Re-index", so each of these two starts a new group.
        if (action == Action::ReIndex || action == Action::SearchInFolder)
            mMenu->addSeparator();
        QAction *entry = mMenu->addAction(title);
        mActions[action] = entry;
        // The init-capture copies the binding, since a structured binding cannot be captured by
        // name before C++20.
        connect(entry, &QAction::triggered, this, [this, action = action] { run(action); });
    }
    connect(mMenu, &QMenu::aboutToShow, this, &RemoteContextMenu::validateMenuItems);
    // Without the custom policy the tree would not emit customContextMenuRequested.
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&tree, &QWidget::customContextMenuRequested, this, &RemoteContextMenu::popUpAt);
}

RemoteContextMenu::~RemoteContextMenu() = default;

TreeViewNode *RemoteContextMenu::clickedNode() const
{
    return mClickedRow.isValid() ? mModel.nodeAt(mClickedRow) : nullptr;
}

void RemoteContextMenu::prepareFor(const QModelIndex &row)
{
    // An invalid row stays invalid, so clickedNode() gives null and the entries are enabled as for
    // a click off the rows.
    mClickedRow = row.isValid() ? row.siblingAtColumn(RemoteTreeModel::NameColumn) : QModelIndex();
    validateMenuItems();
}

void RemoteContextMenu::popUpAt(const QPoint &position)
{
    // A click below the last row gives an invalid index, and siblingAtColumn keeps it invalid. The
    // point is mapped from viewport to screen coordinates for popup().
    mClickedRow = mTree.indexAt(position).siblingAtColumn(RemoteTreeModel::NameColumn);
    mMenu->popup(mTree.viewport()->mapToGlobal(position));
}

void RemoteContextMenu::validateMenuItems()
{
    const TreeViewNode *clicked = clickedNode();
    for (const auto &[action, entry] : mActions)
        entry->setEnabled(mOperations.isEnabled(action, clicked));
}

void RemoteContextMenu::run(Action action)
{
    // The row is copied before trigger() runs. Being persistent, it follows moves and becomes
    // invalid if the row goes away.
    const QPersistentModelIndex row = mClickedRow;
    if (action == Action::Refresh && mAroundRefresh) {
        TreeViewNode *clicked = clickedNode();
        // The node is taken now, before the page's callback runs the refresh inside its own steps.
        mAroundRefresh([this, clicked] { mOperations.trigger(Action::Refresh, clicked); });
        return;
    }
    // The editor opens only when the rename was triggered and the row still exists.
    if (mOperations.trigger(action, clickedNode()) && action == Action::Rename && row.isValid()) {
        mTree.setCurrentIndex(row);
        mTree.edit(row);
    }
}
