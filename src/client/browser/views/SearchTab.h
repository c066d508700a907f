#pragma once

#include "client/browser/search/RuvoKeySearch.h"
#include "client/browser/search/SearchController.h"
#include "client/browser/search/SearchOperations.h"
#include "client/browser/search/SearchRestore.h"
#include "client/browser/versions/VersionBrowser.h"
#include "client/browser/views/RestorePageVersionHost.h"

#include <QPointer>

#include <memory>

class AlertPresenter;
class ClientShell;
class SearchPageView;
class SearchTableModel;
struct RestoreTab;

// The Search tab as the program builds it, for the program, its tests and its
// screenshots: the key search of the drive's index started from the sidebar's
// search field through the main controller, the results page handed to the tab
// view, and the restore, delete, share link and version pane of the results,
// which share the Restore tab's flows. Messages go to alerts when given, else the
// shell's panel.
struct SearchTab
{
    SearchTab(ClientShell &shell, RestoreTab &restoreTab, AlertPresenter *alerts = nullptr);
    // The page observes the tab's controllers, so it ends first.
    ~SearchTab();
    SearchTab(const SearchTab &) = delete;
    SearchTab &operator=(const SearchTab &) = delete;

    ClientShell &shell;
    RestoreTab &restoreTab;
    AlertPresenter &alerts;
    RuvoKeySearch keySearch;
    SearchController controller;
    SearchRestore restore;
    SearchOperations operations;
    SearchTableModel *model;        // owned by the page
    QPointer<SearchPageView> page;  // shown by the tab view, ended by this tab
    std::unique_ptr<RestorePageVersionHost> versionPage;
    std::unique_ptr<VersionBrowser> versions;

private:
    // The results page with its table, handed to the search and its operations.
    void buildPage();
    // The page's version pane, over the Restore tab's version source and runner.
    void buildVersionPane();
    // The page's buttons: restore, destination, delete, share link, back and help.
    void connectButtons();
    // The results' context menu, and the pane's closing at a new search.
    void connectMenu();
    // The main controller's search requests, account changes and the views' state.
    void connectProgram();
};
