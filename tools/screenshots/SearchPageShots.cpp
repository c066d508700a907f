/*
 * Drives the search page through a search and then a restore, saving a picture at each stage. It
 * types a query into the sidebar's search field and waits until the search has ended with at least
 * one row. It checks the first and last rows, then clicks restore while a SlowedEngine lives, so
 * the restore runs slowly enough to be pictured first in the sidebar's box and then in the page's
 * progress pane. A handler set on `alerts` saves the finish message and flags completion, and it
 * is cleared before returning.
 */
#include "SearchPageShots.h"
#include "SlowedEngine.h"

#include "client/browser/views/RestoreTab.h"
#include "client/browser/views/SearchPageView.h"
#include "client/browser/views/SearchTab.h"
#include "client/browser/views/SearchTableModel.h"
#include "client/common/views/ProgressPaneView.h"
#include "client/shell/views/sidebar/Sidebar.h"
#include "client/shell/views/sidebar/TXTabViewController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

// What the pictures wait for is named after the page.
const QString kSearchPageName = QStringLiteral("Search page");

void saveSearchPage(TXTabViewController &tabs, SearchTab &search, PictureAlerts &alerts,
                    const BackupPagePictures &pictures)
{
    // Files of three folders hold an "a" in their names or folders.
    tabs.sidebar()->mSearchField()->setText(QStringLiteral("a"));
    tabs.search();
    // If the search never ends with a row, nothing further is pictured and no restore is started.
    if (!waitForPicture(kSearchPageName,
                        [&search] { return !search.controller.isSearching() && search.model->rowCount() > 0; }))
        return;
    SearchTableModel &model = *search.model;
    // Only row 0 and the last row are checked. With a single row both are 0, so the same row is
    // checked twice.
    for (int row : {0, model.rowCount() - 1})
        model.setData(model.index(row, SearchTableModel::NameColumn), Qt::Checked, Qt::CheckStateRole);
    pictures.save("search-page-results");

    // Lives until the function returns, so the whole restore clicked below runs slowed. Its
    // destructor removes the scenario variable again.
    const SlowedEngine slowed(QStringLiteral("screenshots-search-scenario"));
    bool finished = false;
    // Captures `pictures` and the local `finished` by reference. This holds only because the
    // handler is cleared before the function returns.
    alerts.shown = [&](const AlertRequest &alert, QWidget *panel) {
        if (alert.message.startsWith(QLatin1String("Restore operation has been completed"))) {
            pictures.saveWith("search-page-restore-finished", panel);
            finished = true;
        }
    };
    search.page->restoreButton()->click();
    // The restore shows first in the sidebar's box; a click on it brings the page's pane forward.
    if (waitForPicture(kSearchPageName, [&search] { return search.restoreTab.restore.isRestoreRunning(); })) {
        pictures.save("search-page-restore-in-sidebar");
        emit tabs.sidebar()->showRestoreProgress();
        const ProgressPaneView &pane = *search.page->progressPane();
        // The page's progress pane is pictured once its file label shows a path, not before.
        if (waitForPicture(kSearchPageName, [&pane] { return !pane.filePathLabel()->text().isEmpty(); }))
            pictures.save("search-page-restore-running");
    }
    // Allows 120 seconds for the finish alert, since the slowed engine holds back each line it
    // writes (1500 ms by default).
    waitForPicture(
        kSearchPageName, [&finished] { return finished; }, std::chrono::seconds(120));
    // Cleared so that later alerts do not call into a handler whose captured locals are gone.
    alerts.shown = nullptr;
}
