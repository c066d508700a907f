/*
 * Keeps the tree of drive folders shown in the outline, listing one folder at a time through
 * RemoteFolderListing, which answers through folderListed or folderListingFailed. Starting a
 * listing drops the folder's old subtree and shows a placeholder child, kept in mDummyNodes under
 * the folder's path. The answer then finds the folder again by path and replaces its children with
 * nodes owned by the map table. Every change of children goes through replaceChildren, so the
 * observer hears before and after each removal and insertion. A toggled check box sets every node
 * below it, then settles each folder above it.
 */
#include "client/browser/tree/RemoteTreeController.h"

#include "client/browser/tree/RemoteTreeObserver.h"
#include "client/browser/tree/RemoteTreeRules.h"

RemoteTreeController::RemoteTreeController(RemoteFolderListing &listing, Hooks hooks)
    : mListing(listing)
    , mHooks(std::move(hooks))
{
    mListing.setReceiver(this);
    setRootNodeWithPath();
}

RemoteTreeController::~RemoteTreeController()
{
    // Pending listings are cancelled and the receiver is cleared before the nodes are destroyed
    // with the members.
    mListing.cancelAll();
    mListing.setReceiver(nullptr);
}

void RemoteTreeController::setRootNodeWithPath()
{
    // The constructor also counts here, so resets() is 1 after construction.
    ++mResets;
    mMapTable.clear();
    mDummyNodes.clear();
    mRootItem =
        std::make_unique<TreeViewNode>(QString(), nullptr, TreeViewNode::Mixed, true, QString(), QString(), QString());
}

TreeViewNode *RemoteTreeController::nodeForPath(const QString &path) const
{
    // The root is not in the map table; the empty path names it.
    if (path.isEmpty())
        return mRootItem.get();
    const auto found = mMapTable.find(path);
    return found == mMapTable.end() ? nullptr : found->second.get();
}

bool RemoteTreeController::isListing(const TreeViewNode &folder) const
{
    // A folder is being listed exactly while a placeholder is kept under its path.
    return mDummyNodes.count(folder.fullPath()) > 0;
}

void RemoteTreeController::refresh()
{
    mListing.cancelAll();
    if (mObserver)
        mObserver->treeWillReset();
    setRootNodeWithPath();
    if (mObserver)
        mObserver->treeDidReset();
    startListing(*mRootItem);
}

void RemoteTreeController::clearWithMessage(const QString &message)
{
    mListing.cancelAll();
    // The observer's will/did reset calls bracket the replacement of the root, as in refresh, but
    // nothing is listed afterwards.
    if (mObserver)
        mObserver->treeWillReset();
    setRootNodeWithPath();
    if (mObserver) {
        mObserver->treeDidReset();
        mObserver->showStatusMessage(message);
    }
}

void RemoteTreeController::expandNode(TreeViewNode &folder)
{
    // Only a folder that is not being listed and has no children is listed; a folder whose listing
    // came back empty has no children, so opening it again lists it again.
    if (folder.isAFile() || folder.isPlaceholder() || isListing(folder) || !folder.children().empty())
        return;
    startListing(folder);
}

void RemoteTreeController::refreshFolder(TreeViewNode &folder)
{
    // Unlike expandNode, a folder that already has children is listed again.
    if (folder.isAFile() || folder.isPlaceholder() || isListing(folder))
        return;
    startListing(folder);
}

void RemoteTreeController::startListing(TreeViewNode &folder)
{
    // Without the hook, or once the index has caught up, the deleted paths are forgotten; while it
    // catches up, listings keep skipping them.
    if (!mHooks.indexCatchingUp || !mHooks.indexCatchingUp())
        mDeletedUntilIndexed.clear();
    auto placeholder = std::make_unique<TreeViewNode>(kLoadingText, nullptr, TreeViewNode::Mixed, false, QString(),
                                                      QString(), QString());
    placeholder->setIsPlaceholder(true);
    // The raw pointer is taken before the placeholder moves into mDummyNodes.
    TreeViewNode *shown = placeholder.get();
    forgetNodesBelow(folder);
    replaceChildren(folder, {shown});
    // The placeholder is stored only after forgetNodesBelow, which erases the folder's own
    // placeholder entry; stored earlier, it would be destroyed while still shown.
    mDummyNodes[folder.fullPath()] = std::move(placeholder);
    folder.setIsExpanded(true);
    mListing.list(folder.fullPath());
}

