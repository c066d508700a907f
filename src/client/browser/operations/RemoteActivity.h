#pragma once

#include "client/common/pages/PageHost.h"
#include "index/manager/IndexGate.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class AlertPresenter;
class OperationsHost;
class RemoteActivityView;

// The state every operation of the destination tree shares: the spinner with
// the program's operation flag, the operation and status lines, the refusal of
// what lists the index while it is rebuilt, and the index gate of the operations
// on stored items.
class RemoteActivity
{
public:
    static inline const QString kNoDriveText =
        QStringLiteral("The backup drive or your data on it cannot be found. Attach the drive and try again.");

    RemoteActivity(OperationsHost &host, AlertPresenter &alerts);

    void setView(RemoteActivityView *view) { mView = view; }
    OperationsHost &host() const { return mHost; }

    // True (after the alert) while the index is rebuilt: the action starts nothing.
    bool refusedWhileReIndexing();
    // The computer folder an operation acts in, read once at its start; none after the alert
    // (traced) while the setting cannot be read.
    std::optional<QString> computerFolderForOperation();
    // The index gate at the moment an operation on stored items acts: the computer folder it acts
    // in, read there for the whole operation, to go; nothing after the alert.
    std::optional<QString> passesIndexGate(IndexGate::Use use, bool folderAmongItems);
    // The same for a change of stored items: the marker the change holds until it has ended, and
    // its computer folder (see PageHost::holdForChange); none after the alert.
    std::optional<PageHost::Change> holdForChange(bool folderAmongItems);

    // The drive's mount point ("" when no drive is chosen or it is not attached).
    QString volumePath() const;
    // The user's data root on the attached drive ("<volume>/<brand folder>/<user>");
    // "" when the drive or the folder is missing.
    QString dataRoot() const;
    // The computer folder below the data root ("/Office") for the folder the user chose
    // ("" for none, see ComputerFolder); "" where the mode keeps none.
    QString computerFolderOnDrive(const QString &chosenFolder) const;
    // The engine of the account and mode.
    QString executorPath() const;

    // The spinner with the operation's name; it also marks the operation (its
    // token, the operation itself) as running.
    void startAnimation(const void *operation, const QString &operationName);
    // The operation has ended. The spinner stops and the operation line clears
    // only when no other operation runs; else the line names the one started last.
    void stopAnimation(const void *operation);
    void displayMessage(const QString &text);
    // A modal alert under the application's name with one "OK" button.
    void inform(const QString &text);
    // "Yes" and "No" under the application's name; true for "Yes".
    bool confirm(const QString &question);

private:
    OperationsHost &mHost;
    AlertPresenter &mAlerts;
    RemoteActivityView *mView = nullptr;
    QList<std::pair<const void *, QString>> mRunning;  // in the order they started
};
