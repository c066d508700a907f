#pragma once

#include "client/browser/guides/RemoteGuideController.h"
#include "client/browser/operations/RemoteOperations.h"
#include "client/browser/restore/RestoreController.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "client/browser/tree/RuvoFolderListing.h"
#include "client/browser/versions/RuvoVersionRestoreRunner.h"
#include "client/browser/versions/RuvoVersionSource.h"
#include "client/browser/versions/VersionBrowser.h"
#include "client/browser/views/MainControllerBrowserHost.h"
#include "client/browser/views/RestoreDialogs.h"
#include "client/browser/views/RestorePageVersionHost.h"

#include <QPointer>

#include <optional>

#include <memory>

class AlertPresenter;
class QFileSystemWatcher;
class ClientShell;
class RemoteTreeModel;
class RestorePageView;

// The Restore tab as the program builds it, in one place for the program, its tests
// and its screenshots: the destination tree listed from the drive's index, the
// restore over the shell's main controller and sidebar, and the page handed to the
// tab view, with its first-use guides. Messages go to alerts and folders are chosen
// by chooser when given, else the shell's alert panel and dialogs; folders and
// pages open in workspace when given, else the desktop's. The tree's operations
// (its menu, delete, rename, folder size, share, search, re-index) go with it.
struct RestoreTab
{
    static inline const QString kListUpdatingText =
        QStringLiteral("The list is being updated with the latest changes on the drive.");
    // How far the index is with the journals seen since it fell behind.
    static inline const QString kUpdatesTakenInText = QStringLiteral("%1 of %2 updates taken in.");
    static inline const QString kNewerBackupText =
        QStringLiteral("A newer backup is on the drive. Choose Refresh in the list's menu to show it (the checks "
                       "are cleared).");

    explicit RestoreTab(ClientShell &shell, AlertPresenter *alerts = nullptr, FolderChooser *chooser = nullptr,
                        RemoteGuideTimings guideTimings = {}, Workspace *workspace = nullptr,
                        RemoteOperations::Services operationServices = {});
    // The page observes the tab's controllers, so it ends first.
    ~RestoreTab();
    RestoreTab(const RestoreTab &) = delete;
    RestoreTab &operator=(const RestoreTab &) = delete;

    // The page's notice while journals wait: the list is updated, with how much is taken in.
    static QString listUpdatingNotice(qsizetype takenIn, qsizetype seen);
    // The account, drive or mode changed: a new driver, the destination, the tree listed again.
    void reload();
    // The versions of a file of the tree (its path below the data root) in the version pane.
    void showVersionHistory(const QString &treePath);
    // What fills the browser's engine controllers with the signed-in account's fields.
    static std::function<void(TXEngineController &)> accountFields(ClientShell &shell);

    ClientShell &shell;
    DialogFolderChooser dialogs;
    DesktopWorkspace desktop;
    Workspace &workspace;
    MainControllerBrowserHost host;
    RuvoFolderListing listing;
    RemoteTreeController tree;
    RestoreController restore;
    RemoteGuideController guides;
    RemoteOperations operations;
    RemoteTreeModel *model;          // owned by the page
    QPointer<RestorePageView> page;  // shown by the tab view, ended by this tab
    RuvoVersionSource versionSource;
    RuvoVersionRestoreRunner versionRunner;
    std::unique_ptr<RestorePageVersionHost> versionPage;
    std::unique_ptr<VersionBrowser> versions;
    QFileSystemWatcher *indexWatch;  // owned by the page
    QStringList journalsWaiting;     // the journals last seen in the index folder, finished or not
    QSet<QString> journalsSeen;      // every journal seen since the index last had none waiting
    // The tree's resets when journals were last merged: the same count now means it lists
    // what the index held before (none: nothing merged since the tree was made).
    std::optional<quint64> treeResetsAtMerge;
    // The tree's resets when it stayed behind the index for the user's checks (none: it did not).
    std::optional<quint64> treeResetsWhenHeldBack;

private:
    // The index folder, and its parent until the folder is made by a first backup.
    void watchIndexFolder();
    // Journals of a backup (or another writer) merged into the index leave the tree behind
    // it; the page catches up when it is next shown, not under the user's hands, and the
    // sidebar's space used is measured again at once.
    void indexFolderChanged();
    // The tree listed again with its open folders, unless the user has checked items or an
    // operation that the listing would disturb runs (then it stays behind until the next time).
    void catchUpWithIndex();
    // The page's notice: journals of the drive wait, or the tree stayed behind for the checks.
    void updateIndexNotice();
};
