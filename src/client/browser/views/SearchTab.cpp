/*
 * Assembles the Search tab on top of the Restore tab's shared parts: searches go through the
 * Restore tab's host, restores of results drive its RestoreController, and operations and versions
 * use its workspace, version source and runner. The constructor builds the page and its version
 * pane, wires the buttons, menu and main-controller signals, and only then hands the page to the
 * tab view. Every connection uses the page as its context object, so the connections end when the
 * page is deleted. The destructor detaches each controller from the page before deleting it.
 */
#include "client/browser/views/SearchTab.h"

#include "client/browser/views/RestoreTab.h"
#include "client/browser/views/SearchPageView.h"
#include "client/browser/views/SearchTableModel.h"
#include "client/browser/views/VersionPaneView.h"
#include "client/common/views/ProgressPaneView.h"
#include "client/shell/login/AccountHosts.h"
#include "client/shell/views/frame/ClientShell.h"
#include "client/shell/views/frame/ClientWindows.h"
#include "client/shell/views/sidebar/TXTabViewController.h"

#include <QPushButton>

// Members are built in declaration order, so keySearch exists before controller, and controller
// before restore and operations, which take its results.
SearchTab::SearchTab(ClientShell &shell, RestoreTab &restoreTab, AlertPresenter *alerts)
    : shell(shell)
    , restoreTab(restoreTab)
    , alerts(alerts ? *alerts : shell.windows().alerts())
    , keySearch(RestoreTab::accountFields(shell))
    , controller(restoreTab.host, keySearch)
    , restore(controller.results(), restoreTab.restore)
    , operations(restoreTab.host, this->alerts, controller.results(), restoreTab.workspace)
    , model(nullptr)
    , page(nullptr)
{
    buildPage();
    buildVersionPane();
    connectButtons();
    connectMenu();
    connectProgram();
    shell.windows().tabViewController()->setPageView(Tab::Search, page);
}

void SearchTab::buildPage()
{
    RestoreController &restoreController = restoreTab.restore;
    // The model is made first because the page needs it at construction, then reparented so the
    // page owns it.
    auto *tableModel = new SearchTableModel(controller);
    page = new SearchPageView(controller, restoreController.progressViewController(), *tableModel);
    tableModel->setParent(page);
    model = tableModel;
    controller.setView(page);
    operations.setView(page);
    // The page's pane took the progress over when it was made; each restore hands it to the page that starts it.
    restoreController.setSearchView(page, page->progressPane());
    // The page starts with the destination the restore controller already holds.
    page->showRestoreDestination(restoreController.restoreDestination());
}

void SearchTab::buildVersionPane()
{
    RestoreController &restoreController = restoreTab.restore;
    // RestoreController::Page::Search tells the restore controller that this host belongs to the
    // search page and not to the restore page.
    versionPage = std::make_unique<RestorePageVersionHost>(*page, restoreController, RestoreController::Page::Search);
    versions = std::make_unique<VersionBrowser>(VersionBrowser::Services{restoreTab.host, *versionPage, this->alerts,
                                                                         restoreTab.workspace, restoreTab.versionSource,
                                                                         restoreTab.versionRunner});
    // The pane registers itself as the version view controller's view when it is built, and the
    // page's splitter takes ownership of it.
    page->setVersionPane(new VersionPaneView(versions->versionViewController()));
    restoreController.setVersionBrowser(versions.get(), RestoreController::Page::Search);
}

void SearchTab::connectButtons()
{
    QObject::connect(page->restoreButton(), &QPushButton::clicked, page, [this] { restore.DownloadButton(); });
    QObject::connect(page->destinationButton(), &QPushButton::clicked, page,
                     [this] { restoreTab.restore.destination().openPanel(); });
    QObject::connect(page->deleteButton(), &QPushButton::clicked, page, [this] { operations.deleteButton(); });
    QObject::connect(page->shareButton(), &QPushButton::clicked, page, [this] { operations.shareButton(); });
    QObject::connect(page->backButton(), &QPushButton::clicked, page, [this] { controller.DisplayRemoteView(); });
    QObject::connect(page->helpButton(), &QPushButton::clicked, page, [this] {
        restoreTab.workspace.openURL(
            AccountHosts::page(AccountHosts::brandWebSite(), QStringLiteral("/help/Mac/search.htm")));
    });
}

void SearchTab::connectMenu()
{
    QObject::connect(page, &SearchPageView::menuItemTriggered, page, [this](SearchController::MenuItem item, int row) {
        // The row is -1 after a click below the rows, and it can also be stale if the results
        // changed while the menu was open.
        if (!controller.results().contains(row))
            return;
        switch (item) {
        case SearchController::MenuItem::Restore:
            restore.DownloadFileMenu(row);
            break;
        case SearchController::MenuItem::Versions: {
            const FileSystemNode &file = controller.results().at(row);
            versions->showVersionHistory(StoredFileIdentity{file.path, file.folderID, file.encFileName, file.mpcName});
            break;
        }
        case SearchController::MenuItem::Delete:
            operations.DeleteFileMenu(row);
            break;
        case SearchController::MenuItem::Share:
            operations.ShareFileMenu(row);
            break;
        }
    });
    // A new search closes the version pane.
    QObject::connect(&controller, &SearchController::searchWillStart, page, [this] {
        if (versionPage->isVersionViewShown())
            versionPage->removeVersionView();
    });
}

void SearchTab::connectProgram()
{
    TXMainController &mainController = shell.mainController();
    // The search view is brought forward, the browse button is allowed to hide, and only then does
    // the search start.
    QObject::connect(&mainController, &TXMainController::searchViewRequested, page,
                     [this](const QString &key, const QString &root) {
                         shell.windows().tabViewController()->displaySearchViewForMenu();
                         restoreTab.restore.destination().canHideBrowseButton();
                         controller.searchforPath(key, root);
                     });
    QObject::connect(&controller, &SearchController::remoteViewRequested, page, [this] {
        TXTabViewController &pages = *shell.windows().tabViewController();
        pages.displayRestoreView();
        pages.clearSearchField();
    });
    QObject::connect(&mainController, &TXMainController::enableViewsChanged, page, [this](bool enabled) {
        page->setEnabled(enabled);
        // Disabling the views also drops the results, so nothing stale shows when the views are
        // enabled again.
        if (!enabled)
            controller.clearResults();
    });
    QObject::connect(&mainController, &TXMainController::accountDidChange, page, [this] { controller.clearResults(); });
}

SearchTab::~SearchTab()
{
    controller.setView(nullptr);
    operations.setView(nullptr);
    restoreTab.restore.setSearchView(nullptr, nullptr);
    restoreTab.restore.setVersionBrowser(nullptr, RestoreController::Page::Search);
    // The model set itself as the results' observer when it was built, so this link is cut before
    // the model is deleted with the page.
    controller.results().setObserver(nullptr);
    delete page;  // with the model and the version pane, while what they observe still stands
}
