/*
 * Owns the main window, the alert presenter and the tab view controller, and sets up the window's
 * title, icon and size. It also keeps the system awake while a backup or restore runs: the two
 * setters record their flag in mActivity, and each change re-decides between acquiring and
 * releasing mSleep.
 */
#include "client/shell/views/frame/ClientWindows.h"

#include "client/shell/views/frame/TXMainWindow.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/kit/views/ResourceImage.h"

#include "desktop/alerts/views/AlertPanePresenter.h"

namespace {

// This starting size lies inside TXMainWindow's minimum of 860x560 and maximum of 1800x1400.
const QSize kMainWindowSize(980, 660);

}  // namespace

ClientWindows::ClientWindows()
    : mMainWindow(std::make_unique<TXMainWindow>())
    , mAlerts(std::make_unique<AlertPanePresenter>(mMainWindow.get()))
    , mTabViewController(std::make_unique<TXTabViewController>(this))
    , mSleep(QLLocalizedString(FileKeys::kApplicationName))
{
    mMainWindow->setWindowTitle(QLLocalizedString(FileKeys::kApplicationName));
    mMainWindow->setWindowIcon(ResourceImage::brandIcon());
    mMainWindow->resize(kMainWindowSize);
    // The pages (BackupTab, RestoreTab, LogTab) fill their tabs when they are built.
    mTabViewController->setControllers(mMainWindow.get());
    mTabViewController->setLogoForMainScreen(true);
    // The sidebar controls start disabled; MainWindowView::setEnableViews turns them on after
    // login.
    sidebar()->setControlsStatus(false);
}

ClientWindows::~ClientWindows() = default;

AlertPresenter &ClientWindows::alerts() const { return *mAlerts; }

Sidebar *ClientWindows::sidebar() const { return mTabViewController->sidebar(); }

void ClientWindows::setBackupRunning(bool running)
{
    mActivity.backupRunning = running;
    keepAwakeWhileWorking();
}

void ClientWindows::setRestoreRunning(bool running)
{
    mActivity.restoreRunning = running;
    keepAwakeWhileWorking();
}

void ClientWindows::keepAwakeWhileWorking()
{
    // Example: a backup ends while a restore still runs, so the guard stays acquired; it is
    // released only when both flags are false.
    if (mActivity.backupRunning || mActivity.restoreRunning)
        mSleep.acquire(QStringLiteral("A backup or restore is running"));
    else
        mSleep.release();
}
