/*
 * Drives the search page. It starts a key search, collects its row batches into the result list,
 * and updates the view's spinner, operation name and count line. Each search is started with a
 * generation number, and every receiver callback compares it with mGeneration, dropping reports
 * from a replaced or cleared search. The controller is the KeySearch's receiver from construction
 * until its destructor clears it. Every view call is guarded, so the controller works without a
 * view.
 */
#include "client/browser/search/SearchController.h"

#include "client/browser/host/BrowserHost.h"
#include "client/browser/search/SearchRowRules.h"
#include "client/browser/search/SearchView.h"
#include "common/account/User.h"
#include "common/preferences/PreferenceFile.h"

SearchController::SearchController(BrowserHost &host, KeySearch &search, QObject *parent)
    : QObject(parent)
    , mHost(host)
    , mSearch(search)
{
    mSearch.setReceiver(this);
}

SearchController::~SearchController() { mSearch.setReceiver(nullptr); }

void SearchController::searchforPath(const QString &key, const QString &root)
{
    // The version column is set even when the key is empty and no search starts: it shows only in
    // backup mode.
    if (mView)
        mView->setVersionColumnHidden(!mHost.isAppInBackupMode());
    if (key.isEmpty())
        return;
    emit searchWillStart();
    // Raising the number before start gives the new search one no earlier search used, so late
    // batches of the previous search fail the receiver checks.
    ++mGeneration;
    mSearchResult.clear();
    mSearching = true;
    if (mView) {
        mView->setSpinnerRunning(true);
        mView->setOperationName(QStringLiteral("Searching..."));
        mView->displayMessage(QString());
    }
    // Every account's drive index is searched, whatever the account's kind.
    mSearch.start(mGeneration, key, root, PreferenceFile::ShowHiddenFilesKey());
}

void SearchController::searchReceivedRows(quint64 search, QList<FileSystemNode> rows)
{
    if (search != mGeneration)
        return;
    // Batches are appended unsorted as they arrive, and the count line is updated each time.
    mSearchResult.append(std::move(rows));
    if (mView)
        mView->displayMessage(SearchRowRules::countLine(mSearchResult.count()));
}

void SearchController::searchFinished(quint64 search)
{
    if (search != mGeneration)
        return;
    mSearching = false;
    // Sorting by parent folder waits for the last batch, so the order changes only once.
    if (mSearchResult.count() > 0)
        mSearchResult.reorder(&SearchRowRules::sortByParentFolder);
    if (mView)
        mView->displayMessage(SearchRowRules::countLine(mSearchResult.count()));
    stopAnimation();
}

void SearchController::searchEnded(quint64 search, const QString &failure)
{
    if (search != mGeneration)
        return;
    // The rows received so far stay; a failure says why the search stopped short.
    mSearching = false;
    stopAnimation();
    // A cancel carries no failure, so the last count line stays shown.
    if (mView && !failure.isEmpty())
        mView->displayMessage(kFailedText.arg(failure));
}

void SearchController::stopAnimation()
{
    if (!mView)
        return;
    mView->setSpinnerRunning(false);
    mView->setOperationName(QString());
}

void SearchController::DisplayRemoteView()
{
    clearResults();
    emit remoteViewRequested();
}

void SearchController::clearResults()
{
    // Only a running search is cancelled. Its number is raised first, so its own searchEnded is
    // dropped too; the results are cleared either way.
    if (mSearching) {
        // What the cancelled search still reports is dropped.
        ++mGeneration;
        mSearching = false;
        mSearch.cancel();
        stopAnimation();
    }
    mSearchResult.clear();
}

void SearchController::toggleCheckBoxState(qsizetype row) { mSearchResult.toggleCheckBoxState(row); }

bool SearchController::validateMenuItem(MenuItem item, qsizetype clickedRow)
{
    // A clicked row outside the results disables every menu item.
    if (!mSearchResult.contains(clickedRow))
        return false;
    if (item == MenuItem::Versions)
        return SearchRowRules::versionsEnabled(mHost.userObject().isRuvoUser(), mSearchResult.at(clickedRow).version);
    return true;
}
