#pragma once

#include "monitor/web/AccountPages.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class DistributedNotificationCenter;
class MonitorView;

// The status menu's account and help items, and what the client tells the
// monitor about the account: the account's web pages (refer a friend,
// upgrade, change password, home), hidden for the plans that have no use for
// them; the online help and the help book; the preferences locked when the
// user disconnects and unlocked at the next login.
class MonitorAccountController : public QObject
{
    Q_OBJECT
public:
    using OpenURL = std::function<void(const QUrl &)>;

    MonitorAccountController(MonitorView &view, DistributedNotificationCenter &notifications, OpenURL openURL);

    // Observes the client's login and disconnect notices and sets the account items.
    void start();
    // The Business and Personal plans hide the account items; any other plan shows them.
    void updateAccountItems();

    void referTarnixCall();
    // userName: the user the notification window shows; empty for the last user.
    void upgradeAccount(const QString &userName = {});
    void changePassword();
    void launchWeb();
    void onlineHelp();
    void launchHelpForApp();

private:
    MonitorView &mView;
    DistributedNotificationCenter &mNotifications;
    OpenURL mOpenURL;
    AccountPages mPages;
};
