/*
 * Maintains the backup selection tree. TreeViewNode objects live in a map keyed by full path, and
 * "Loading..." placeholder rows live in a separate list. Each node has the rows it shows, which
 * can include nodes whose parent is elsewhere (a home default folder shown at the top of the
 * root). Every change of shown rows goes through a few methods that send begin/end pairs to the
 * observer, but only for a folder that reaches the root through shownUnder. Check states spread up
 * through ancestors by toggle rules and down by settling, while selected paths with no node wait
 * in mBackupPaths and the selection of a deleted part waits in mHistoryPaths until it comes back.
 */
#include "client/backup/localtree/TreeViewController.h"

#include "client/backup/localtree/TreeViewControllerDelegate.h"
#include "common/volumes/LocalVolumeLayout.h"

#include <algorithm>

// Names looked up directly under the home folder: stateChildren counts them for home when they are
// shown elsewhere, and homeDefaultsAllUnchecked keeps home from going unchecked while any of them
// is still checked or mixed.
const QStringList TreeViewController::kHomeDefaultFolders = {
    QStringLiteral("Desktop"),   QStringLiteral("Library"),  QStringLiteral("Music"),
    QStringLiteral("Documents"), QStringLiteral("Pictures"),
};

namespace {

QString withoutTrailingSeparator(QString path)
{
    // The size check keeps a lone "/" as it is, so "/a/b//" becomes "/a/b" and "/" stays "/".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QString parentPathOf(const QString &path)
{
    const int slash = path.lastIndexOf('/');
    // "/a/b" gives "/a", but "/a" (slash at 0) and "a" (no slash) give an empty string, which ends
    // the ancestor searches in addNodeWithPath and deselectPath.
    return slash <= 0 ? QString() : path.left(slash);
}

// The added separator keeps "/ab" from counting as below "/a"; a path equal to the folder is not
// below it.
bool isBelow(const QString &path, const QString &folder) { return path.startsWith(folder + '/'); }

}  // namespace

TreeViewController::TreeViewController(const LocalVolumeLayout &layout)
    : mLayout(layout)
{}

TreeViewController::~TreeViewController() = default;

void TreeViewController::setDelegate(TreeViewControllerDelegate *delegate)
{
    mDelegate = delegate;
    // Only a local tree has a home; otherwise the path is empty, so homeNode returns null and
    // isHomeNode is false for every node.
    mHomePath = delegate && delegate->isLocalTree() ? delegate->homeFolderPath() : QString();
}

// --- Nodes and rows ---

TreeViewNode *TreeViewController::createNode(const QString &path, TreeViewNode *parent, int state, bool isDir,
                                             const QString &fileSize, const QString &fileVersion, const QString &date)
{
    auto node = std::make_unique<TreeViewNode>(path, parent, state, isDir, fileSize, fileVersion, date);
    TreeViewNode *created = node.get();
    // Assigning to an existing key destroys the node already stored under that path, so callers
    // look the path up first.
    mMapTable[created->fullPath()] = std::move(node);
    return created;
}

TreeViewNode *TreeViewController::nodeForPath(const QString &path) const
{
    const auto found = mMapTable.find(path);
    return found == mMapTable.end() ? nullptr : found->second.get();
}

TreeViewNode *TreeViewController::homeNode() const { return mHomePath.isEmpty() ? nullptr : nodeForPath(mHomePath); }

bool TreeViewController::isHomeNode(const TreeViewNode *node) const
{
    return node && !mHomePath.isEmpty() && node->fullPath() == mHomePath;
}

void TreeViewController::setRootNodeWithPath(const QString &path)
{
    // The whole tree is freed between beginResetTree and endResetTree, so the model never holds an
    // index into a node that is gone.
    if (mObserver)
        mObserver->beginResetTree();
    mMapTable.clear();
    mPlaceholders.clear();
    mRoot = createNode(path, nullptr, TreeViewNode::Mixed, true, QStringLiteral("root"), {}, QStringLiteral("root"));
    ++mGeneration;
    ++mDiscards;
    if (mObserver)
        mObserver->endResetTree();
}

void TreeViewController::clearAllNodes()
{
    if (mObserver)
        mObserver->beginResetTree();
    mMapTable.clear();
    mPlaceholders.clear();
    mRoot = nullptr;
    ++mGeneration;
    ++mDiscards;
    if (mObserver)
        mObserver->endResetTree();
}

bool TreeViewController::isShown(const TreeViewNode *node) const
{
    // Follows the chain of rows each node is shown under; only a chain that ends at the root
    // counts, and the root itself is shown.
    while (node && node != mRoot)
        node = node->shownUnder();
    return node && node == mRoot;
}

void TreeViewController::replaceChildren(TreeViewNode *parent, std::vector<TreeViewNode *> children)
{
    // A folder that is not shown changes silently, because the view holds no rows for it.
    TreeStructureObserver *observer = isShown(parent) ? mObserver : nullptr;
    const int oldCount = int(parent->children().size());
    // Old rows go out in one notification and new ones come in another, so the change is never
    // reported as a move.
    if (oldCount > 0) {
        if (observer)
            observer->beginRemoveChildren(parent, 0, oldCount - 1);
        parent->setChildren({});
        if (observer)
            observer->endRemoveChildren();
    }
    // Placeholders are freed only after they have left the folder's rows, so the observer never
    // sees a row whose node is gone.
    std::erase_if(mPlaceholders, [parent](const auto &placeholder) { return placeholder->parentNode() == parent; });
    if (!children.empty()) {
        if (observer)
            observer->beginInsertChildren(parent, 0, int(children.size()) - 1);
        parent->setChildren(std::move(children));
        if (observer)
            observer->endInsertChildren();
    }
}

void TreeViewController::appendChildren(TreeViewNode *parent, const std::vector<TreeViewNode *> &children)
{
    if (children.empty())
        return;
    TreeStructureObserver *observer = isShown(parent) ? mObserver : nullptr;
    // New rows follow the existing ones: with 3 shown and 2 appended, the observer is told rows 3
    // to 4.
    const int first = int(parent->children().size());
    if (observer)
        observer->beginInsertChildren(parent, first, first + int(children.size()) - 1);
    parent->appendChildren(children);
    if (observer)
        observer->endInsertChildren();
}

void TreeViewController::insertChild(TreeViewNode *parent, int position, TreeViewNode *child)
{
    TreeStructureObserver *observer = isShown(parent) ? mObserver : nullptr;
    // An out-of-range position becomes the nearest end; for example, -1 inserts first and 99 in a
    // folder of 4 inserts at row 4.
    position = std::clamp(position, 0, int(parent->children().size()));
    if (observer)
        observer->beginInsertChildren(parent, position, position);
    parent->insertChild(position, child);
    if (observer)
        observer->endInsertChildren();
}

void TreeViewController::removeChild(TreeViewNode *parent, TreeViewNode *child)
{
    const int row = parent->indexOfChild(child);
    // A child that is not shown under this parent leaves everything untouched and sends no
    // notification.
    if (row < 0)
        return;
    TreeStructureObserver *observer = isShown(parent) ? mObserver : nullptr;
    if (observer)
        observer->beginRemoveChildren(parent, row, row);
    parent->removeChild(child);
    if (observer)
        observer->endRemoveChildren();
}

void TreeViewController::addPlaceholder(TreeViewNode *folder, const QString &message)
{
    // A folder holds at most one placeholder. Because it is kept outside mMapTable, nodeForPath
    // and pathsBelow never find it.
    if (isAwaitingListing(folder))
        return;
    auto placeholder = std::make_unique<TreeViewNode>(folder->fullPath() + '/' + message, folder, TreeViewNode::Mixed,
                                                      false, QString(), QString(), QString());
    placeholder->setIsPlaceholder(true);
    TreeViewNode *row = placeholder.get();
    mPlaceholders.push_back(std::move(placeholder));
    // The folder counts as expanded from the moment it starts loading, so toggles push states into
    // it.
    folder->setIsExpanded(true);
    insertChild(folder, int(folder->children().size()), row);
}

bool TreeViewController::isAwaitingListing(const TreeViewNode *folder) const
{
    // A folder with a placeholder row has not delivered its listing yet; addNodeWithPath relies on
    // this to avoid adding rows to a folder that is still loading.
    return std::any_of(folder->children().begin(), folder->children().end(),
                       [](const TreeViewNode *child) { return child->isPlaceholder(); });
}

void TreeViewController::removePlaceholder(TreeViewNode *folder)
{
    // Row by row: the folder's other rows stay as they are, however many there are.
    std::vector<TreeViewNode *> placeholders;
    std::copy_if(folder->children().begin(), folder->children().end(), std::back_inserter(placeholders),
                 [](const TreeViewNode *child) { return child->isPlaceholder(); });
    for (TreeViewNode *placeholder : placeholders)
        removeChild(folder, placeholder);
    // Ownership is dropped only after the rows are gone, matching the order in replaceChildren.
    std::erase_if(mPlaceholders, [folder](const auto &placeholder) { return placeholder->parentNode() == folder; });
}

QStringList TreeViewController::pathsBelow(const QString &path) const
{
    // Scans every key in the map, so the cost grows with the whole tree. The path itself is not
    // included, only keys that start with it plus '/'.
    QStringList paths;
    const QString prefix = path + '/';
    for (const auto &[key, node] : mMapTable) {
        if (key.startsWith(prefix))
            paths.append(key);
    }
    return paths;
}

void TreeViewController::discardNodes(const QStringList &paths)
{
    // Paths with no node are skipped; a set is used so that the containment checks below are
    // cheap.
    QSet<TreeViewNode *> discarded;
    for (const QString &path : paths) {
        if (TreeViewNode *node = nodeForPath(path))
            discarded.insert(node);
    }
    // A node shown under a row that stays (a default folder at the top) leaves that row first.
    for (TreeViewNode *node : std::as_const(discarded)) {
        TreeViewNode *shownUnder = node->shownUnder();
        // A node shown under a row that is also being discarded is not unlinked on its own, since
        // that row goes away with it.
        if (shownUnder && !discarded.contains(shownUnder))
            removeChild(shownUnder, node);
    }
    std::erase_if(mPlaceholders,
                  [&](const auto &placeholder) { return discarded.contains(placeholder->parentNode()); });
    // Erasing from the map frees the nodes, so this comes last, after their rows and placeholders
    // are gone.
    for (const QString &path : paths)
        mMapTable.erase(path);
    ++mDiscards;
}

void TreeViewController::showAtTopOfRoot(TreeViewNode *node, int position)
{
    // Does nothing without a root or when the node is already a top row. The node's parentNode
    // stays unchanged; only the row it is shown under moves.
    if (!mRoot || node->shownUnder() == mRoot)
        return;
    if (node->shownUnder())
        removeChild(node->shownUnder(), node);
    insertChild(mRoot, position, node);
}

// --- State rules ---

std::vector<TreeViewNode *> TreeViewController::stateChildren(const TreeViewNode *node) const
{
    // The children that carry check state are the node's own shown children without placeholders;
    // rows shown under it that belong to another parent do not count.
    std::vector<TreeViewNode *> children;
    for (TreeViewNode *child : node->children()) {
        if (child->parentNode() == node && !child->isPlaceholder())
            children.push_back(child);
    }
    // Home's default folders that are shown at the top of the root still count as home's children
    // here, so home's state reflects them.
    if (isHomeNode(node)) {
        for (const QString &name : kHomeDefaultFolders) {
            TreeViewNode *folder = nodeForPath(node->fullPath() + '/' + name);
            if (folder && folder->parentNode() == node && folder->shownUnder() != node)
                children.push_back(folder);
        }
    }
    return children;
}

bool TreeViewController::hasChildIn(const TreeViewNode *node, std::initializer_list<int> states) const
{
    const auto children = stateChildren(node);
    // True when at least one state child has any of the given states; with no state children it is
    // false.
    return std::any_of(children.begin(), children.end(), [&](const TreeViewNode *child) {
        return std::find(states.begin(), states.end(), child->checkState()) != states.end();
    });
}

bool TreeViewController::allChildrenChecked(const TreeViewNode *node) const
{
    // A folder that shows nothing of its own under it is never checked through its
    // children: the home folder whose only shown items are the default folders at the
    // top would otherwise stand for the whole home, hidden items and all.
    const auto &shown = node->children();
    // Tests the shown rows rather than stateChildren, so for home the default folders shown
    // elsewhere cannot make it checked on their own.
    if (std::none_of(shown.begin(), shown.end(), [node](const TreeViewNode *child) {
            return child->parentNode() == node && !child->isPlaceholder();
        }))
        return false;
    const auto children = stateChildren(node);
    return std::all_of(children.begin(), children.end(),
                       [](const TreeViewNode *child) { return child->checkState() == TreeViewNode::Checked; });
}

bool TreeViewController::homeDefaultsAllUnchecked() const
{
    const TreeViewNode *home = homeNode();
    // With no home, or with a default folder that has no node, that folder counts as unchecked, so
    // the result is true when nothing can be found.
    return std::all_of(kHomeDefaultFolders.begin(), kHomeDefaultFolders.end(), [&](const QString &name) {
        const TreeViewNode *folder = home ? nodeForPath(home->fullPath() + '/' + name) : nullptr;
        return !folder || folder->checkState() == TreeViewNode::Unchecked;
    });
}

void TreeViewController::updateChildNode(TreeViewNode *node)
{
    const int state = node->checkState();
    // A mixed node leaves its children as they are; only a full Checked or Unchecked is pushed
    // down.
    if (state == TreeViewNode::Mixed)
        return;
    for (TreeViewNode *child : stateChildren(node)) {
        child->setCheckBoxState(state);
        // Recursion stops at folders that are not expanded; their unlisted items take the folder's
        // state when listedNode creates them.
        if (child->isExpanded())
            updateChildNode(child);
    }
}

void TreeViewController::markMixedUpward(TreeViewNode *node)
{
    // Sets the node itself and every ancestor up to the root to Mixed, without testing siblings.
    for (; node; node = node->parentNode())
        node->setCheckBoxState(TreeViewNode::Mixed);
}

// Chooses a case from the node's state s and its parent's state p, where a missing parent counts
// as Unchecked, then sets the node and walks up the ancestors. Any pair not matched here, such as
// a checked node under an unchecked parent, leaves every state unchanged.
void TreeViewController::applyToggleRules(TreeViewNode *node)
{
    TreeViewNode *parent = node->parentNode();
    const int s = node->checkState();
    const int p = parent ? parent->checkState() : TreeViewNode::Unchecked;
    const auto pushDown = [&] {
        if (node->isExpanded())
            updateChildNode(node);
    };

    // Checked under Checked: the node is unchecked. Ancestors with nothing checked or mixed and
    // nothing selected below them become unchecked; from the first one that still holds something,
    // it and everything above it become mixed.
    if (s == TreeViewNode::Checked && p == TreeViewNode::Checked) {
        node->setCheckBoxState(TreeViewNode::Unchecked);
        pushDown();
        // An ancestor that still holds a checked or mixed child stays mixed, and so
        // does everything above it.
        bool clean = true;
        for (TreeViewNode *a = parent; a; a = a->parentNode()) {
            if (clean && !hasChildIn(a, {TreeViewNode::Checked, TreeViewNode::Mixed}) &&
                !hasBackupPathBelow(a->fullPath())) {
                a->setCheckBoxState(TreeViewNode::Unchecked);
                continue;
            }
            clean = false;
            a->setCheckBoxState(TreeViewNode::Mixed);
        }
    } else if (s == TreeViewNode::Unchecked && p == TreeViewNode::Unchecked) {
        node->setCheckBoxState(TreeViewNode::Checked);
        pushDown();
        bool clean = true;
        for (TreeViewNode *a = parent; a; a = a->parentNode()) {
            if (clean && allChildrenChecked(a)) {
                a->setCheckBoxState(TreeViewNode::Checked);
                continue;
            }
            clean = false;
            a->setCheckBoxState(TreeViewNode::Mixed);
        }
    } else if ((s == TreeViewNode::Mixed && p == TreeViewNode::Mixed) || s == TreeViewNode::Unchecked) {
        node->setCheckBoxState(TreeViewNode::Checked);
        pushDown();
        for (TreeViewNode *a = parent; a && allChildrenChecked(a); a = a->parentNode())
            a->setCheckBoxState(TreeViewNode::Checked);
    } else if (s == TreeViewNode::Checked && p == TreeViewNode::Mixed) {
        node->setCheckBoxState(TreeViewNode::Unchecked);
        pushDown();
        for (TreeViewNode *a = parent; a; a = a->parentNode()) {
            if (hasChildIn(a, {TreeViewNode::Checked, TreeViewNode::Mixed}) || hasBackupPathBelow(a->fullPath()))
                break;
            // Home stays as it is while a default folder shown elsewhere is still selected.
            if (isHomeNode(a) && !homeDefaultsAllUnchecked())
                break;
            a->setCheckBoxState(TreeViewNode::Unchecked);
        }
    } else if (!parent) {
        // A node with no parent that is Checked becomes unchecked, and one that is Mixed becomes
        // checked.
        node->setCheckBoxState(s == TreeViewNode::Checked ? TreeViewNode::Unchecked : TreeViewNode::Checked);
    }
}

void TreeViewController::toggleCheckboxStateforNode(TreeViewNode *node)
{
    // Placeholder rows carry no selection, so clicking them does nothing.
    if (!node || node->isPlaceholder())
        return;
    applyToggleRules(node);
    if (mRoot)
        mRoot->setCheckBoxState(TreeViewNode::Mixed);
    // Paths selected below the node are dropped now that the node's own state covers them; reload
    // then settles its descendants to match.
    removeBackupPathsBelow(node->fullPath());
    reload();
    if (mDelegate)
        mDelegate->saveDataToDisk();
}

void TreeViewController::settleStates()
{
    if (!mRoot)
        return;
    // An explicit stack instead of recursion, so a deep tree cannot exhaust the call stack.
    std::vector<TreeViewNode *> pending{mRoot};
    while (!pending.empty()) {
        TreeViewNode *node = pending.back();
        pending.pop_back();
        for (TreeViewNode *child : stateChildren(node)) {
            // The root's own state is never pushed down, and a mixed node leaves its children as
            // they are. Unlike updateChildNode, this reaches folders that are not expanded.
            if (node != mRoot && node->checkState() != TreeViewNode::Mixed)
                child->setCheckBoxState(node->checkState());
            // A file has nothing below it to settle (most of a large tree is files).
            if (!child->isAFile())
                pending.push_back(child);
        }
    }
}

void TreeViewController::reload()
{
    // States settle before the delegate redraws, so the view shows the settled values.
    settleStates();
    if (mDelegate)
        mDelegate->reloadData();
}

void TreeViewController::removeBackupPathsBelow(const QString &path) { mBackupPaths.takeBelow(path); }

bool TreeViewController::hasBackupPathBelow(const QString &path) const { return mBackupPaths.hasAnyBelow(path); }

// --- Selecting and deselecting paths ---

int TreeViewController::stateFromHistory(const QString &path, int givenState)
{
    // A remembered path that comes back exactly is checked and forgotten.
    if (mHistoryPaths.remove(path))
        return TreeViewNode::Checked;
    bool movedAny = false;
    // Remembered paths below the returning path move into mBackupPaths and make it mixed. For
    // example, history {"/V/a/b"} with path "/V/a" moves "/V/a/b" and returns Mixed.
    for (auto it = mHistoryPaths.begin(); it != mHistoryPaths.end();) {
        if (isBelow(*it, path)) {
            mBackupPaths.insert(*it);
            it = mHistoryPaths.erase(it);
            movedAny = true;
        } else {
            ++it;
        }
    }
    return movedAny ? int(TreeViewNode::Mixed) : givenState;
}

void TreeViewController::addNodeWithPath(const QString &givenPath, int checkBoxState, bool isDir,
                                         const QString &fileSize, const QString &fileVersion,
                                         const QString &modificationDate)
{
    if (!mRoot)
        return;
    const QString path = withoutTrailingSeparator(givenPath);
    // When the node exists, only a request to check it does anything, and it goes through the
    // normal toggle rules.
    if (TreeViewNode *node = nodeForPath(path)) {
        // Only a selection changes an existing node; a drive that shows up unchecked leaves it as it is.
        if (checkBoxState == TreeViewNode::Checked && node->checkState() != TreeViewNode::Checked)
            toggleCheckboxStateforNode(node);
        return;
    }

    if (TreeViewNode *parent = nodeForPath(parentPathOf(path))) {
        const int state = stateFromHistory(path, checkBoxState);
        // The node is created only in a folder that has been listed; otherwise the next listing
        // creates it through listedNode, which reads mBackupPaths.
        if (parent->isExpanded() && !isAwaitingListing(parent)) {
            int nodeState = state;
            // A checked parent makes its new child checked whatever was asked. A checked child
            // under an unchecked parent turns the parent and its ancestors mixed.
            if (parent->checkState() == TreeViewNode::Checked) {
                nodeState = TreeViewNode::Checked;
            } else if (parent->checkState() == TreeViewNode::Unchecked && state == TreeViewNode::Checked) {
                markMixedUpward(parent);
            }
            TreeViewNode *node = createNode(path, parent, nodeState, isDir, fileSize, fileVersion, modificationDate);
            insertChild(parent, int(parent->children().size()), node);
        } else {
            if (parent->checkState() == TreeViewNode::Unchecked && state == TreeViewNode::Checked)
                markMixedUpward(parent);
            // In a folder not listed yet, a checked path waits in mBackupPaths, and a checked or
            // mixed path marks the unchecked parent chain as mixed.
            if (state == TreeViewNode::Checked)
                mBackupPaths.insert(path);
            else if (state == TreeViewNode::Mixed && parent->checkState() == TreeViewNode::Unchecked)
                markMixedUpward(parent);
        }
        // reload already redraws, so saving passes false to avoid a second reload.
        reload();
        saveWithReload(false);
        return;
    }

    QString ancestorPath = parentPathOf(path);
    TreeViewNode *ancestor = nullptr;
    // Climbs to the nearest ancestor that has a node; for a path outside the root this ends with
    // an empty path and a null ancestor.
    while (!ancestorPath.isEmpty() && !(ancestor = nodeForPath(ancestorPath)))
        ancestorPath = parentPathOf(ancestorPath);
    if (ancestor == mRoot) {
        // The drive the path lies on is not in the tree yet: it comes in mixed.
        const QString volumePath = mRoot->fullPath() + '/' + path.mid(mRoot->fullPath().size() + 1).section('/', 0, 0);
        // The returned state is not used here; the call is made so that remembered paths below the
        // drive move into mBackupPaths.
        stateFromHistory(volumePath, checkBoxState);
        if (mRoot->checkState() == TreeViewNode::Unchecked && checkBoxState == TreeViewNode::Checked)
            markMixedUpward(mRoot);
        TreeViewNode *volume = createNode(volumePath, mRoot, TreeViewNode::Mixed, true, QStringLiteral("-"), {}, {});
        insertChild(mRoot, int(mRoot->children().size()), volume);
        // The drive's own mixed state and root handling are done, so the unchecked-ancestor step
        // below is skipped for it.
        ancestor = nullptr;
    }
    // An unchecked ancestor becomes mixed whatever state was asked for; a checked path is kept in
    // mBackupPaths until its node is listed.
    if (ancestor && ancestor->checkState() == TreeViewNode::Unchecked)
        markMixedUpward(ancestor);
    if (checkBoxState == TreeViewNode::Checked)
        mBackupPaths.insert(path);
    reload();
    saveWithReload(false);
}

void TreeViewController::deselectPath(const QString &givenPath)
{
    const QString path = withoutTrailingSeparator(givenPath);
    if (TreeViewNode *node = nodeForPath(path)) {
        // A node that is already unchecked needs nothing.
        if (node->checkState() == TreeViewNode::Unchecked)
            return;
        // A mixed node is deselected as a whole.
        if (node->checkState() == TreeViewNode::Mixed)
            node->setCheckBoxState(TreeViewNode::Checked);
        applyToggleRules(node);
        if (mRoot)
            mRoot->setCheckBoxState(TreeViewNode::Mixed);
        // Neither reload nor saving happens here; removeNodeWithPath and removeNodesWithPathArray
        // do that once after deselecting.
        removeBackupPathsBelow(node->fullPath());
        return;
    }
    // A path with no node can only be in mBackupPaths, so removing it there is the whole
    // deselection of the path itself.
    mBackupPaths.remove(path);
    QString ancestorPath = parentPathOf(path);
    TreeViewNode *ancestor = nullptr;
    while (!ancestorPath.isEmpty() && !(ancestor = nodeForPath(ancestorPath)))
        ancestorPath = parentPathOf(ancestorPath);
    // Only a mixed ancestor can be holding the deselected path, so anything else ends here.
    if (!ancestor || ancestor->checkState() != TreeViewNode::Mixed)
        return;
    // Clear mixed ancestors that nothing checked lies under any more.
    for (; ancestor && ancestor != mRoot; ancestor = ancestor->parentNode()) {
        if (hasBackupPathBelow(ancestor->fullPath()) ||
            hasChildIn(ancestor, {TreeViewNode::Checked, TreeViewNode::Mixed}))
            break;
        ancestor->setCheckBoxState(TreeViewNode::Unchecked);
    }
}

void TreeViewController::removeNodeWithPath(const QString &path)
{
    deselectPath(path);
    saveWithReload(true);
}

void TreeViewController::removeNodesWithPathArray(const QStringList &paths)
{
    for (const QString &path : paths) {
        // When the tree is rooted at the volumes root, a path outside it is in stored form and is
        // turned into a tree path before it is deselected.
        const bool isStored = mRoot && mRoot->fullPath() == mLayout.volumesRoot && !mLayout.isUnderVolumesRoot(path);
        deselectPath(isStored ? mLayout.treePath(path) : path);
    }
    saveWithReload(true);
}

void TreeViewController::deleteNodeFromTreeWithPath(const QString &givenPath)
{
    const QString path = withoutTrailingSeparator(givenPath);
    TreeViewNode *node = nodeForPath(path);
    if (!node)
        return;
    // Deleting the root clears everything, remembered paths included: rows first, then the
    // delegate's cancel flag and redraw, then the nodes.
    if (node == mRoot) {
        replaceChildren(mRoot, {});
        if (mDelegate) {
            mDelegate->setmCancelOperation(true);
            mDelegate->reloadData();
        }
        clearAllNodes();
        mHistoryPaths.clear();
        mBackupPaths.clear();
        return;
    }
    TreeViewNode *parent = node->parentNode();
    // Under a mixed parent other than the root, the node is deselected through the toggle rules
    // first, so ancestors stop counting it.
    if (parent != mRoot && parent->checkState() == TreeViewNode::Mixed) {
        if (node->checkState() == TreeViewNode::Mixed)
            node->setCheckBoxState(TreeViewNode::Checked);
        toggleCheckboxStateforNode(node);
    }
    // The selection inside the deleted part is remembered, the node itself included,
    // so that it comes back when the part does (a drive mounted again).
    QStringList gone = pathsBelow(path);
    gone.prepend(path);
    for (const QString &goneAway : std::as_const(gone)) {
        const TreeViewNode *item = nodeForPath(goneAway);
        const TreeViewNode *itemParent = item->parentNode();
        // Only topmost checked items are remembered: a checked item under a checked parent comes
        // back through that parent.
        if (item->checkState() == TreeViewNode::Checked &&
            (!itemParent || itemParent->checkState() != TreeViewNode::Checked))
            mHistoryPaths.insert(goneAway);
    }
    // Paths selected below the deleted part that had no node are remembered as well, so they are
    // not lost.
    for (const QString &below : mBackupPaths.takeBelow(path))
        mHistoryPaths.insert(below);
    // Nodes are discarded only after the remembering loop, since that loop reads their states.
    discardNodes(gone);
    saveWithReload(true);
}

void TreeViewController::removeAllNode()
{
    for (auto &[path, node] : mMapTable)
        node->setCheckBoxState(TreeViewNode::Unchecked);
    mBackupPaths.clear();
    if (mDelegate) {
        // Both history and an empty selection are written before the redraw.
        mDelegate->saveHistoryDataToDisk();
        mDelegate->saveEmptyDataToDisk();
    }
    reload();
}

void TreeViewController::saveWithReload(bool shouldReload)
{
    if (mDelegate) {
        mDelegate->saveHistoryDataToDisk();
        mDelegate->saveDataToDisk();
    }
    if (shouldReload)
        reload();
}

// --- The selection ---

bool TreeViewController::isEntryOfTheSet(const TreeViewNode *node)
{
    const TreeViewNode *parent = node->parentNode();
    return node->checkState() == TreeViewNode::Checked &&
           (!parent || parent->checkState() != TreeViewNode::Checked || node->isMountPoint());
}

// Follows the map's unordered iteration, so the order of the list is not fixed.
QList<TreeViewNode *> TreeViewController::getAllSelectedNode() const
{
    QList<TreeViewNode *> selected;
    for (const auto &[path, node] : mMapTable) {
        if (isEntryOfTheSet(node.get()))
            selected.append(node.get());
    }
    return selected;
}

TreeViewController::Selection TreeViewController::selection() const
{
    Selection selection;
    selection.topMostChecked.reserve(qsizetype(mMapTable.size()));
    for (const auto &[path, node] : mMapTable) {
        if (isEntryOfTheSet(node.get()))
            selection.topMostChecked.append(path);
    }
    // Holds paths that are selected but have no listed node, alongside the topmost checked nodes.
    selection.backupPaths = mBackupPaths.set();
    selection.hasRoot = mRoot != nullptr;
    if (mRoot) {
        // Every non-placeholder row under the root is listed, including nodes shown at the top of
        // the root from elsewhere.
        for (const TreeViewNode *volume : mRoot->children()) {
            if (!volume->isPlaceholder())
                selection.volumePaths.append(volume->fullPath());
        }
    }
    return selection;
}

QStringList TreeViewController::maskedBackupSet(const Selection &selection, const LocalVolumeLayout &layout)
{
    // A set merges a node path and a backup path that have the same stored form.
    QSet<QString> stored;
    for (const QString &path : selection.topMostChecked)
        stored.insert(layout.storedForm(path));
    for (const QString &path : selection.backupPaths)
        stored.insert(layout.storedForm(path));
    // The whole tree checked stands for every drive, the start-up disk included.
    const QString everything = layout.volumesRoot;
    // When the stored forms reduce to exactly the volumes root, that entry becomes "/" plus the
    // stored form of each row under the root.
    if (selection.hasRoot && stored == QSet<QString>{everything}) {
        stored = {QStringLiteral("/")};
        for (const QString &volume : selection.volumePaths)
            stored.insert(layout.storedForm(volume));
    }
    // With two or more backup paths, the volumes root entry is dropped.
    if (selection.backupPaths.size() >= 2)
        stored.remove(everything);
    // Sorting gives a fixed order whatever order the hash set returns.
    QStringList paths(stored.begin(), stored.end());
    paths.sort();
    return paths;
}

void TreeViewController::forgetChildrenKeepingSelection(TreeViewNode *folder)
{
    const QStringList below = pathsBelow(folder->fullPath());
    for (const QString &path : below) {
        // Every checked node below, not only the topmost, is kept as a backup path, so a later
        // listing rebuilds the same states through listedNode.
        if (nodeForPath(path)->checkState() == TreeViewNode::Checked)
            mBackupPaths.insert(path);
    }
    replaceChildren(folder, {});
    // Rows are removed before nodes are freed, so the observer is never told about freed nodes.
    discardNodes(below);
}

// --- Listing ---

TreeViewNode *TreeViewController::listedNode(TreeViewNode *folder, const ListedEntry &entry)
{
    const QString path = folder->fullPath() + '/' + entry.name;
    // A node that already exists for this path keeps its state; a new one takes Checked from a
    // checked folder and Unchecked otherwise, including under a mixed folder.
    TreeViewNode *node = nodeForPath(path);
    if (!node) {
        const int folderState = folder->checkState();
        const int state =
            folderState == TreeViewNode::Checked ? int(TreeViewNode::Checked) : int(TreeViewNode::Unchecked);
        node = createNode(path, folder, state, entry.isDir, entry.sizeText, {}, entry.dateText);
    }
    // The checked path leaves the backup set once its node is shown.
    if (mBackupPaths.contains(path))
        node->setCheckBoxState(TreeViewNode::Checked);
    else if (entry.isDir && node->checkState() != TreeViewNode::Checked && mBackupPaths.hasAnyBelow(path))
        node->setCheckBoxState(TreeViewNode::Mixed);
    node->setLink(entry.link);
    node->setIsMountPoint(entry.isMountPoint);
    // Link, mount point and exclusion are refreshed on every listing. Exclusion is inherited from
    // the folder, so an excluded folder excludes everything listed in it.
    node->setIsExcluded(entry.isUserExcluded || folder->isExcluded());
    return node;
}

void TreeViewController::showListedChildren(TreeViewNode *folder, const std::vector<TreeViewNode *> &nodes,
                                            const QStringList &leftOut)
{
    showListedPart(folder, nodes, true, leftOut);
    // The first node and the count feed the single-item rule in finishListedChildren; the count
    // includes entries left out of the rows.
    finishListedChildren(folder, nodes.empty() ? nullptr : nodes.front(), nodes.size());
}

void TreeViewController::showListedPart(TreeViewNode *folder, const std::vector<TreeViewNode *> &nodes, bool firstPart,
                                        const QStringList &leftOut)
{
    std::vector<TreeViewNode *> shown;
    shown.reserve(nodes.size());
    for (TreeViewNode *node : nodes) {
        // The path leaves mBackupPaths even when the node is left out of the rows, because the
        // node now carries the state.
        if (node->checkState() == TreeViewNode::Checked)
            mBackupPaths.remove(node->fullPath());
        // An item is left out when its relative path is in leftOut; it still exists in the map but
        // gets no row.
        if (leftOut.isEmpty() || !leftOut.contains(node->relativePath()))
            shown.push_back(node);
    }
    if (firstPart) {
        std::vector<TreeViewNode *> placeholders;
        std::copy_if(folder->children().begin(), folder->children().end(), std::back_inserter(placeholders),
                     [](const TreeViewNode *child) { return child->isPlaceholder(); });
        // When the folder shows only its placeholder, or nothing, there is nothing stale to
        // remove. Otherwise all rows go in one notification and the placeholders are put back.
        if (placeholders.size() != folder->children().size()) {
            // What the folder showed before goes; its "Loading..." row stays until the end.
            TreeStructureObserver *observer = isShown(folder) ? mObserver : nullptr;
            if (observer)
                observer->beginRemoveChildren(folder, 0, int(folder->children().size()) - 1);
            folder->setChildren({});
            if (observer)
                observer->endRemoveChildren();
            appendChildren(folder, placeholders);
        }
    }
    // Parts after the first only append, so a listing delivered in several parts builds up the
    // rows in order.
    appendChildren(folder, shown);
}

void TreeViewController::finishListedChildren(TreeViewNode *folder, const TreeViewNode *first, size_t count)
{
    // A folder whose only item is checked is checked itself, and so on upward
    // through folders that hold a single item.
    if (count == 1 && first->checkState() == TreeViewNode::Checked) {
        // For example, when "/a/b" lists one checked item, "/a/b" becomes checked; "/a" becomes
        // checked too if it holds only "/a/b", and the walk stops at the first folder with more
        // than one child or at the root.
        for (TreeViewNode *a = folder; a && a != mRoot; a = a->parentNode()) {
            if (a != folder && stateChildren(a).size() != 1)
                break;
            a->setCheckBoxState(TreeViewNode::Checked);
        }
    }
    // The placeholder stays until here, so the folder reads as still loading through every part of
    // the listing.
    folder->setIsExpanded(true);
    removePlaceholder(folder);
    reload();
    // A drive mounted in a checked folder is an entry of the set of its own once it is listed: the
    // stored set, which the scheduled jobs read too, takes it now.
    const auto &children = folder->children();
    if (mDelegate && folder->checkState() == TreeViewNode::Checked &&
        std::any_of(children.begin(), children.end(), [](const TreeViewNode *child) {
            return child->isMountPoint() && child->checkState() == TreeViewNode::Checked;
        }))
        mDelegate->saveDataToDisk();
}

void TreeViewController::installListedChildren(TreeViewNode *folder, const QVector<ListedEntry> &entries,
                                               const QStringList &leftOut)
{
    std::vector<TreeViewNode *> nodes;
    nodes.reserve(size_t(entries.size()));
    // The whole listing is installed as one part.
    for (const ListedEntry &entry : entries)
        nodes.push_back(listedNode(folder, entry));
    showListedChildren(folder, nodes, leftOut);
}

void TreeViewController::excludeNode(TreeViewNode *node)
{
    // Only expanded folders pass the flag on; a folder not listed yet hands it on later through
    // listedNode.
    if (!node->isExpanded())
        return;
    for (TreeViewNode *child : stateChildren(node)) {
        // Each state child takes the node's flag, so this can clear exclusion as well as set it;
        // the recursion then goes into that child.
        child->setIsExcluded(node->isExcluded());
        excludeNode(child);
    }
}
