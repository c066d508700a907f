#pragma once

#include "client/common/logs/SessionLogReport.h"
#include "common/preferences/UserPreferences.h"
#include "index/manager/IndexGate.h"
#include "platform/SidecarLock.h"

#include <QString>

#include <optional>

class AlertPresenter;
class User;

// What every page of the main window asks of the program around it: the account,
// the mode, the destination drive and computer folder, the operation flag, the day
// file of session logs, the log view, the upgrade page, the guide, the quota, and the
// index gate of the operations on stored items.
// The program implements it over the main controller and the sidebar; tests use fakes.
class PageHost
{
public:
    virtual ~PageHost() = default;

    virtual bool isReIndexInProgress() const = 0;
    // The destination volume's name; "" when none is chosen.
    virtual QString currentDestinationDrive() const = 0;
    // "/" and this computer's folder name; "" when there is none; nothing, with the reason
    // for the user, while the setting cannot be read. An operation reads it once, at its entry,
    // and passes what it read down to everything it calls.
    virtual std::optional<QString> chosenComputerFolder(QString *error = nullptr) const = 0;
    virtual bool isAppInBackupMode() const = 0;
    virtual const User &userObject() = 0;
    // The monitor's preferences of a user (versions, the restore prompt, exclusions, ...).
    virtual UserPreferences getPreferencesSettingForUser(const QString &userName) const = 0;
    // Marks the operation the token stands for (its controller) as running or ended.
    virtual void setOperationActive(const void *operation, bool active) = 0;
    virtual void sendSessionLogInformation(const SessionLogReport &report) = 0;
    virtual void displayLogView() = 0;
    virtual void upgrade() = 0;
    virtual void setDisplayRefreshGuide(bool shown) = 0;
    // Measures the quota and the space used on the drive again (after an operation).
    virtual void calQuota() = 0;
    // An operation's engine refused the account's private key: the private-key page asks for
    // the account's own key (TXMainController::privateKeyRefused). True when it does.
    virtual bool privateKeyRefused(const QString &reason) = 0;

    // Who writes the drive's index now: what every operation on stored items asks the index
    // gate when it acts.
    virtual IndexGate::Writers indexWriters() const = 0;
    // The account whose stored items the pages act on, by the name its scheduled jobs carry.
    virtual QString indexAccount() const = 0;

    static inline const QString kChangeUntriedText =
        QStringLiteral("Items on the backup drive cannot be changed now: %1");
    static inline const QString kBackupStartingText =
        QStringLiteral("A backup of this account is starting; try again when it ends.");

    // The computer folder an operation acts in (see chosenComputerFolder), read once at its entry;
    // nothing once an alert has said why the setting cannot be read.
    std::optional<QString> computerFolderForOperation(AlertPresenter &alerts) const;
    // The index's writers at the moment an operation on stored items acts, after its questions:
    // true to go; false once an alert has said why it is held.
    bool indexLetsGo(AlertPresenter &alerts, IndexGate::Use use, bool folderAmongItems) const;
    // Both, for an operation whose entry is the gate: the computer folder it acts in, to go;
    // nothing once an alert has said why it is held.
    std::optional<QString> passesIndexGate(AlertPresenter &alerts, IndexGate::Use use, bool folderAmongItems) const;

    // A change of stored items let go: the marker it holds until it has ended, so that no
    // scheduled job of the account starts beside it, and the computer folder it acts in.
    struct Change
    {
        SidecarLock marker;
        QString computerFolder;
    };
    // The gate for a change of stored items (delete, rename, Cleanup Now); none once an alert
    // has said why it is held. A job that a change finds starting is running.
    std::optional<Change> holdForChange(AlertPresenter &alerts, bool folderAmongItems) const;

private:
    // Why a change is held while a backup's claim keeps the marker: the backup the status plist
    // names (a scheduled job, or a Backup Now in another window), or one that is starting.
    QString busyMarkerText() const;
};
