/*
 * Tree nodes keep two links: mParent, the folder the item lies in and the base of its full path,
 * and mShownUnder, the node whose children list shows it. Every edit of a children list sets
 * mShownUnder on the nodes it adds and renumbers mRow from the first changed position.
 * indexOfChild is therefore a direct lookup that relies on mShownUnder and mRow. Renames rebuild
 * full paths down through the children that lie in the node, and sibling order puts nightly items
 * first.
 */
#include "client/common/tree/TreeViewNode.h"

#include <algorithm>

namespace {

const QString kNightlyPrefix = QStringLiteral("BackUp_nightly");

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A path with no slash gives the whole path, and a trailing slash gives an empty name; e.g.
    // "/a/b" gives "b".
    return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

TreeViewNode::TreeViewNode(const QString &fullPath, TreeViewNode *parent, int checkState, bool isDir,
                           const QString &fileSize, const QString &fileVersion, const QString &modificationDate)
    : mRelativePath(parent ? lastComponent(fullPath) : fullPath)
    , mFullPath(fullPath)
    , mParent(parent)
    , mCheckState(checkState)
    , mIsAFile(!isDir)
    , mFileSize(fileSize)
    , mModificationDate(modificationDate)
    , mFileVersion(fileVersion)
{}

TreeViewNode *TreeViewNode::childAtIndex(int index) const
{
    return index >= 0 && index < int(mChildren.size()) ? mChildren[size_t(index)] : nullptr;
}

void TreeViewNode::setChildren(std::vector<TreeViewNode *> children)
{
    for (TreeViewNode *child : mChildren) {
        // Only children still shown under this node are detached; a child since shown under
        // another node keeps that link.
        if (child->mShownUnder == this)
            child->mShownUnder = nullptr;
    }
    mChildren = std::move(children);
    for (TreeViewNode *child : mChildren)
        child->mShownUnder = this;
    renumberFrom(0);
}

void TreeViewNode::renumberFrom(size_t first)
{
    for (size_t row = first; row < mChildren.size(); ++row)
        mChildren[row]->mRow = int(row);
}

void TreeViewNode::insertChild(int index, TreeViewNode *child)
{
    // An out-of-range index is clamped, so -1 inserts first and a large index appends; rows are
    // renumbered from the insertion point on.
    const int position = std::clamp(index, 0, int(mChildren.size()));
    mChildren.insert(mChildren.begin() + position, child);
    child->mShownUnder = this;
    renumberFrom(size_t(position));
}

void TreeViewNode::appendChildren(const std::vector<TreeViewNode *> &children)
{
    const size_t first = mChildren.size();
    mChildren.insert(mChildren.end(), children.begin(), children.end());
    for (TreeViewNode *child : children)
        child->mShownUnder = this;
    renumberFrom(first);
}

void TreeViewNode::removeChild(TreeViewNode *child)
{
    const auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found == mChildren.end())
        return;
    const size_t position = size_t(found - mChildren.begin());
    mChildren.erase(found);
    child->mShownUnder = nullptr;
    // The row is reset so the detached node reports no position; a child that is not listed is
    // ignored.
    child->mRow = -1;
    renumberFrom(position);
}

int TreeViewNode::indexOfChild(const TreeViewNode *child) const
{
    // Answers from the child's own row instead of searching, so the answer holds only while rows
    // are renumbered after each edit.
    return child && child->mShownUnder == this ? child->mRow : -1;
}

bool TreeViewNode::isOrderedBefore(const QString &leftName, bool leftIsDir, const QString &rightName, bool rightIsDir)
{
    const bool leftNightly = leftName.startsWith(kNightlyPrefix);
    const bool rightNightly = rightName.startsWith(kNightlyPrefix);
    // Two nightly names compare case-sensitively; e.g. "BackUp_nightly_B" comes before
    // "BackUp_nightly_a" because uppercase letters have lower codes.
    if (leftNightly && rightNightly)
        return QString::compare(leftName, rightName, Qt::CaseSensitive) < 0;
    if (leftNightly != rightNightly)
        return leftNightly;
    if (leftIsDir != rightIsDir)
        return leftIsDir;
    // Siblings share their folder, so comparing names compares full paths.
    return QString::compare(leftName, rightName, Qt::CaseInsensitive) < 0;
}

bool TreeViewNode::compare(const TreeViewNode &other) const
{
    return isOrderedBefore(mRelativePath, !mIsAFile, other.mRelativePath, !other.mIsAFile);
}

bool TreeViewNode::compareParentFolderPath(const TreeViewNode &other) const
{
    const QString mine = mParent ? mParent->fullPath() : QString();
    const QString theirs = other.mParent ? other.mParent->fullPath() : QString();
    // A node without a parent compares with an empty parent path, so it sorts before any node that
    // has one.
    return mine < theirs;
}

void TreeViewNode::renameTreeNodeWithName(const QString &name)
{
    mRelativePath = name;
    const QString parentPath = mParent ? mParent->fullPath() : QString();
    // A parent with an empty full path makes the name the whole path, with no leading slash.
    setFullPathBelow(parentPath.isEmpty() ? name : parentPath + QLatin1Char('/') + name);
}

void TreeViewNode::setFullPathBelow(const QString &fullPath)
{
    mFullPath = fullPath;
    for (TreeViewNode *child : mChildren) {
        // Placeholder rows, and nodes shown here that lie elsewhere, keep their paths, since their
        // full paths do not derive from this node's path.
        if (!child->mIsPlaceholder && child->mParent == this)
            child->setFullPathBelow(fullPath + QLatin1Char('/') + child->mRelativePath);
    }
}
