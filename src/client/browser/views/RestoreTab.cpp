#include "client/browser/views/RestoreTab.h"

#include "client/browser/views/RemoteTreeModel.h"
#include "client/browser/views/RestorePageView.h"
#include "client/browser/views/VersionPaneView.h"
#include "client/shell/views/frame/ClientShell.h"
#include "client/shell/views/frame/ClientWindows.h"
#include "client/shell/views/frame/TXMainWindow.h"
#include "client/shell/views/sidebar/Sidebar.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/files/TXSupportFileManager.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/QLLocalizedString.h"
#include "index/IndexHealth.h"
#include "index/journals/JournalFiles.h"
#include "session/manager/RuvoBackupManager.h"
#include "session/xattr/TXXattrBackupManager.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTreeView>

std::function<void(TXEngineController &)> RestoreTab::accountFields(ClientShell &shell)
{
    return [&shell](TXEngineController &controller) { shell.mainController().fillEngineController(controller); };
}

RestoreTab::RestoreTab(ClientShell &shell, AlertPresenter *alerts, FolderChooser *chooser,
                       RemoteGuideTimings guideTimings, Workspace *workspaceOverride,
                       RemoteOperations::Services operationServices)
    : shell(shell)
    , dialogs(shell.windows().mainWindow())
    , workspace(workspaceOverride ? *workspaceOverride : desktop)
    , host(shell.mainController(), shell.windows())
    , listing(accountFields(shell))
    , tree(listing, {&PreferenceFile::ShowHiddenFilesKey,
                     // Rows to restore from: the Restore guide may show at the tab's next showing.
                     [&shell] { shell.windows().tabViewController()->setDisplayGuide(true); },
                     {},
                     [this] { return host.isIndexCatchingUp(); }})
    , restore(host, alerts ? *alerts : shell.windows().alerts(), chooser ? *chooser : dialogs, workspace, tree,
              {RuvoBackupManager::factory(),
               [](const QString &restored, const QString &stored) {
                   TXXattrBackupManager::SharedTXXattrBackupManager().resetXattributesForTimeMachine(restored, stored);
               }})
    , guides(guideTimings)
    , operations(host, alerts ? *alerts : shell.windows().alerts(), tree, workspace, std::move(operationServices))
    , model(nullptr)
    , page(nullptr)
    , versionSource(accountFields(shell))
    , versionRunner(shell.mainController().VersionRestoreController(), accountFields(shell))
    , indexWatch(nullptr)
{
    auto *pageModel = new RemoteTreeModel(tree, [this]() -> const User & { return host.userObject(); });
    page = new RestorePageView(restore, *pageModel);
    pageModel->setParent(page);
    model = pageModel;
    restore.setView(page, page->progressPane());
    guides.setView(page);
    page->attachOperations(operations, *pageModel);
    versionPage = std::make_unique<RestorePageVersionHost>(*page, restore);
    versions = std::make_unique<VersionBrowser>(VersionBrowser::Services{
        host, *versionPage, alerts ? *alerts : shell.windows().alerts(), workspace, versionSource, versionRunner});
    page->setVersionPane(new VersionPaneView(versions->versionViewController()));
    restore.setVersionBrowser(versions.get());
    QObject::connect(&operations, &RemoteOperations::versionHistoryRequested, page,
                     [this](const QString &treePath) { showVersionHistory(treePath); });

    TXMainController &mainController = shell.mainController();
    TXTabViewController &tabs = *shell.windows().tabViewController();
    QObject::connect(&mainController, &TXMainController::accountDidChange, page, [this] { reload(); });
    QObject::connect(&mainController, &TXMainController::destinationDidChange, page, [this] { reload(); });
    QObject::connect(&tabs, &TXTabViewController::backupOrSyncSetViewChanged, page, [this] { reload(); });
    QObject::connect(&tabs, &TXTabViewController::reloadRemoteView, page, [this] {
        restore.destination().setRestoreDestinationUI();
        // A backup since the last showing may have left the index lacking what it stored, noted where
        // the index folder, which refused its rows, shows no change: rebuilt, or told why it cannot be.
        operations.reIndex().checkUnlistedFiles();
        catchUpWithIndex();
    });
    QObject::connect(&tabs, &TXTabViewController::showRestoreProgress, page, [this] {
        // The pane shows on the page that started the restore.
        TXTabViewController &sidebar = *this->shell.windows().tabViewController();
        if (sidebar.isSearchInProgress())
            sidebar.displaySearchViewForMenu();
        else
            sidebar.displayRestoreView();
        restore.showProgressView();
    });
    QObject::connect(&mainController, &TXMainController::remoteGuideCalledOnce, page,
                     [this](bool calledOnce) { guides.setRemoteGuideCalledOnce(calledOnce); });
    QObject::connect(&tabs, &TXTabViewController::displayRemoteGuide, page, [this] { guides.displayGuide(true); });
    QObject::connect(&tabs, &TXTabViewController::displayRemoteRefreshGuide, page,
                     [this] { guides.displayRefreshGuide(true); });
    QObject::connect(&mainController, &TXMainController::stopAllOperations, page,
                     [this] { restore.stopAllOperations(); });
    QObject::connect(&mainController, &TXMainController::enableViewsChanged, page, [this](bool enabled) {
        page->setEnabled(enabled);
        if (!enabled)
            tree.clearWithMessage(QString());
    });
    QObject::connect(&shell.windows(), &ClientWindows::browseButtonStateChanged, page,
                     [this](const QString &state) { restore.destination().canHideBrowseButton(state); });
    tabs.setPageView(Tab::Restore, page);
    indexWatch = new QFileSystemWatcher(page);
    // The folder is the signed-in user's: watched from the first reload on.
    QObject::connect(indexWatch, &QFileSystemWatcher::directoryChanged, page, [this] { indexFolderChanged(); });
    QObject::connect(model, &QAbstractItemModel::modelReset, page, [this] { updateIndexNotice(); });
}

