/*
 * Test doubles for the browser's folder listing, host, folder chooser, workspace and key search:
 * each records what the code under test asks and answers from fields a test sets. Listings and
 * searches never report on their own; a test drives them through finish, fail, rows and
 * lateResult, which call the receiver the base class holds. The host's answers come from plain
 * fields, and indexWriters gathers four of them into the gate's writers. The folder chooser pops
 * scripted answers in order, and an empty script answers as Cancel.
 */
#pragma once

#include "client/browser/host/FolderChooser.h"
#include "client/browser/host/OperationsHost.h"
#include "client/browser/host/Workspace.h"
#include "client/browser/search/KeySearch.h"
#include "client/browser/tree/RemoteFolderListing.h"
#include "common/account/User.h"
#include "engine/controllers/RuvoDeleteController.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <deque>
#include <optional>

// Listings that end only when a test says so.
class ManualFolderListing : public RemoteFolderListing
{
public:
    // Only records the path; nothing reaches the receiver until finish or fail names it, so the
    // test decides the order in which results arrive.
    void list(const QString &folderPath) override { running.append(folderPath); }
    void cancelAll() override
    {
        // Counts the call and forgets every running listing, so a later finish or fail of one of
        // them returns false and tells the receiver nothing.
        ++cancels;
        running.clear();
    }

    // Ends the listing of the folder as the index would; false when none runs.
    bool finish(const QString &folderPath, const QList<RemoteEntry> &entries)
    {
        // removeOne takes out only the first matching path, so two listings of one folder need two
        // finishes.
        if (!running.removeOne(folderPath))
            return false;
        receiver()->folderListed(folderPath, entries);
        return true;
    }
    bool fail(const QString &folderPath)
    {
        if (!running.removeOne(folderPath))
            return false;
        receiver()->folderListingFailed(folderPath);
        return true;
    }
    // A result that arrives for a listing that was forgotten.
    void lateResult(const QString &folderPath, const QList<RemoteEntry> &entries)
    {
        // No check against running: the receiver gets the rows even after cancelAll or a finish of
        // that folder.
        receiver()->folderListed(folderPath, entries);
    }

    QStringList running;
    int cancels = 0;
};

// The folder flag is true and the last three fields are left empty.
inline RemoteEntry folderEntry(const QString &name) { return {name, true, {}, {}, {}}; }
inline RemoteEntry fileEntry(const QString &name, const QString &size = "10")
{
    // Every file entry carries the same date and "1" as its last field; only the name and the size
    // vary.
    return {name, false, size, "2026-12-01 10:00:00 +0000", "1"};
}

// The main controller and sidebar, recording what the Restore page and the tree's operations tell them.
class FakeBrowserHost : public OperationsHost
{
public:
    // An operation counts as active while its pointer is in activeOperations, which
    // setOperationActive fills and empties.
    bool isOperationActive() const override { return !activeOperations.isEmpty(); }
    void setReIndexInProgress(bool inProgress) override { reIndexing = inProgress; }
    RuvoDeleteController &deleteController() override { return deletes; }
    void addFilesToDelete(const QStringList &indexPaths) override { indexDeletes << indexPaths; }
    void displaySearchView(const QString &key) override { searches << key; }

    bool isReIndexInProgress() const override { return reIndexing; }
    QString currentDestinationDrive() const override { return volumeName; }
    // "/Office"; with cutAfterRead the file is cut once it has been read: every later read finds it damaged.
    std::optional<QString> chosenComputerFolder(QString *error) const override
    {
        // Once cut, every read fails; the refusal text is written only when the caller passes an
        // error string.
        if (computerFolderCut) {
            if (error)
                *error = kComputerFolderRefusal;
            return std::nullopt;
        }
        // With cutAfterRead the first read still returns "/Office" and sets the mutable flag, so
        // read one gives "/Office" and read two gives nullopt with kComputerFolderRefusal.
        computerFolderCut = cutAfterRead;
        return "/Office";
    }
    bool isAppInBackupMode() const override { return backupMode; }
    const User &userObject() override { return account; }
    UserPreferences getPreferencesSettingForUser(const QString &) const override
    {
        // A fresh UserPreferences is built from the map at each call, so a change to preferences
        // shows in the next call.
        return UserPreferences(preferences);
    }
    void setOperationActive(const void *operation, bool active) override
    {
        if (active)
            activeOperations.insert(operation);
        else
            activeOperations.remove(operation);
    }
    void sendSessionLogInformation(const SessionLogReport &report) override { reports.append(report); }
    void displayLogView() override {}
    void upgrade() override {}
    void setDisplayRefreshGuide(bool) override {}
    void calQuota() override {}
    bool privateKeyRefused(const QString &reason) override
    {
        refusedKeys.append(reason);
        // Every refusal is recorded and answered with true.
        return true;
    }
    void setUserAndProxyToObject(TXEngineController &controller) override { controller.userInfo() = account; }
    void setRestoreMiniProgressHidden(bool hidden) override { miniProgressHidden = hidden; }
    void setRestoreMiniPercentage(const QString &text) override { miniPercentage = text; }
    void setSearchInProgress(bool) override {}
    void setRestoreRunning(bool running) override { restoreRunning = running; }
    bool isIndexCatchingUp() const override { return indexCatchingUp; }
    IndexGate::Writers indexWriters() const override
    {
        // reIndexing, scheduledBackup and indexCatchingUp fill the struct's first three members in
        // order; backupNow is assigned by name afterwards.
        IndexGate::Writers writers{reIndexing, scheduledBackup, indexCatchingUp};
        writers.backupNow = backupNow;
        return writers;
    }
    QString indexAccount() const override { return "tester"; }
    bool isVersionRestoreRunning() const override { return versionRestoring; }
    void cancelVersionRestore() override { ++versionCancels; }

