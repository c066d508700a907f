/*
 * Adapts the Restore page's panes and the restore controller to the host that the version browser
 * calls. Pane requests switch the page's version pane. Questions about the destination and the
 * running session restore go to the controller. The version restore's start, data and end are
 * passed back to the controller. After either pane change, the destination controller's
 * canHideBrowseButton is called.
 */
#include "client/browser/views/RestorePageVersionHost.h"

#include "client/browser/restore/RestoreController.h"
#include "client/browser/views/PagePanes.h"
#include "session/manager/SessionDriver.h"

RestorePageVersionHost::RestorePageVersionHost(PagePanes &page, RestoreController &restore,
                                               RestoreController::Page which)
    : mPage(page)
    , mRestore(restore)
    , mWhich(which)
{}

void RestorePageVersionHost::showVersionView()
{
    // The progress pane makes way; its restore goes on behind the sidebar's box.
    if (mPage.isProgressPaneShown())
        mRestore.toggleProgressView(mRestore.progressViewController(), true);
    mPage.setVersionPaneShown(true);
    // Called after the pane has changed, so it sees the page's new pane state.
    mRestore.destination().canHideBrowseButton();
}

void RestorePageVersionHost::removeVersionView()
{
    mPage.setVersionPaneShown(false);
    mRestore.destination().canHideBrowseButton();
}

bool RestorePageVersionHost::isVersionViewShown() const { return mPage.isVersionPaneShown(); }

QString RestorePageVersionHost::restoreDestination() const
{
    // The session driver's target folder too: the Restore button has just set it so.
    return mRestore.restoreDestination();
}

bool RestorePageVersionHost::isSessionRestoreRunning() const
{
    // No driver is reported as no session restore running.
    const SessionDriver *driver = mRestore.mRestoreManager();
    return driver && driver->isRunning();
}

// mWhich, fixed at construction, tells the controller which page the version restore belongs to.
void RestorePageVersionHost::versionRestoreDidStart() { mRestore.versionRestoreDidStart(mWhich); }

void RestorePageVersionHost::versionRestoreDidReceiveData(const ProgressReport &progress)
{
    mRestore.versionRestoreDidReceiveData(progress);
}

void RestorePageVersionHost::versionRestoreDidEnd() { mRestore.versionRestoreDidEnd(); }
