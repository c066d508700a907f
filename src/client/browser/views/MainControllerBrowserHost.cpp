/*
 * Answers the Restore page's host calls by forwarding each one either to the main controller or to
 * the window set. The main controller covers engine set-up, the index, the version restore,
 * re-indexing and deletion. The window set covers the sidebar's restore box, the tab view's log,
 * search and refresh guide, and the windows' running flags. Apart from the window reference it
 * keeps no state, and mMainController comes from MainControllerPageHost.
 */
#include "client/browser/views/MainControllerBrowserHost.h"

#include "client/shell/main/TXMainController.h"
#include "client/shell/views/frame/ClientWindows.h"
#include "client/shell/views/sidebar/Sidebar.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "engine/controllers/RuvoVersionRestoreController.h"
#include "index/manager/TarnixDBManager.h"

MainControllerBrowserHost::MainControllerBrowserHost(TXMainController &mainController, ClientWindows &windows)
    : MainControllerPageHost(mainController)
    , mWindows(windows)
{}

void MainControllerBrowserHost::displayLogView() { mWindows.tabViewController()->displayLogView(); }

void MainControllerBrowserHost::calQuota() { mMainController.calQuota(); }

void MainControllerBrowserHost::setUserAndProxyToObject(TXEngineController &controller)
{
    // The main controller fills the given engine controller with what it holds of the user and the
    // proxy.
    mMainController.fillEngineController(controller);
}

void MainControllerBrowserHost::setRestoreMiniProgressHidden(bool hidden)
{
    mWindows.sidebar()->setRestoreMiniProgressHidden(hidden);
}

void MainControllerBrowserHost::setRestoreMiniPercentage(const QString &text)
{
    mWindows.sidebar()->setRestoreMiniPercentage(text);
}

void MainControllerBrowserHost::setSearchInProgress(bool running)
{
    // One value drives the search and trash-search flags of the tab view and the windows' search
    // flag, so all three always agree.
    mWindows.tabViewController()->setSearchInProgress(running);
    mWindows.tabViewController()->setTrashSearchInProgress(running);
    mWindows.setSearchRunning(running);
}

void MainControllerBrowserHost::setRestoreRunning(bool running) { mWindows.setRestoreRunning(running); }

bool MainControllerBrowserHost::isIndexCatchingUp() const
{
    // The index manager may be null; without one the index does not count as catching up.
    TarnixDBManager *index = mMainController.dbManager();
    return index && index->isCatchingUp();
}

bool MainControllerBrowserHost::isVersionRestoreRunning() const
{
    return mMainController.VersionRestoreController().isRestoring();
}

void MainControllerBrowserHost::cancelVersionRestore() { mMainController.VersionRestoreController().cancelRestore(); }

void MainControllerBrowserHost::setDisplayRefreshGuide(bool shown)
{
    mWindows.tabViewController()->setDisplayRefreshGuide(shown);
}

bool MainControllerBrowserHost::isOperationActive() const { return mMainController.isOperationActive(); }

void MainControllerBrowserHost::setReIndexInProgress(bool inProgress)
{
    mMainController.setReIndexInProgress(inProgress);
}

// The controller is held as a pointer and handed out as a reference, so callers never check it for
// null.
RuvoDeleteController &MainControllerBrowserHost::deleteController() { return *mMainController.deleteController(); }

void MainControllerBrowserHost::addFilesToDelete(const QStringList &indexPaths)
{
    TarnixDBManager *index = mMainController.dbManager();
    // Nothing is queued without an index or when no paths are given.
    if (!index || indexPaths.isEmpty())
        return;
    for (const QString &path : indexPaths)
        index->addFileToDelete(path);
    // Every path is queued first, and only then is the hand-over made, once for the whole batch.
    index->handOverNow();
}

void MainControllerBrowserHost::displaySearchView(const QString &key)
{
    TXTabViewController &tabs = *mWindows.tabViewController();
    tabs.setSearchFieldText(key);
    tabs.displaySearchViewForMenu();
    // The search field and view are set up before the signal is emitted, so whoever handles it
    // finds the view showing the key. The second argument is passed empty.
    emit tabs.displaySearchRequested(key, QString());
}
