/*
 * Test doubles for the four collaborators the Backup tab's controller talks to: the main
 * controller, the session driver, the view and the backup tree. Each override either returns a
 * public field that a test set beforehand or records what it was told in a public field or
 * counter. A test therefore arranges state by writing fields, drives the controller, and then
 * asserts on the same fields. The driver's start calls also raise its running flag, which the
 * controller reads back through isRunning. The tree runs a test-supplied callback when asked for
 * the default set.
 */
#pragma once

#include "client/backup/now/BackupTreeActions.h"
#include "client/backup/now/BackupView.h"
#include "client/backup/now/BackupViewMainController.h"
#include "common/account/User.h"
#include "desktop/alerts/AlertPresenter.h"
#include "session/manager/SessionDriver.h"
#include "support/ScriptedAlerts.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

// The main controller and sidebar, recording what the Backup tab tells them.
class FakeBackupMainController : public BackupViewMainController
{
public:
    bool isReIndexInProgress() const override { return reIndexing; }
    QString currentDestinationDrive() const override { return volumeName; }
    // Acts like a failed read only when no folder is set. The refusal text goes into error if the
    // caller gave a place for it, and the empty optional is returned. With a folder set, error is
    // left untouched.
    std::optional<QString> chosenComputerFolder(QString *error) const override
    {
        if (!computerFolder && error)
            *error = computerFolderRefusal;
        return computerFolder;
    }
    bool isAppInBackupMode() const override { return backupMode; }
    const User &userObject() override { return account; }
    // Builds the preferences anew from the map on each call, so a test may change the map at any
    // point before the controller reads it. For example, EnableVersion set to true turns on
    // keepVersions in the request.
    UserPreferences getPreferencesSettingForUser(const QString &) const override
    {
        return UserPreferences(preferences);
    }
    // Only the flag is kept; the operation pointer is ignored.
    void setOperationActive(const void *, bool active) override { operationActive = active; }
    // Offers no queue to the controller.
    BackedUpFileQueue *backedUpFileQueue() override { return nullptr; }
    void sendSessionLogInformation(const SessionLogReport &report) override { reports.append(report); }
    void displayLogView() override { ++logViewsShown; }
    void upgrade() override { ++upgrades; }
    void setBackupMiniProgressHidden(bool hidden) override { miniProgressHidden = hidden; }
    void setBackupMiniPercentage(const QString &text) override { miniPercentage = text; }
    void setDisplayRefreshGuide(bool shown) override { refreshGuide = shown; }
    void calQuota() override { ++quotaCalls; }
    // Keeps every reason in order and reports each one as handled.
    bool privateKeyRefused(const QString &reason) override
    {
        refusedKeys.append(reason);
        return true;
    }
    IndexGate::Writers indexWriters() const override { return writers; }
    QString indexAccount() const override { return "tester"; }
    TarnixDBManager *indexManager() override { return index; }

    QStringList refusedKeys;
    IndexGate::Writers writers;
    bool reIndexing = false;
    // Not owned: the fixture holds the manager, and the field stays null unless a test starts one.
    TarnixDBManager *index = nullptr;  // the drive's index manager, when a test gives one
    QString volumeName;
    // Tests set an empty QString to mean a setting that was read and names no folder, which is a
    // different case from nullopt.
    std::optional<QString> computerFolder = "/Studio";  // none: the setting cannot be read
    QString computerFolderRefusal = "The computer folder setting cannot be read.";
    bool backupMode = true;
    User account;
    QVariantMap preferences;
    bool operationActive = false;
    QList<SessionLogReport> reports;
    int logViewsShown = 0;
    int upgrades = 0;
    bool miniProgressHidden = true;
    QString miniPercentage;
    bool refreshGuide = false;
    int quotaCalls = 0;
};

// A session driver that records its set-up and start; tests play its events.
class FakeSessionDriver : public SessionDriver
{
public:
    // Only the user's name is kept.
    void setuserInfo(const User &user) override { userName = user.UserName(); }
    QString DestinationPath() const override { return backup.destinationPath; }
    void setExecutorPath(const QString &path) override { executor = path; }
    // Keeps the whole request, so tests can check its paths and destination. The counter tells a
    // refused Backup Now (0 starts) from a started one, and DestinationPath reads back the last
    // request.
    void startBackup(const BackupRequest &request) override
    {
        backup = request;
        ++starts;
        running = true;
    }
    // Splits the request into target, folders and files, and counts restores separately from
    // backups.
    void startRestore(const RestoreRequest &request) override
    {
        restoreTarget = request.localTarget;
        restoreFolders = request.folders;
        restoreFiles = request.files;
        ++restores;
        running = true;
    }
    bool isRunning() const override { return running; }
    // The controller clears the flag at a session's end, and tests assert that it is false
    // afterwards.
    void setRunningState(bool state) override { running = state; }
    // Appends on each call, so a pause followed by a resume reads {true, false}.
    void pause(bool paused) override { pauses.append(paused); }
    void CancelBackupProcess() override { ++cancels; }
    quint64 filesConsideredforOp() const override { return 0; }
    void removeTempFilePaths() override { ++tempRemovals; }
    // Stored, already present and failed counts come from fields a test sets before ending the
    // session.
    long succesFileCount() const override { return stored; }
    long incSuccessFileCount() const override { return alreadyPresent; }
    long failureFileCount() const override { return failed; }
    bool isKeyRefused() const override { return keyRefused; }
    bool isExcludedFromBackupSet() const override { return false; }
    QStringList notices() const override { return noticesGiven; }
    unsigned excludedFilesCount() const override { return 0; }

    QString userName;
    QStringList noticesGiven;
    BackupRequest backup;  // the last backup started
    bool keyRefused = false;
    QString executor;
    int starts = 0;
    QString restoreTarget;
    QStringList restoreFolders;
    QStringList restoreFiles;
    int restores = 0;
    bool running = false;
    QList<bool> pauses;
    int cancels = 0;
    int tempRemovals = 0;
    long stored = 0;
    long alreadyPresent = 0;
    long failed = 0;
};

// Records the last state the controller put the tab's controls into. Showing the set list counts
// as hiding the progress pane, so progressShown is false after a session ends.
class FakeBackupView : public BackupView
{
public:
    void setBackupButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
    void showProgressPane() override { progressShown = true; }
    void showSetList(bool) override { progressShown = false; }
    void setVolumeChooserEnabled(bool enabled) override { chooserEnabled = enabled; }
    void setBackupPathLabelHidden(bool hidden) override { pathLabelHidden = hidden; }

    bool buttonEnabled = true;
    bool progressShown = false;
    bool chooserEnabled = true;
    bool pathLabelHidden = false;
};

class FakeBackupTree : public BackupTreeActions
{
public:
    QString selectedVolumeTitle() const override { return chosenTitle; }
    // Does nothing unless a test gave a callback. Tests use the callback to rewrite the saved set
    // the way a default selection would, or to leave it empty.
    void addDefaultBackupset() override
    {
        if (saveDefault)
            saveDefault();
    }

    QString chosenTitle;
    std::function<void()> saveDefault;
};
