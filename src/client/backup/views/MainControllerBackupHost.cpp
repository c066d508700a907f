/*
 * Forwards the Backup tab's requests to the rest of the program. Sidebar state and the refresh
 * guide go through mTabs, while quota and index work go to the main controller. Index calls look
 * up the current drive's index manager each time and do nothing, or give nullopt, when there is
 * none.
 */
#include "client/backup/views/MainControllerBackupHost.h"

#include "client/shell/main/TXMainController.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "index/manager/TarnixDBManager.h"

MainControllerBackupHost::MainControllerBackupHost(TXMainController &mainController, TXTabViewController &tabs)
    : MainControllerPageHost(mainController)
    , mTabs(tabs)
{}

void MainControllerBackupHost::displayLogView() { mTabs.displayLogView(); }

void MainControllerBackupHost::setBackupMiniProgressHidden(bool hidden)
{
    mTabs.sidebar()->setBackupMiniProgressHidden(hidden);
}

void MainControllerBackupHost::setBackupMiniPercentage(const QString &text)
{
    mTabs.sidebar()->setBackupMiniPercentage(text);
}

void MainControllerBackupHost::calQuota()
{
    mMainController.calQuota();
    // Called after the quota is measured again, so the sidebar's space figure is redrawn.
    mTabs.sidebar()->viewWasClicked();  // the sidebar's "Space used on your device"
}

void MainControllerBackupHost::indexQueuedFilesNow()
{
    // The manager is fetched on every call because it follows the current drive; with no drive,
    // the queued files wait.
    if (TarnixDBManager *index = mMainController.dbManager())
        index->updaterTimer();
}

TarnixDBManager *MainControllerBackupHost::indexManager() { return mMainController.dbManager(); }

std::optional<QStringList> MainControllerBackupHost::getAllEntriesFromMainDBWithPathLike(const QString &indexPath,
                                                                                         const QString &computerFolder)
{
    TarnixDBManager *index = mMainController.dbManager();
    // With no index there are no entries to list, which differs from an empty list.
    return index ? index->getAllEntriesFromMainDBWithPathLike(indexPath, computerFolder) : std::nullopt;
}

void MainControllerBackupHost::addFileToDelete(const QString &indexPath)
{
    // With no index the path is dropped, not queued for later.
    if (TarnixDBManager *index = mMainController.dbManager())
        index->addFileToDelete(indexPath);
}

void MainControllerBackupHost::setDisplayRefreshGuide(bool shown) { mTabs.setDisplayRefreshGuide(shown); }
