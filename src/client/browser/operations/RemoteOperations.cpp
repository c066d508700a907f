/*
 * Sends the destination tree's menu entries to the operation objects it owns, all built around one
 * shared RemoteActivity. isEnabled turns a clicked node and the host's state into a
 * RemoteMenuRules context, and trigger maps the same actions to the operations after turning
 * placeholder rows into no row. Refresh, folder refresh, search and version history each check the
 * re-index refusal themselves before they touch the tree or the host.
 */
#include "client/browser/operations/RemoteOperations.h"

#include "client/browser/host/OperationsHost.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "client/common/tree/TreeViewNode.h"
#include "common/account/User.h"

using RemoteMenuRules::Action;

// mActivity is declared before the operations in the class, so it is constructed first and each
// operation receives a reference to an object that already exists.
RemoteOperations::RemoteOperations(OperationsHost &host, AlertPresenter &alerts, RemoteTreeController &tree,
                                   Workspace &workspace, Services services, QObject *parent)
    : QObject(parent)
    , mActivity(host, alerts)
    , mTree(tree)
    , mDelete(mActivity, tree, services.deleteTimings)
    , mRename(mActivity, tree)
    , mFolderSize(mActivity)
    , mShare(mActivity, &tree, workspace, services.tokenTimeout)
    , mReIndex(mActivity, tree, std::move(services.makeInitializer))
{}

bool RemoteOperations::isEnabled(Action action, const TreeViewNode *clicked)
{
    OperationsHost &host = mActivity.host();
    RemoteMenuRules::Context context;
    // A placeholder row counts as no row, so the menu then offers only the entries that work
    // without one.
    context.hasClickedRow = clicked && !clicked->isPlaceholder();
    context.isFolder = context.hasClickedRow && !clicked->isAFile();
    context.versionText = context.hasClickedRow ? clicked->getFileVersion() : QString();
    context.isRuvoUser = host.userObject().isRuvoUser();
    // A running re-index counts as an active operation, which disables re-index whether or not a
    // row was clicked.
    context.operationActive = host.isOperationActive() || host.isReIndexInProgress();
    return RemoteMenuRules::isEnabled(action, context);
}

bool RemoteOperations::trigger(Action action, const TreeViewNode *clicked)
{
    // Placeholders are treated as a click off the rows, as isEnabled treats them.
    if (clicked && clicked->isPlaceholder())
        clicked = nullptr;
    switch (action) {
    case Action::Refresh:
        // A clicked folder is refreshed through the node the tree controller holds for its path; a
        // file or no row refreshes the whole tree.
        if (clicked && !clicked->isAFile())
            refreshFolder(*mTree.nodeForPath(clicked->fullPath()));
        else
            refresh();
        return true;
    case Action::FolderSize:
        mFolderSize.getFolderSize(clicked);
        return true;
    case Action::Versions:
        showVersionHistory(clicked);
        return true;
    case Action::Rename:
        // With no row, rename returns false so no editor opens; otherwise it only prepares the
        // page, and renameItem acts once the name is typed.
        if (!clicked)
            return false;
        mRename.beginEdit();
        return true;
    case Action::Delete:
        mDelete.delteFile(clicked);
        return true;
    case Action::Share:
        mShare.shareFileFromMenu(clicked);
        return true;
    case Action::SearchInFolder:
        searchFile(clicked);
        return true;
    case Action::ReIndex:
        mReIndex.reIndexDatabase();
        return true;
    }
    return false;
}

void RemoteOperations::refresh()
{
    if (mActivity.refusedWhileReIndexing())
        return;
    mActivity.host().setDisplayRefreshGuide(false);
    // The tree is listed again only inside checkIndex's callback, so the re-index operation checks
    // the index before the refresh.
    mReIndex.checkIndex([this] { mTree.refresh(); });
}

void RemoteOperations::refreshFolder(TreeViewNode &folder)
{
    if (mActivity.refusedWhileReIndexing())
        return;
    mTree.refreshFolder(folder);
}

void RemoteOperations::searchFile(const TreeViewNode *clicked)
{
    if (mActivity.refusedWhileReIndexing() || !clicked || clicked->isAFile())
        return;
    // The status line is cleared before the search view opens on the folder's tree path.
    mActivity.displayMessage(QString());
    mActivity.host().displaySearchView(clicked->fullPath());
}

void RemoteOperations::showVersionHistory(const TreeViewNode *clicked)
{
    if (mActivity.refusedWhileReIndexing() || !clicked || !clicked->isAFile())
        return;
    emit versionHistoryRequested(clicked->fullPath());
}