void RemoteTreeController::replaceChildren(TreeViewNode &folder, std::vector<TreeViewNode *> children)
{
    // Removal and insertion are reported separately; an empty new list only removes.
    const int old = int(folder.children().size());
    if (old > 0) {
        if (mObserver)
            mObserver->childrenWillBeRemoved(folder, old);
        folder.setChildren({});
        if (mObserver)
            mObserver->childrenRemoved();
    }
    if (children.empty())
        return;
    if (mObserver)
        mObserver->childrenWillBeInserted(folder, int(children.size()));
    folder.setChildren(std::move(children));
    if (mObserver)
        mObserver->childrenInserted();
}

void RemoteTreeController::forgetNodesBelow(TreeViewNode &folder)
{
    // For the root, the prefix is empty and every path counts as below it; "docs" gives "docs/",
    // so "docs2/x" is not matched.
    const QString prefix = folder.fullPath().isEmpty() ? QString() : folder.fullPath() + QLatin1Char('/');
    const auto below = [&prefix](const QString &path) { return prefix.isEmpty() || path.startsWith(prefix); };
    // The folder's own rows go first, so that no shown row points at a destroyed node.
    replaceChildren(folder, {});
    for (auto it = mMapTable.begin(); it != mMapTable.end();)
        it = below(it->first) ? mMapTable.erase(it) : std::next(it);
    for (auto it = mDummyNodes.begin(); it != mDummyNodes.end();)
        it = it->first == folder.fullPath() || below(it->first) ? mDummyNodes.erase(it) : std::next(it);
}

void RemoteTreeController::folderListed(const QString &folderPath, const QList<RemoteEntry> &entries)
{
    TreeViewNode *folder = nodeForPath(folderPath);
    if (!folder)
        return;  // emptied by a refresh since
    const bool showHidden = mHooks.showHiddenFiles && mHooks.showHiddenFiles();
    // This drops the placeholder and any older children before the new nodes are made.
    forgetNodesBelow(*folder);
    std::vector<TreeViewNode *> children;
    for (const RemoteTreeRules::ListedNode &listed :
         RemoteTreeRules::nodesFromListing(entries, folderPath, folder->checkState(), showHidden)) {
        // An item deleted by the user is skipped while the index may still hold its rows.
        if (mDeletedUntilIndexed.contains(listed.fullPath))
            continue;
        auto node = std::make_unique<TreeViewNode>(listed.fullPath, folder, listed.checkState, listed.isFolder,
                                                   listed.sizeText, listed.versionText, listed.modificationDate);
        children.push_back(node.get());
        mMapTable[listed.fullPath] = std::move(node);
    }
    // This is read before the children are moved into replaceChildren.
    const bool made = !children.empty();
    replaceChildren(*folder, std::move(children));
    folder->setIsExpanded(true);
    if (made && mHooks.rowsListed)
        mHooks.rowsListed();
    // This runs after every successful listing, whether it made rows or not.
    if (mHooks.listingFinished)
        mHooks.listingFinished();
}

void RemoteTreeController::folderListingFailed(const QString &folderPath)
{
    TreeViewNode *folder = nodeForPath(folderPath);
    if (!folder)
        return;
    // Only this folder is emptied; opening it again lists it again.
    forgetNodesBelow(*folder);
    // The folder is collapsed, so expandNode lists it again on the next opening.
    folder->setIsExpanded(false);
    if (mObserver)
        mObserver->showStatusMessage(kListingFailedText);
}

void RemoteTreeController::toggleCheckboxStateforNode(TreeViewNode &node)
{
    if (node.isPlaceholder() || &node == mRootItem.get())
        return;
    // Mixed becomes Checked, like Unchecked.
    const int state = node.checkState() == TreeViewNode::Checked ? TreeViewNode::Unchecked : TreeViewNode::Checked;
    setStateBelow(node, state);
    settleStateAbove(node);
    if (mObserver)
        mObserver->checkStatesChanged();
}

void RemoteTreeController::setStateBelow(TreeViewNode &node, int state)
{
    // Placeholders keep their state and are never descended into.
    if (node.isPlaceholder())
        return;
    node.setCheckBoxState(state);
    for (TreeViewNode *child : node.children())
        setStateBelow(*child, state);
}

