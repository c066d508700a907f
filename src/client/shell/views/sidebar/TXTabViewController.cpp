/*
 * Ties the sidebar to the pages. setControllers makes a ground view the window's content, fills a
 * tab view with placeholder pages that setPageView later replaces, builds the sidebar and title
 * strip, and lays everything out again on each resize. The sidebar's row, search and progress
 * signals arrive here: a row shows the tab of the same number, and a search opens the Search or
 * Trash tab depending on the search field's placeholder, which serves as the trash marker.
 * setControllers has to run before the other methods, except layOut, which returns early without a
 * window.
 */
#include "client/shell/views/sidebar/TXTabViewController.h"

#include "client/shell/sidebar/TXTabViewControllerDelegate.h"
#include "client/shell/views/frame/TXMainWindow.h"
#include "client/shell/views/sidebar/FrameButtons.h"
#include "desktop/kit/views/ClientArtwork.h"
#include "desktop/kit/views/TXGroundView.h"
#include "desktop/kit/views/TXTabView.h"

#include <QLineEdit>
#include <QPushButton>

#include <utility>

using namespace SidebarRules;

namespace {

// The pages lie to the right of the sidebar, their top beside its first row.
constexpr int kPageLeft = Sidebar::kLeft + Sidebar::kWidth + 4;
// kPageLeft = 6 + 196 + 4 = 206 and kPageTop = 50 - 2 = 48.
constexpr int kPageTop = Sidebar::kFirstRowTop - 2;

}  // namespace

TXTabViewController::TXTabViewController(TXTabViewControllerDelegate *delegate, Timings timings, QObject *parent)
    : QObject(parent)
    , mDelegate(delegate)
    , mSidebar(delegate, timings)
{
    // Only these five sidebar signals are handled here; the sidebar's other signals are left for
    // other listeners.
    connect(&mSidebar, &Sidebar::rowSelected, this, &TXTabViewController::rowSelected);
    connect(&mSidebar, &Sidebar::searchEntered, this, &TXTabViewController::search);
    connect(&mSidebar, &Sidebar::backupOrSyncSetViewChanged, this, &TXTabViewController::backupOrSyncSetViewChanged);
    connect(&mSidebar, &Sidebar::showBackupProgress, this, &TXTabViewController::showBackupProgress);
    connect(&mSidebar, &Sidebar::showRestoreProgress, this, &TXTabViewController::showRestoreProgress);
}

TXTabViewController::~TXTabViewController() = default;

void TXTabViewController::setControllers(TXMainWindow *window)
{
    mWindow = window;
    mainBGView = new TXGroundView;
    window->setContentView(mainBGView);

    mTabView = new TXTabView(mainBGView);
    // Placeholder pages keep every tab index valid until setPageView replaces them.
    for (int tab = 0; tab < kTabCount; ++tab)
        mTabView->addPage(new QWidget);
    // Six titles, one per tab in order, so titles.at needs kTabCount to be six or fewer; the fifth
    // tab has no title.
    const QStringList titles = {tr("Backup"), tr("Restore"), tr("Session logs"), tr("Search"), QString(), tr("Trash")};
    for (int tab = 0; tab < kTabCount; ++tab)
        mTabView->setPageTitle(tab, titles.at(tab));

    mSidebar.build(mainBGView);
    buildTitleStrip(window);
    connect(window, &TXMainWindow::resized, this, &TXTabViewController::layOut);
    // Called once here, so the first frame is laid out before any resize arrives.
    layOut();
    displayBackupView();
}

void TXTabViewController::setPageView(Tab tab, QWidget *page) { mTabView->replacePage(int(tab), page); }

void TXTabViewController::showTab(Tab tab) { mTabView->setCurrentIndex(int(tab)); }

void TXTabViewController::buildTitleStrip(TXMainWindow *window)
{
    mLogoButton = FrameButtons::imageButton(QStringLiteral("portable_logo.png"), mainBGView);
    connect(mLogoButton, &QPushButton::clicked, this, &TXTabViewController::openProductPage);
    // Parented to the window rather than the ground view and handed to addViewToTitleBar, which
    // keeps it at the right of the title strip whatever x is passed.
    mLoginButton = new QPushButton(QStringLiteral("Login to your account "), window);
    mLoginButton->setCursor(Qt::PointingHandCursor);
    mLoginButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: bold; border: 1px solid rgba(255,255,255,120);"
                       " border-radius: 11px; padding: 3px 14px; background: rgba(255,255,255,40); }"
                       "QPushButton:hover { background: rgba(255,255,255,80); }"));
    connect(mLoginButton, &QPushButton::clicked, this, &TXTabViewController::loginButtonClicked);
    // Placed from x 300 like the original, which keeps it to the right of the logo.
    window->addViewToTitleBar(mLoginButton, 300.0);
}

