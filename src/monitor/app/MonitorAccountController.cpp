/*
 * Drives the status menu's account items and help links. start() hooks the distributed
 * notifications: the disable notice locks the preferences, the enable notice unlocks them and
 * re-reads the plan. The account pages go through AccountPages, built on the same URL opener,
 * while the help items call the opener directly.
 */
#include "monitor/app/MonitorAccountController.h"

#include "common/account/QuotaStatus.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "desktop/errorreport/ErrorReport.h"
#include "monitor/app/MonitorMenuTags.h"
#include "monitor/app/MonitorView.h"
#include "monitor/web/HelpPages.h"
#include "platform/DistributedNotificationCenter.h"

// mPages is built from mOpenURL after the move, which works because mOpenURL is declared before
// mPages.
MonitorAccountController::MonitorAccountController(MonitorView &view, DistributedNotificationCenter &notifications,
                                                   OpenURL openURL)
    : mView(view)
    , mNotifications(notifications)
    , mOpenURL(std::move(openURL))
    , mPages(mOpenURL)
{}

void MonitorAccountController::start()
{
    namespace Notices = DistributedNotificationNames;
    // With this as the context object, the connection ends when the controller is destroyed.
    connect(&mNotifications, &DistributedNotificationCenter::notificationReceived, this, [this](const QString &name) {
        if (name == Notices::kDisablePreferences) {
            mView.setPreferencesDisconnected(true);
        } else if (name == Notices::kEnablePreferences) {
            mView.setPreferencesDisconnected(false);
            // Re-read at unlock since the user who just logged in may have another plan.
            updateAccountItems();
        }
    });
    // Sets the items once now, so they match the plan before any notice arrives.
    updateAccountItems();
}

void MonitorAccountController::updateAccountItems()
{
    // No last user looks up the plan of an empty name.
    const QuotaStatus::Plan plan = QuotaStatus::getPlanForUser(ErrorReport::lastUserName().value_or(QString()));
    // All three items show only while the plan reads as Unknown; any known plan hides them.
    const bool visible = plan == QuotaStatus::Plan::Unknown;
    for (int tag : {MonitorMenuTags::kReferral, MonitorMenuTags::kUpgrade, MonitorMenuTags::kAccountHome})
        mView.setItemVisible(tag, visible);
}

void MonitorAccountController::referTarnixCall() { mPages.open(AccountPages::Page::Referral); }

void MonitorAccountController::upgradeAccount(const QString &userName)
{
    // The name is handed on as given, empty included; AccountPages decides what an empty one
    // opens.
    mPages.open(AccountPages::Page::Upgrade, userName);
}

void MonitorAccountController::changePassword() { mPages.open(AccountPages::Page::ChangePassword); }

void MonitorAccountController::launchWeb() { mPages.open(AccountPages::Page::Home); }

void MonitorAccountController::onlineHelp() { mOpenURL(HelpPages::onlineHelp()); }

void MonitorAccountController::launchHelpForApp() { mOpenURL(HelpPages::helpBook()); }