void RemoteTreeController::settleStateAbove(TreeViewNode &node)
{
    // The root is never settled. A folder with children Checked and Unchecked becomes Mixed;
    // placeholders are skipped, so a folder holding only a placeholder comes out Checked.
    for (TreeViewNode *folder = node.parentNode(); folder && folder != mRootItem.get(); folder = folder->parentNode()) {
        bool allOn = true;
        bool allOff = true;
        for (const TreeViewNode *child : folder->children()) {
            if (child->isPlaceholder())
                continue;
            allOn = allOn && child->checkState() == TreeViewNode::Checked;
            allOff = allOff && child->checkState() == TreeViewNode::Unchecked;
        }
        folder->setCheckBoxState(allOn    ? TreeViewNode::Checked
                                 : allOff ? TreeViewNode::Unchecked
                                          : TreeViewNode::Mixed);
    }
}

std::vector<TreeViewNode *> RemoteTreeController::getAllSelectedNode() const
{
    std::vector<TreeViewNode *> selected;
    // The children are pushed in reverse so they pop in tree order. A Checked node is taken whole
    // without its children, a Mixed one is opened, and an Unchecked one is skipped.
    std::vector<TreeViewNode *> pending(mRootItem->children().rbegin(), mRootItem->children().rend());
    while (!pending.empty()) {
        TreeViewNode *node = pending.back();
        pending.pop_back();
        if (node->isPlaceholder())
            continue;
        if (node->checkState() == TreeViewNode::Checked)
            selected.push_back(node);
        else if (node->checkState() == TreeViewNode::Mixed)
            pending.insert(pending.end(), node->children().rbegin(), node->children().rend());
    }
    return selected;
}

template <typename Map>
void RemoteTreeController::rekeyBelow(Map &map, const QString &oldPath, const QString &newPath)
{
    // A std::map key cannot change in place. The entries are extracted as node handles, which keep
    // their owned nodes, and are reinserted only after the scan, so no renamed key is met again
    // while iterating.
    std::vector<typename Map::node_type> moved;
    for (auto it = map.begin(); it != map.end();) {
        if (RemoteTreeRules::isAtOrBelow(it->first, oldPath))
            moved.push_back(map.extract(it++));
        else
            ++it;
    }
    for (auto &entry : moved) {
        entry.key() = RemoteTreeRules::rekeyedPath(entry.key(), oldPath, newPath);
        map.insert(std::move(entry));
    }
}

void RemoteTreeController::renameNode(const QString &oldPath, const QString &newPath)
{
    TreeViewNode *node = nodeForPath(oldPath);
    // The root, a missing node, an unchanged path or a taken new path leave everything as it is.
    if (!node || node == mRootItem.get() || oldPath == newPath || nodeForPath(newPath))
        return;
    rekeyBelow(mMapTable, oldPath, newPath);
    rekeyBelow(mDummyNodes, oldPath, newPath);
    // The node takes the last section of the new path: "a/b/c" gives "c".
    node->renameTreeNodeWithName(newPath.section(QLatin1Char('/'), -1));
    if (mObserver)
        mObserver->nodeChanged(*node);
}

void RemoteTreeController::deletedFromDrive(const QString &path)
{
    // This is recorded before the removal, so later listings skip the path.
    mDeletedUntilIndexed.insert(path);
    deleteNodeFromTreeWithPath(path);
}

void RemoteTreeController::deleteNodeFromTreeWithPath(const QString &path)
{
    TreeViewNode *node = nodeForPath(path);
    if (!node || node == mRootItem.get())
        return;
    // The folder is found before the subtree below the node is dropped.
    TreeViewNode *folder = node->shownUnder();
    forgetNodesBelow(*node);
    if (folder) {
        if (mObserver)
            mObserver->childWillBeRemoved(*folder, node->row());
        folder->removeChild(node);
        if (mObserver)
            mObserver->childrenRemoved();
    }
    // The map table owns the node, so it is erased only after the folder has let go of it.
    mMapTable.erase(path);
    // The folder's box follows what is left in it.
    for (TreeViewNode *child : folder ? folder->children() : std::vector<TreeViewNode *>{}) {
        if (!child->isPlaceholder()) {
            settleStateAbove(*child);
            break;
        }
    }
    if (mObserver)
        mObserver->checkStatesChanged();
}
