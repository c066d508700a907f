/*
 * Builds the Search page: a vertical splitter holding the results table, a progress pane below it
 * and, once set, a version pane, followed by a status row, a destination row and a button row. The
 * constructor runs buildTable, buildRows, layOut and buildMenu in that order over widgets already
 * made in the initializer list. The context menu stores the clicked row in mClickedRow and asks
 * the controller which entries are enabled for that row. Each entry then reports its item and that
 * row through menuItemTriggered. The two panes below the table never show together, and the
 * destination controls' visibility is recomputed from the mPaneShown and mControlsHiddenByPrompt
 * flags.
 */
#include "client/browser/views/SearchPageView.h"

#include "client/browser/views/SearchTableModel.h"
#include "client/browser/views/VersionPaneView.h"
#include "client/common/views/ProgressPaneView.h"
#include "desktop/kit/views/TXAnimatedTextField.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The fixed height of a pane below the table.
constexpr int kBelowTableHeight = 220;

}  // namespace

// Members are built in their declaration order, and mSplitView is declared before the table and
// progress pane that take it as their parent, so moving it below them in the header would hand
// them an unbuilt splitter.
SearchPageView::SearchPageView(SearchController &controller, ProgressViewController &progress, SearchTableModel &model,
                               QWidget *parent)
    : QWidget(parent)
    , mController(controller)
    , mSplitView(new QSplitter(Qt::Vertical, this))
    , mTableView(new QTableView(mSplitView))
    , mProgressPane(new ProgressPaneView(progress, mSplitView))
    , mContinuousProgress(new QProgressBar(this))
    , mOpLabel(new TXAnimatedTextField(this))
    , mOutputLabel(new TXAnimatedTextField(this))
    , mRestoreLocationLabel(new QLabel(tr("Restore location:"), this))
    , mRestoreDestinationLabel(new QLabel(this))
    , mrRestoreDestinationButton(new QPushButton(tr("Browse..."), this))
    , mBackButton(new QPushButton(tr("Back to Restore"), this))
    , mHelpButton(new QPushButton(tr("Help"), this))
    , mDeleteButton(new QPushButton(tr("Delete"), this))
    , mShareButton(new QPushButton(tr("Share"), this))
    , mRestoreButton(new QPushButton(tr("Restore"), this))
    , mRuvoMenu(new QMenu(this))
{
    buildTable(model);
    buildRows();
    layOut();
    buildMenu();
}

void SearchPageView::buildTable(SearchTableModel &model)
{
    // The view does not take ownership of the model; the tab reparents the model to this page
    // after the page is made.
    mTableView->setModel(&model);
    mTableView->setIconSize(QSize(16, 16));
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->setShowGrid(false);
    mTableView->setWordWrap(false);
    // The Name column shows each result's full path, so eliding in the middle keeps both the
    // leading folders and the file name in view.
    mTableView->setTextElideMode(Qt::ElideMiddle);
    mTableView->verticalHeader()->hide();
    // Rows of one height: the table lays out a large result without measuring every row.
    mTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mTableView->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView *header = mTableView->horizontalHeader();
    // Name takes whatever width is left after the three fixed columns, which need 90 + 90 + 150 =
    // 330 pixels.
    header->setSectionResizeMode(SearchTableModel::NameColumn, QHeaderView::Stretch);
    header->resizeSection(SearchTableModel::SizeColumn, 90);
    header->resizeSection(SearchTableModel::VersionColumn, 90);
    header->resizeSection(SearchTableModel::DateColumn, 150);
    // With a custom policy the table emits customContextMenuRequested, which buildMenu connects to
    // the shared menu.
    mTableView->setContextMenuPolicy(Qt::CustomContextMenu);

    // The pane stays hidden until a restore calls setProgressPaneShown(true).
    mProgressPane->setFixedHeight(kBelowTableHeight);
    mProgressPane->hide();
    // The user cannot drag the handle to shrink the table or a pane down to nothing.
    mSplitView->setChildrenCollapsible(false);
    mSplitView->setHandleWidth(1);
}

void SearchPageView::buildRows()
{
    // A range of 0 to 0 makes the bar an endless busy indicator, so setSpinnerRunning only has to
    // show or hide it.
    mContinuousProgress->setRange(0, 0);
    mContinuousProgress->setTextVisible(false);
    mContinuousProgress->setFixedSize(80, 12);
    mContinuousProgress->hide();

    mRestoreDestinationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mRestoreDestinationLabel->setMinimumWidth(120);
    // An ignored horizontal policy stops a long path from widening the window; the label takes
    // what the row leaves, but never less than 120 pixels.
    mRestoreDestinationLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    mRestoreButton->setToolTip(tr("Restore files"));
}

