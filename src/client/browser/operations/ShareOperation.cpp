/*
 * Shares stored items through a web page token. The tree's selection or one clicked item becomes a
 * list of tree paths with folder flags, the account and the list are checked, and the token's
 * request ends in a page that the workspace opens in a browser, with an alert when it cannot.
 */
#include "client/browser/operations/ShareOperation.h"

#include "client/browser/host/OperationsHost.h"
#include "client/browser/host/Workspace.h"
#include "client/browser/operations/RemoteActivity.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "client/common/tree/TreeViewNode.h"
#include "common/account/User.h"
#include "common/texts/QLLocalizedString.h"

ShareOperation::ShareOperation(RemoteActivity &activity, RemoteTreeController *tree, Workspace &workspace,
                               std::chrono::milliseconds tokenTimeout)
    : mActivity(activity)
    , mTree(tree)
    , mToken(
          [this, &workspace](const QUrl &page) {
              // The token calls this with the page to open; a failed open shows the no-browser
              // text with the page's address filled in.
              if (!workspace.openURL(page))
                  mActivity.inform(QLLocalizedString(Workspace::kNoWebBrowserText).arg(page.toString()));
          },
          tokenTimeout)
{}

void ShareOperation::shareFile()
{
    mActivity.host().setDisplayRefreshGuide(false);
    QList<WebPageToken::SharedItem> items;
    // With no tree the list stays empty, and share then alerts that there is nothing to share.
    if (mTree) {
        for (const TreeViewNode *node : mTree->getAllSelectedNode())
            items.append({node->fullPath(), !node->isAFile()});
    }
    share(items);
}

void ShareOperation::shareFileFromMenu(const TreeViewNode *clicked)
{
    if (!clicked)
        return;
    share({{clicked->fullPath(), !clicked->isAFile()}});
}

void ShareOperation::share(const QList<WebPageToken::SharedItem> &items)
{
    const User &account = mActivity.host().userObject();
    // Only accounts that use the default key may share; an account with a private key is refused
    // before the items are checked.
    if (!account.isDefaultKey()) {
        mActivity.inform(kPrivateKeyText);
        return;
    }
    if (items.isEmpty()) {
        mActivity.inform(kNothingToShareText);
        return;
    }
    mToken.requestShare(account.UserName(), account.Password(), items);
}
