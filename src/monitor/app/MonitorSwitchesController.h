#pragma once

#include "monitor/prefs/ContinuousProtection.h"

#include <QObject>
#include <QString>

class AlertPresenter;
class DistributedNotificationCenter;
class MonitorView;

// The status menu's two switches. Continuous protection: its item comes and
// goes as the backup daemon announces it, shows the user's stored choice and
// changes it after a confirmation. Remote management: its item is usable
// while someone is logged in, shows the user's stored choice, and follows the
// reports of the maker's helper at every status refresh. Both only record the
// choice; the programs that act on it lie outside the product.
class MonitorSwitchesController : public QObject
{
    Q_OBJECT
public:
    MonitorSwitchesController(MonitorView &view, AlertPresenter &alerts, DistributedNotificationCenter &notifications);

    // Observes the daemon's notices of the continuous-protection item and shows both states.
    void start();
    // At each status refresh: the remote-management item by the login and the
    // helper's report, the continuous-protection item by the stored choice.
    void checkWebmanagementState();

    // The menu items' actions.
    void webManagement();
    void ContinuousDataProtectionSelected();

    // The user name remote management belongs to; empty while nobody is logged in.
    QString previouslyLoggedInUser() const { return mPreviouslyLoggedInUser; }

private:
    QString setWebManagementState();
    void checkCDP();
    void setRemoteManagement(bool on);
    // The helper's report for a request to run; false when it refuses (told to the user
    // when the login failed).
    bool askToLaunch();

    MonitorView &mView;
    AlertPresenter &mAlerts;
    DistributedNotificationCenter &mNotifications;
    ContinuousProtection mContinuousProtection;
    QString mPreviouslyLoggedInUser;
};