    static inline const QString kComputerFolderRefusal = "The computer folder setting cannot be read (cut).";
    bool cutAfterRead = false;
    mutable bool computerFolderCut = false;

    QStringList refusedKeys;
    bool reIndexing = false;
    QString volumeName = "Drive";
    bool backupMode = true;
    User account;
    QVariantMap preferences;
    QSet<const void *> activeOperations;  // the operations that mark themselves running
    QList<SessionLogReport> reports;
    bool miniProgressHidden = true;
    QString miniPercentage;
    bool restoreRunning = false;
    bool versionRestoring = false;
    bool indexCatchingUp = false;
    bool scheduledBackup = false;
    bool backupNow = false;  // another window's Backup Now of the account
    int versionCancels = 0;
    RuvoDeleteController deletes;
    QStringList indexDeletes;
    QStringList searches;
};

// Answers the folder choosers from a script: a folder, or none for Cancel. The
// prompt's box is clicked as the script says before the answer.
class ScriptedFolderChooser : public FolderChooser
{
public:
    // folder nullopt stands for Cancel; boxClicks are passed one by one to the prompt's callback
    // before the folder is returned.
    struct Answer
    {
        std::optional<QString> folder;
        QList<bool> boxClicks;
    };

    std::optional<QString> chooseFolder(const QString &startFolder) override
    {
        starts.append(startFolder);
        // The plain chooser has no box: next gets an empty callback, so any scripted box clicks of
        // this answer are dropped.
        return next({}).folder;
    }
    std::optional<QString> chooseFolderWithPromptBox(const QString &startFolder,
                                                     const std::function<void(bool)> &boxClicked) override
    {
        starts.append(startFolder);
        // prompts counts only the chooser with a box, while starts records the start folder of
        // both.
        ++prompts;
        const Answer answer = next(boxClicked);
        return answer.folder;
    }

    std::deque<Answer> answers;
    QStringList starts;
    int prompts = 0;

private:
    Answer next(const std::function<void(bool)> &boxClicked)
    {
        // An exhausted script answers with a default Answer: no folder and no clicks.
        if (answers.empty())
            return {};
        Answer answer = answers.front();
        answers.pop_front();
        for (bool ticked : answer.boxClicks)
            if (boxClicked)
                boxClicked(ticked);
        return answer;
    }
};

class RecordingWorkspace : public Workspace
{
public:
    bool openFolder(const QString &path) override
    {
        opened.append(path);
        // Both open calls record the request even when opens is false.
        return opens;
    }
    bool openURL(const QUrl &address) override
    {
        openedAddresses.append(address);
        return opens;
    }
    bool opens = true;  // false: as without a file viewer or web browser
    QStringList opened;
    QList<QUrl> openedAddresses;
};

// Key searches that report only when a test says so.
class ManualKeySearch : public KeySearch
{
public:
    struct Started
    {
        quint64 search;
        QString key;
        QString root;
        bool showHidden;
    };

    void start(quint64 search, const QString &key, const QString &root, bool showHidden) override
    {
        started.append({search, key, root, showHidden});
        // running stays true until cancel, finish or fail; rows leaves it as it is.
        running = true;
    }
    void cancel() override
    {
        ++cancels;
        running = false;
    }
    bool isRunning() const override { return running; }

    // What the index reports for the search of that number, whether it is the latest or not.
    void rows(quint64 search, const QList<FileSystemNode> &rows) { receiver()->searchReceivedRows(search, rows); }
    void finish(quint64 search)
    {
        // Clears running whatever the search number, even one older than the latest.
        running = false;
        receiver()->searchFinished(search);
    }
    void fail(quint64 search, const QString &failure)
    {
        running = false;
        receiver()->searchEnded(search, failure);
    }
    // The number of the last started search, or 0 when none has started.
    quint64 latest() const { return started.isEmpty() ? 0 : started.last().search; }

    QList<Started> started;
    bool running = false;
    int cancels = 0;
};

inline FileSystemNode searchRow(const QString &path, const QString &versions = "1")
{
    // Every search row has the same size text, date and true flag; only the path and versions
    // vary.
    return FileSystemNode(path, "10 B", "2026-12-01 10:00:00 +0000", true, versions);
}