void RestoreTab::watchIndexFolder()
{
    const QString folder = TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder);
    if (folder.isEmpty())
        return;
    const QStringList watched = indexWatch->directories();
    // Before a drive's first backup its index folder, and maybe the folders above it, are
    // still to come: the deepest one there is watched until the next one appears.
    QString nearest = folder;
    while (!QFileInfo(nearest).isDir()) {
        const QString up = QFileInfo(nearest).absolutePath();
        if (up == nearest)
            return;
        nearest = up;
    }
    if (nearest != folder) {
        if (!watched.contains(nearest))
            indexWatch->addPath(nearest);
        return;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (!watched.contains(parent))
        indexWatch->addPath(parent);
    if (!watched.contains(folder)) {
        indexWatch->addPath(folder);
        journalsWaiting = JournalFiles::journalNames(folder);
        updateIndexNotice();
    }
}

void RestoreTab::indexFolderChanged()
{
    watchIndexFolder();
    // A writer that died noted it beside the index: the index is rebuilt from the drive.
    operations.reIndex().checkUnlistedFiles();
    const QString folder = TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder);
    // Journals in progress count too: a journal finished and merged between two looks was
    // never seen finished, but was seen being written.
    const QStringList before = std::exchange(journalsWaiting, JournalFiles::journalNames(folder));
    const bool merged = std::any_of(before.begin(), before.end(),
                                    [this](const QString &name) { return !journalsWaiting.contains(name); });
    if (merged)
        treeResetsAtMerge = tree.resets();
    updateIndexNotice();
    if (!merged)
        return;
    // The index has taken in a merge: the space used follows it.
    shell.windows().sidebar()->viewWasClicked();
}

void RestoreTab::catchUpWithIndex()
{
    // A tree emptied and listed again since the merge is not behind.
    if (treeResetsAtMerge != tree.resets() || !restore.mRestoreManager() || restore.isRestoreRunning() ||
        host.isOperationActive() || host.isReIndexInProgress())
        return;
    // The checks are the user's: the page says that the tree is behind rather than clear them.
    if (!tree.getAllSelectedNode().empty()) {
        treeResetsWhenHeldBack = tree.resets();
        updateIndexNotice();
        return;
    }
    page->refreshKeepingOpenFolders([this] { tree.refresh(); });
}

QString RestoreTab::listUpdatingNotice(qsizetype takenIn, qsizetype seen)
{
    return QLLocalizedString(kListUpdatingText) + u' ' + QLLocalizedString(kUpdatesTakenInText).arg(takenIn).arg(seen);
}

void RestoreTab::updateIndexNotice()
{
    if (journalsWaiting.isEmpty())
        journalsSeen.clear();
    for (const QString &name : std::as_const(journalsWaiting))
        journalsSeen.insert(name);
    QString text;
    if (const std::optional<QString> damage = IndexHealth::notedDamage(operations.reIndex().mainIndexPath());
        damage && !journalsWaiting.isEmpty()) {
        // Nothing is taken into a damaged index: the journals wait for the re-index the notice names.
        text = IndexHealth::damageText(*damage);
    } else if (!journalsWaiting.isEmpty()) {
        // While folders are held, the notice says how much is left to take in.
        text = listUpdatingNotice(journalsSeen.size() - journalsWaiting.size(), journalsSeen.size());
    } else if (treeResetsWhenHeldBack == tree.resets()) {
        text = QLLocalizedString(kNewerBackupText);
    }
    page->showIndexNotice(text);
}

RestoreTab::~RestoreTab()
{
    restore.setView(nullptr);
    guides.setView(nullptr);
    operations.setView(nullptr);
    delete page;  // with the model, while the tree it observes still stands
}

void RestoreTab::showVersionHistory(const QString &treePath) { versions->showVersionHistory(treePath); }

void RestoreTab::reload()
{
    // Sync mode keeps no versions: no "Version" column.
    page->treeView()->setColumnHidden(RemoteTreeModel::VersionColumn, !host.isAppInBackupMode());
    restore.destination().setRestoreDestinationUI();
    restore.restoreInitialise();
    watchIndexFolder();  // the account's own
    // Its versions lie on the drive and under the account that were.
    versions->closePane();
    if (restore.isRestoreRunning())
        return;
    if (restore.mRestoreManager()) {
        guides.hideRefreshGuide();
        // A rebuild of the index lists the tree when it ends.
        operations.reIndex().checkIndex([this] { tree.refresh(); });
    } else
        tree.clearWithMessage(RestoreController::kNoDataRootText);
}