void TXTabViewController::layOut()
{
    // Before setControllers there is nothing to place.
    if (!mWindow)
        return;
    const int width = mWindow->width();
    const int height = mWindow->height();
    mainBGView->setGeometry(0, 0, width, height);
    mLogoButton->setGeometry(12, 6, 200, 30);
    // Example: a 900 x 600 window gives the pages x 206, y 48, 686 wide and 540 high.
    mTabView->setGeometry(kPageLeft, kPageTop, width - kPageLeft - Sidebar::kMargin,
                          height - kPageTop - Sidebar::kMargin - 4);
    // Runs after the ground view is sized, since the sidebar anchors its scheduler group to the
    // ground's height.
    mSidebar.layOut();
}

Tab TXTabViewController::selectedTab() const { return Tab(mTabView->currentIndex()); }

void TXTabViewController::rowSelected(int row)
{
    // Only rows Backup to Log switch the tab; a -1 during a selection move skips that, but the
    // ground is still repainted.
    if (row >= kBackupRow && row <= kLogRow) {
        showTab(Tab(row));
        mainBGView->setItemSelected(row);
        if (row == kRestoreRow)
            emit reloadRemoteView();
    }
    mainBGView->update();
    if (row == kLogRow)
        emit reloadLogView();
    if (row == kBackupRow)
        setSearchInProgress(false);
    // Each guide flag is one-shot: std::exchange clears it as it is read, so its signal goes out
    // on the first Restore selection after it was set; both can fire in one call, the refresh
    // guide first.
    if (row == kRestoreRow && std::exchange(mDisplayRefreshGuide, false))
        emit displayRemoteRefreshGuide();
    if (row == kRestoreRow && std::exchange(mRegularGuideDisplay, false))
        emit displayRemoteGuide();
}

void TXTabViewController::displayRemoteView()
{
    searchField().setPlaceholderText(kSearchPlaceholder);
    // Returns to the row remembered when the last search or trash view was opened.
    mSidebar.selectRow(mLastSelectedIndex);
}

void TXTabViewController::search()
{
    // While a re-index runs, the search is refused with an alert and the current row is not
    // remembered.
    if (mDelegate->isReIndexInProgress()) {
        emit reIndexAlertRequested(QStringLiteral("Unable to proceed as database re-indexing is underway."));
        return;
    }
    mLastSelectedIndex = mSidebar.selectedRow();
    // An empty search still records the current row but opens nothing.
    if (searchField().text().isEmpty())
        return;
    // The choice is read before displayRestoreView runs; the search or trash page is then opened
    // after it.
    const bool trash = searchField().placeholderText() == kTrashPlaceholder;
    displayRestoreView();
    trash ? displayTrashView() : displaySearchView();
}

void TXTabViewController::displaySearchView()
{
    displaySearchViewForMenu();
    emit displaySearchRequested(searchField().text(), QString());
}

void TXTabViewController::displayTrashView()
{
    searchField().setPlaceholderText(kTrashPlaceholder);
    mLastSelectedIndex = mSidebar.selectedRow();
    displayRestoreView();
    showTab(Tab::Trash);
    // An empty field asks for every entry with "*", and the second argument is the root "/";
    // search only reaches here with text, so "*" comes only from calls made with an empty field.
    emit displayTrashRequested(searchField().text().isEmpty() ? QStringLiteral("*") : searchField().text(),
                               QStringLiteral("/"));
}

void TXTabViewController::displaySearchViewForMenu()
{
    // Unlike displaySearchView, no search request goes out; only the row is remembered and the tab
    // shown.
    mLastSelectedIndex = mSidebar.selectedRow();
    showTab(Tab::Search);
}

void TXTabViewController::displayTrashViewForMenu()
{
    searchField().setPlaceholderText(kTrashPlaceholder);
    mLastSelectedIndex = mSidebar.selectedRow();
    showTab(Tab::Trash);
}

void TXTabViewController::setLogoForMainScreen(bool mainScreen)
{
    const QPixmap logo =
        ClientArtwork::image(mainScreen ? QStringLiteral("portable_logo.png") : QStringLiteral("TXMiniLogo.png"));
    mLogoButton->setIcon(logo);
    // The icon size follows the image's device-independent size, so a high-density image is not
    // drawn at its pixel size.
    mLogoButton->setIconSize(logo.deviceIndependentSize().toSize());
}

void TXTabViewController::setSearchFieldText(const QString &key) { searchField().setText(key); }

void TXTabViewController::clearSearchField() { searchField().clear(); }
