/*
 * Gives the browser's operations one place to reach the host and the alert presenter. Gate and
 * computer-folder questions go to the host together with the alerts. Drive paths count only when
 * they exist as directories. `startAnimation` and `stopAnimation` keep a list of running
 * operations keyed by address, so the spinner and name follow the latest operation still running.
 * Each start needs a stop with the same pointer, and the view is touched only while `mView` is
 * set.
 */
#include "client/browser/operations/RemoteActivity.h"

#include "client/browser/host/OperationsHost.h"
#include "client/browser/operations/RemoteActivityView.h"
#include "client/browser/tree/RemoteTreeRules.h"
#include "client/common/destination/BackupDestination.h"
#include "common/account/ComputerFolder.h"
#include "common/account/User.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"

#include <QFileInfo>

RemoteActivity::RemoteActivity(OperationsHost &host, AlertPresenter &alerts)
    : mHost(host)
    , mAlerts(alerts)
{}

bool RemoteActivity::refusedWhileReIndexing()
{
    // Returns true to mean refused, after telling the user that a rebuild runs.
    if (!mHost.isReIndexInProgress())
        return false;
    inform(IndexGate::kRebuildingText);
    return true;
}

std::optional<QString> RemoteActivity::computerFolderForOperation()
{
    return mHost.computerFolderForOperation(mAlerts);
}

std::optional<QString> RemoteActivity::passesIndexGate(IndexGate::Use use, bool folderAmongItems)
{
    return mHost.passesIndexGate(mAlerts, use, folderAmongItems);
}

std::optional<PageHost::Change> RemoteActivity::holdForChange(bool folderAmongItems)
{
    return mHost.holdForChange(mAlerts, folderAmongItems);
}

void RemoteActivity::startAnimation(const void *operation, const QString &operationName)
{
    // Removing first keeps one entry per operation and moves a restarted one to the end, so its
    // name is shown.
    mRunning.removeIf([operation](const auto &running) { return running.first == operation; });
    mRunning.append({operation, operationName});
    mHost.setOperationActive(operation, true);
    if (mView) {
        mView->setOperationName(operationName);
        mView->setSpinnerRunning(true);
    }
}

void RemoteActivity::stopAnimation(const void *operation)
{
    mRunning.removeIf([operation](const auto &running) { return running.first == operation; });
    mHost.setOperationActive(operation, false);
    if (mView) {
        mView->setSpinnerRunning(!mRunning.isEmpty());
        // With A then B started and B stopped, A's name returns. It is empty once nothing runs.
        mView->setOperationName(mRunning.isEmpty() ? QString() : mRunning.last().second);
    }
}

void RemoteActivity::displayMessage(const QString &text)
{
    if (mView)
        mView->displayMessage(text);
}

// `inform` and `confirm` localize their text; `displayMessage` passes it on as given.
void RemoteActivity::inform(const QString &text) { mAlerts.inform(QLLocalizedString(text)); }

bool RemoteActivity::confirm(const QString &question) { return mAlerts.confirm(QLLocalizedString(question)); }

QString RemoteActivity::volumePath() const
{
    const QString volume = BackupDestination::volumePath(mHost.currentDestinationDrive());
    // A volume that is not an existing directory yields "", which callers take as no drive.
    return !volume.isEmpty() && QFileInfo(volume).isDir() ? volume : QString();
}

QString RemoteActivity::dataRoot() const
{
    const QString volume = volumePath();
    if (volume.isEmpty())
        return {};
    const QString root = RemoteTreeRules::dataRoot(volume, mHost.userObject(), mHost.isAppInBackupMode());
    // Empty when the volume is missing or the account's root is not an existing directory.
    return !root.isEmpty() && QFileInfo(root).isDir() ? root : QString();
}

QString RemoteActivity::executorPath() const
{
    // The executor key depends on backup mode and `isRuvoUser`, then is localized.
    return QLLocalizedString(
        BackupDestination::executorKey(mHost.isAppInBackupMode(), mHost.userObject().isRuvoUser()));
}

QString RemoteActivity::computerFolderOnDrive(const QString &chosenFolder) const
{
    const QString volume = volumePath();
    const User &account = mHost.userObject();
    const bool backupMode = mHost.isAppInBackupMode();
    const QString accountFolder = BackupDestination::accountFolder(volume, account, backupMode);
    const QString destination =
        BackupDestination::destinationFolder(volume, account, ComputerFolder::onDrive(chosenFolder), backupMode);
    // The destination folder minus the account folder prefix. With account folder "/V/acct" and
    // destination "/V/acct/Office", the result is "/Office". It is "" when the account folder is
    // empty or not a prefix.
    return !accountFolder.isEmpty() && destination.startsWith(accountFolder) ? destination.mid(accountFolder.size())
                                                                             : QString();
}
