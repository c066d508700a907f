/*
 * Keeps the status menu's two switches, remote management and continuous protection, in step with
 * the last logged-in user. start() must run first: it stores that user in mPreviouslyLoggedInUser,
 * which every later remote-management write and quit request uses. It also hooks the notices that
 * add or remove the continuous-protection item and re-check it at login. checkWebmanagementState
 * re-reads the user and reconciles the remote-management mark with the stored entry, webManagement
 * handles a click on that item, and continuous protection is always asked of mContinuousProtection
 * for the current last user.
 */
#include "monitor/app/MonitorSwitchesController.h"

#include "common/messaging/DistributedNotificationNames.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"
#include "desktop/errorreport/ErrorReport.h"
#include "monitor/app/MonitorMenuTags.h"
#include "monitor/app/MonitorView.h"
#include "monitor/prefs/RemoteManagement.h"
#include "platform/DistributedNotificationCenter.h"

namespace {

// Notice names that add or remove the continuous-protection item in the menu.
const QString kAddItem = QStringLiteral("AddCDPItem");
const QString kRemoveItem = QStringLiteral("RemoveCDPItem");

}  // namespace

MonitorSwitchesController::MonitorSwitchesController(MonitorView &view, AlertPresenter &alerts,
                                                     DistributedNotificationCenter &notifications)
    : mView(view)
    , mAlerts(alerts)
    , mNotifications(notifications)
    , mContinuousProtection(notifications)
{}

void MonitorSwitchesController::start()
{
    connect(&mNotifications, &DistributedNotificationCenter::notificationReceived, this, [this](const QString &name) {
        if (name == kAddItem) {
            mView.addContinuousProtectionItem();
            // A freshly added item is checked at once against the current user.
            checkCDP();
        } else if (name == kRemoveItem) {
            mView.removeContinuousProtectionItem();
        } else if (name == DistributedNotificationNames::kEnablePreferences) {
            checkCDP();  // a login: the item shows the user's choice at once, not at the next refresh
        }
    });
    // An empty user disables the remote-management item; the same value is later passed to every
    // write and quit request.
    mPreviouslyLoggedInUser = setWebManagementState();
    // Only the stored entry sets the mark here; unlike checkWebmanagementState, no quit request is
    // made.
    mView.setItemChecked(MonitorMenuTags::kRemoteManagement,
                         RemoteManagement::entryFor(mPreviouslyLoggedInUser) == RemoteManagement::Entry::On);
    checkCDP();
}

QString MonitorSwitchesController::setWebManagementState()
{
    const QString user = ErrorReport::lastUserName().value_or(QString());
    // Enabled only while some user has logged in.
    mView.setItemEnabled(MonitorMenuTags::kRemoteManagement, !user.isEmpty());
    return user;
}

void MonitorSwitchesController::checkCDP()
{
    const QString user = ErrorReport::lastUserName().value_or(QString());
    mView.setItemChecked(MonitorMenuTags::kContinuousProtection, mContinuousProtection.checkCDP(user));
}

void MonitorSwitchesController::setRemoteManagement(bool on)
{
    // The mark changes before the write; a failed write shows an alert but leaves the mark as set.
    mView.setItemChecked(MonitorMenuTags::kRemoteManagement, on);
    if (!RemoteManagement::writeWebManagementState(on, mPreviouslyLoggedInUser))
        mView.displayWindowWithAlertMsg(
            QLLocalizedString(QStringLiteral("The remote management setting could not be saved.")));
}

bool MonitorSwitchesController::askToLaunch()
{
    // An authentication failure only adds an alert; the launch flag is answered either way.
    const RemoteManagement::Answer answer = RemoteManagement::webManagementQuit(mPreviouslyLoggedInUser, true);
    if (answer.authenticationFailed)
        mView.displayWindowWithAlertMsg(
            QLLocalizedString(QStringLiteral("Authentication failed. Login to Tarnix with your updated credentials.")));
    return answer.launch;
}

void MonitorSwitchesController::checkWebmanagementState()
{
    // A change of login counts as a quit request for the new user.
    mPreviouslyLoggedInUser = setWebManagementState();
    // Off sends a quit request and clears the mark. On asks to launch and clears the mark if
    // refused. NoFile and Other leave the mark alone.
    switch (RemoteManagement::entryFor(mPreviouslyLoggedInUser)) {
    case RemoteManagement::Entry::Off:
        RemoteManagement::webManagementQuit(mPreviouslyLoggedInUser, false);
        mView.setItemChecked(MonitorMenuTags::kRemoteManagement, false);
        break;
    case RemoteManagement::Entry::On:
        if (!askToLaunch())
            mView.setItemChecked(MonitorMenuTags::kRemoteManagement, false);
        else if (!ContinuousProtection::isMagicFileExists())
            mView.setItemChecked(MonitorMenuTags::kRemoteManagement, true);
        break;
    case RemoteManagement::Entry::NoFile:
    case RemoteManagement::Entry::Other:
        break;
    }
    // Continuous protection is re-checked for the new user whatever the entry was.
    mView.setItemChecked(MonitorMenuTags::kContinuousProtection,
                         mContinuousProtection.checkCDP(mPreviouslyLoggedInUser));
}

void MonitorSwitchesController::webManagement()
{
    // With no saved user nothing changes apart from the alert.
    if (mPreviouslyLoggedInUser.isEmpty()) {
        mView.displayWindowWithAlertMsg(
            QLLocalizedString(QStringLiteral("Login to the Tarnix application and enable the Remote Manage feature.")));
        return;
    }
    // Clicking a checked item switches it off without any question.
    if (mView.isItemChecked(MonitorMenuTags::kRemoteManagement)) {
        setRemoteManagement(false);
        return;
    }
    if (!askToLaunch()) {
        mView.setItemChecked(MonitorMenuTags::kRemoteManagement, false);
        return;
    }
    // The confirmation appears only when the magic file exists; declining it writes the switch
    // off.
    const bool on = !ContinuousProtection::isMagicFileExists() ||
                    mAlerts.confirm(QStringLiteral("THIS APPLICATION HAS BEEN CONFIGURED FOR INTERNAL SUPPORT USE.\n"
                                                   "Would you like to enable Remote Manage in this machine?"));
    setRemoteManagement(on);
}

void MonitorSwitchesController::ContinuousDataProtectionSelected()
{
    const QString user = ErrorReport::lastUserName().value_or(QString());
    // The mark takes whatever the ContinuousProtection call answers, and the preferences are
    // refreshed afterwards.
    mView.setItemChecked(MonitorMenuTags::kContinuousProtection,
                         mContinuousProtection.ContinuousDataProtectionSelected(user, mAlerts));
    mView.refreshPreferences();
}