void SearchPageView::layOut()
{
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(mContinuousProgress);
    statusRow->addWidget(mOpLabel);
    statusRow->addWidget(mOutputLabel, 1);

    auto *destinationRow = new QHBoxLayout;
    destinationRow->addWidget(mRestoreLocationLabel);
    destinationRow->addWidget(mRestoreDestinationLabel, 1);
    destinationRow->addWidget(mrRestoreDestinationButton);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(mBackButton);
    buttonRow->addWidget(mHelpButton);
    // The stretch keeps Back and Help on the left and pushes Delete, Share and Restore to the
    // right.
    buttonRow->addStretch(1);
    buttonRow->addWidget(mDeleteButton);
    buttonRow->addWidget(mShareButton);
    buttonRow->addWidget(mRestoreButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(mSplitView, 1);
    layout->addLayout(statusRow);
    layout->addLayout(destinationRow);
    layout->addLayout(buttonRow);
}

void SearchPageView::buildMenu()
{
    const std::pair<SearchController::MenuItem, QString> entries[] = {
        {SearchController::MenuItem::Restore, tr("Restore")},
        {SearchController::MenuItem::Delete, tr("Delete")},
        {SearchController::MenuItem::Versions, tr("Versions")},
        {SearchController::MenuItem::Share, tr("Share")},
    };
    for (const auto &[item, title] : entries) {
        QAction *action = mRuvoMenu->addAction(title);
        // The item is stored as an int so contextMenuFor can map each action back to its MenuItem
        // when it checks the rules.
        action->setData(int(item));
        // A structured binding cannot be captured directly before C++20, hence the init-capture;
        // mClickedRow is read when the entry fires, so it holds the row from the last
        // contextMenuFor.
        connect(action, &QAction::triggered, this, [this, item = item] { emit menuItemTriggered(item, mClickedRow); });
    }
    connect(mTableView, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        // A click below the last row gives an invalid index whose row() is -1; the position is in
        // viewport coordinates, so the viewport maps it to the screen.
        contextMenuFor(mTableView->indexAt(at).row())->popup(mTableView->viewport()->mapToGlobal(at));
    });
}

QMenu *SearchPageView::contextMenuFor(int row)
{
    // The row is stored before the menu is shown, and the same menu object is re-enabled entry by
    // entry on every call.
    mClickedRow = row;
    for (QAction *action : mRuvoMenu->actions())
        action->setEnabled(mController.validateMenuItem(SearchController::MenuItem(action->data().toInt()), row));
    return mRuvoMenu;
}

void SearchPageView::setVersionPane(VersionPaneView *pane)
{
    // The pane becomes the splitter's third child, sized like the progress pane and hidden until
    // setVersionPaneShown(true).
    mVersionPane = pane;
    pane->setFixedHeight(kBelowTableHeight);
    pane->hide();
    mSplitView->addWidget(pane);
}

void SearchPageView::setSpinnerRunning(bool animating) { mContinuousProgress->setVisible(animating); }

void SearchPageView::setOperationName(const QString &text) { mOpLabel->setAnimatedText(text); }

void SearchPageView::displayMessage(const QString &text) { mOutputLabel->setAnimatedText(text); }

void SearchPageView::setVersionColumnHidden(bool hidden)
{
    mTableView->setColumnHidden(SearchTableModel::VersionColumn, hidden);
}

void SearchPageView::setRestoreButtonEnabled(bool enabled)
{
    mRestoreButton->setEnabled(enabled);
    mRestoreButton->setToolTip(enabled ? tr("Restore files") : tr("Restore in progress"));
}

void SearchPageView::setDestinationButtonEnabled(bool enabled) { mrRestoreDestinationButton->setEnabled(enabled); }

void SearchPageView::setDestinationControlsHidden(bool hidden)
{
    mControlsHiddenByPrompt = hidden;
    updateDestinationControls();
}

void SearchPageView::showRestoreDestination(const QString &path)
{
    mRestoreDestinationLabel->setText(path);
    mRestoreDestinationLabel->setToolTip(path);
}

void SearchPageView::setProgressPaneShown(bool shown)
{
    // Showing the progress pane hides the version pane first; that call passes false, so it never
    // calls back here.
    if (shown)
        setVersionPaneShown(false);
    mPaneShown = shown;
    mProgressPane->setVisible(shown);
    updateDestinationControls();
}

void SearchPageView::setVersionPaneShown(bool shown)
{
    // Before setVersionPane has been called, this does nothing.
    if (!mVersionPane)
        return;
    // The progress pane is hidden only when it is showing, and that call passes false, so the two
    // setters cannot recurse into each other.
    if (shown && mPaneShown)
        setProgressPaneShown(false);
    mVersionPane->setVisible(shown);
}

// isHidden reports the pane's own state, so the answer stays true even while the whole page is off
// screen.
bool SearchPageView::isVersionPaneShown() const { return mVersionPane && !mVersionPane->isHidden(); }

void SearchPageView::updateDestinationControls()
{
    // The chooser shows only when neither flag is set: for example, while a restore runs with the
    // prompt off, the button hides but both labels stay.
    mrRestoreDestinationButton->setVisible(!mControlsHiddenByPrompt && !mPaneShown);
    // Where the running restore writes stays in view; only its chooser goes.
    mRestoreDestinationLabel->setVisible(!mControlsHiddenByPrompt);
    mRestoreLocationLabel->setVisible(!mControlsHiddenByPrompt);
}
