/*
 * Builds the Restore page's widgets and keeps their visibility in step. The tree sits at the top
 * of a vertical splitter, with the progress pane or the version pane below it, never both. The
 * status row and the bottom row lie beneath. Construction runs buildTree, buildRows, layOut and
 * connectControls; attachOperations later adds the context menu, the Delete and Share buttons and
 * the rename guard. Before a refresh, the paths of expanded folders are collected into
 * mFoldersToReopen; as the model inserts rows again, matching folders are expanded once each
 * insertion has finished. The guide images float over the tree and the bottom row, and placeGuides
 * moves them whenever the tree or the Restore button moves or resizes.
 */
#include "client/browser/views/RestorePageView.h"

#include "client/browser/operations/RemoteOperations.h"
#include "client/browser/restore/RestoreController.h"
#include "client/browser/views/GuideImageView.h"
#include "client/browser/views/RemoteContextMenu.h"
#include "client/browser/views/RemoteTreeModel.h"
#include "client/browser/views/VersionPaneView.h"
#include "client/common/tree/TreeViewNode.h"
#include "client/common/views/ProgressPaneView.h"
#include "desktop/kit/views/TXAnimatedTextField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The pane's fixed height below the tree.
constexpr int kPaneHeight = 220;

// Where the Restore guide's first image lies over the tree, and the guides' opacities.
constexpr int kGuideLeftOffset = 125;
// With a 40-pixel second image and a 300-pixel tree, the first image's top lands at 300 − 4·40 =
// 140 in the tree's coordinates.
constexpr int kGuideHeightsAboveBottom = 4;
constexpr qreal kRemoteGuideAlpha = 0.9;
constexpr qreal kFirstGuideImageAlpha = 0.8;
constexpr qreal kRefreshGuideAlpha = 0.92;

}  // namespace

// Every widget gets the page, the splitter or the tree as its Qt parent, so each is deleted with
// the page. The first guide and the refresh guide are children of the tree and are clipped to it;
// the other two guides belong to the page.
RestorePageView::RestorePageView(RestoreController &controller, RemoteTreeModel &model, QWidget *parent)
    : QWidget(parent)
    , mSplitView(new QSplitter(Qt::Vertical, this))
    , mOutlineView(new QTreeView(mSplitView))
    , mProgressPane(new ProgressPaneView(controller.progressViewController(), mSplitView))
    , mRestoreButton(new QPushButton(tr("Restore"), this))
    , mrRestoreDestinationButton(new QPushButton(tr("Browse..."), this))
    , mRestoreLocationLabel(new QLabel(tr("Restore location:"), this))
    , mRestoreDestinationLabel(new QLabel(this))
    , mOutputLabel(new TXAnimatedTextField(this))
    , mContinuousProgress(new QProgressBar(this))
    , mOpLabel(new QLabel(this))
    , mIndexNotice(new QLabel(this))
    , mDeleteButton(new QPushButton(tr("Delete"), this))
    , mShareButton(new QPushButton(tr("Share"), this))
    , mImgView1(new GuideImageView(tr("Check the items to restore"), GuideImageView::Arrow::UpLeft, mOutlineView))
    , mImgView2(new GuideImageView(tr("Your items are restored here"), GuideImageView::Arrow::DownLeft, this))
    , mImgView3(new GuideImageView(tr("Then click Restore"), GuideImageView::Arrow::DownRight, this))
    , mImgViewRefreshGuide(new GuideImageView(tr("Right-click the list and choose Refresh to see your latest backup"),
                                              GuideImageView::Arrow::UpLeft, mOutlineView))
{
    // buildTree sets mModel, which collectOpenFolders and the rowsInserted handler wired in
    // connectControls both read, so it runs first.
    buildTree(model);
    buildRows();
    layOut();
    connectControls(controller, model);
}

void RestorePageView::buildTree(RemoteTreeModel &model)
{
    mModel = &model;
    mOutlineView->setModel(&model);
    // Uniform row heights let the view skip measuring each row; all icons are 16 pixels.
    mOutlineView->setUniformRowHeights(true);
    mOutlineView->setIconSize(QSize(16, 16));
    // No click or key opens an editor on a row.
    mOutlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = mOutlineView->header();
    // Only the name column stretches; the others keep these fixed pixel widths.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(RemoteTreeModel::NameColumn, QHeaderView::Stretch);
    header->resizeSection(RemoteTreeModel::CheckColumn, 56);
    header->resizeSection(RemoteTreeModel::SizeColumn, 90);
    header->resizeSection(RemoteTreeModel::DateColumn, 200);
    header->resizeSection(RemoteTreeModel::VersionColumn, 70);
    // Expansion arrows and indentation are drawn in the name column rather than the first one.
    mOutlineView->setTreePosition(RemoteTreeModel::NameColumn);

    // The pane starts hidden; because children are not collapsible, the splitter never shrinks the
    // tree or a pane to nothing.
    mProgressPane->setFixedHeight(kPaneHeight);
    mProgressPane->hide();
    mSplitView->setChildrenCollapsible(false);
    mSplitView->setHandleWidth(1);
}

void RestorePageView::buildRows()
{
    mRestoreDestinationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mRestoreDestinationLabel->setMinimumWidth(120);
    // An ignored horizontal policy lets a long path shrink the label to its 120-pixel minimum
    // instead of widening the row; showRestoreDestination puts the full path in the tooltip.
    mRestoreDestinationLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The spinner runs without a figure while an operation on stored items runs.
    mContinuousProgress->setRange(0, 0);
    mContinuousProgress->setTextVisible(false);
    mContinuousProgress->setFixedSize(60, 10);
    mContinuousProgress->hide();
    // Delete and Share stay hidden until attachOperations connects them.
    mDeleteButton->hide();
    mShareButton->hide();
    mIndexNotice->setWordWrap(true);
    mIndexNotice->hide();
    // A line may be long (why the index is rebuilt): it is shown whole, never cut at the page's edge.
    mOutputLabel->setWordWrap(true);
}

void RestorePageView::layOut()
{
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(mContinuousProgress);
    statusRow->addWidget(mOpLabel);
    // The status line takes all spare width, so the spinner and the operation name keep their own
    // sizes on the left.
    statusRow->addWidget(mOutputLabel, 1);

    auto *bottomRow = new QHBoxLayout;
    bottomRow->addWidget(mDeleteButton);
    bottomRow->addWidget(mShareButton);
    bottomRow->addWidget(mRestoreLocationLabel);
    bottomRow->addWidget(mRestoreDestinationLabel, 1);
    bottomRow->addWidget(mrRestoreDestinationButton);
    // The Restore button is last, and the third guide is right-aligned to it in placeGuides.
    bottomRow->addWidget(mRestoreButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    // The splitter takes all spare height; the notice, the status row and the bottom row stack
    // below it in that order.
    layout->addWidget(mSplitView, 1);
    layout->addWidget(mIndexNotice);
    layout->addLayout(statusRow);
    layout->addLayout(bottomRow);
}

void RestorePageView::connectControls(RestoreController &controller, RemoteTreeModel &model)
{
    connect(mRestoreButton, &QPushButton::clicked, &controller, &RestoreController::RstoreFileFromServer);
    // The controller is the connection's context, so the lambda is never called after the
    // controller is gone.
    connect(mrRestoreDestinationButton, &QPushButton::clicked, &controller,
            [&controller] { controller.destination().openPanel(); });
    connect(&model, &RemoteTreeModel::statusMessage, mOutputLabel, &TXAnimatedTextField::setAnimatedText);
    // A double click opens or closes a folder; a click on a row's box is the box's own.
    connect(mOutlineView, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click on any column acts on the row's first-column index, the same column that
        // collectOpenFolders reads expansion from.
        const QModelIndex row = index.siblingAtColumn(0);
        mOutlineView->setExpanded(row, !mOutlineView->isExpanded(row));
    });
    // A move or resize of either widget reaches eventFilter, which reruns placeGuides.
    for (QWidget *watched : {static_cast<QWidget *>(mOutlineView), static_cast<QWidget *>(mRestoreButton)})
        watched->installEventFilter(this);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &RestorePageView::reopenListedFolders);
}

void RestorePageView::collectOpenFolders(const QModelIndex &parent, QSet<QString> &paths) const
{
    // The walk descends only into expanded folders, so an open folder inside a closed one is not
    // collected.
    for (int row = 0; row < mModel->rowCount(parent); ++row) {
        const QModelIndex child = mModel->index(row, 0, parent);
        const TreeViewNode *node = mModel->nodeAt(child);
        if (!node || node->isAFile() || !mOutlineView->isExpanded(child))
            continue;
        // The full path is the key that reopenListedFolders matches new rows against.
        paths.insert(node->fullPath());
        collectOpenFolders(child, paths);
    }
}

void RestorePageView::refreshKeepingOpenFolders(const std::function<void()> &refresh)
{
    // Folders still waiting from an earlier refresh stay wanted.
    collectOpenFolders(QModelIndex(), mFoldersToReopen);
    // The paths are read before refresh runs; the rows it lists again arrive through rowsInserted.
    refresh();
}

void RestorePageView::reopenListedFolders(const QModelIndex &parent, int first, int last)
{
    // Once the set is empty, row insertions outside a refresh return here at once.
    if (mFoldersToReopen.isEmpty())
        return;
    QList<QPersistentModelIndex> reopened;
    for (int row = first; row <= last; ++row) {
        const QModelIndex child = mModel->index(row, 0, parent);
        const TreeViewNode *node = mModel->nodeAt(child);
        // remove() both tests and consumes the path, so each folder reopens once. A placeholder
        // row leaves its path waiting for the real row. A path whose folder never returns stays in
        // the set for later insertions.
        if (node && !node->isAFile() && !node->isPlaceholder() && mFoldersToReopen.remove(node->fullPath()))
            reopened.append(child);
    }
    // Opened once the model has finished its insertion: opening lists the folder.
    if (!reopened.isEmpty())
        QMetaObject::invokeMethod(
            this,
            [this, reopened] {
                // Persistent indexes track rows across later model changes, and a removed row
                // turns invalid and is skipped. Each expansion lists that folder, whose rows come
                // back through this handler, so nested open folders reopen one level at a time.
                for (const QPersistentModelIndex &folder : reopened)
                    if (folder.isValid())
                        mOutlineView->expand(folder);
            },
            Qt::QueuedConnection);
}

void RestorePageView::attachOperations(RemoteOperations &operations, RemoteTreeModel &model)
{
    // Until this runs, the tree has no context menu and contextMenu() returns null.
    mContextMenu = new RemoteContextMenu(*mOutlineView, model, operations);
    // Refresh lists the tree again with the folders the user had open.
    mContextMenu->setAroundRefresh(
        [this](const std::function<void()> &refresh) { refreshKeepingOpenFolders(refresh); });
    mOutlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model.setRenamer(
        [&operations](const TreeViewNode &node, const QString &name) { operations.rename().renameItem(node, name); });
    model.setExpansionGuard(
        [&operations](const TreeViewNode &folder) { return operations.rename().mayExpand(folder); });
    // A folder listed before its rename began does not open while it runs either.
    connect(mOutlineView, &QTreeView::expanded, this, [this, &operations, &model](const QModelIndex &index) {
        // The expanded signal fires after the row has opened, so a refused folder is closed again
        // at once.
        if (!operations.rename().mayExpand(*model.nodeAt(index)))
            mOutlineView->collapse(index);
    });
    connect(mDeleteButton, &QPushButton::clicked, &operations,
            [&operations] { operations.deletion().deleteFileFromServer(); });
    connect(mShareButton, &QPushButton::clicked, &operations, [&operations] { operations.share().shareFile(); });
    mDeleteButton->show();
    mShareButton->show();
    // The page is passed as itself; it implements RemoteActivityView.
    operations.setView(this);
}

// Only visibility changes; the bar's 0–0 range already keeps it in busy mode.
void RestorePageView::setSpinnerRunning(bool running) { mContinuousProgress->setVisible(running); }

void RestorePageView::setOperationName(const QString &text) { mOpLabel->setText(text); }

void RestorePageView::displayMessage(const QString &text) { mOutputLabel->setAnimatedText(text); }

void RestorePageView::showIndexNotice(const QString &text)
{
    mIndexNotice->setText(text);
    // An empty string hides the notice, so callers clear it by passing empty text.
    mIndexNotice->setVisible(!text.isEmpty());
}

void RestorePageView::setRestoreButtonEnabled(bool enabled) { mRestoreButton->setEnabled(enabled); }

void RestorePageView::setDestinationButtonEnabled(bool enabled) { mrRestoreDestinationButton->setEnabled(enabled); }

void RestorePageView::setDestinationControlsHidden(bool hidden)
{
    // The prompt flag is kept apart from mPaneShown; updateDestinationControls combines both, so
    // neither setter undoes the other.
    mControlsHiddenByPrompt = hidden;
    updateDestinationControls();
}

void RestorePageView::showRestoreDestination(const QString &path)
{
    mRestoreDestinationLabel->setText(path);
    mRestoreDestinationLabel->setToolTip(path);
}

void RestorePageView::setProgressPaneShown(bool shown)
{
    // The two panes share the space below the tree, so showing this one first hides the version
    // pane.
    if (shown)
        setVersionPaneShown(false);
    // Set before updateDestinationControls, which reads it.
    mPaneShown = shown;
    mProgressPane->setVisible(shown);
    // The Restore button is hidden while the progress pane shows.
    mRestoreButton->setVisible(!shown);
    updateDestinationControls();
}

void RestorePageView::setVersionPane(VersionPaneView *pane)
{
    mVersionPane = pane;
    // Until this runs, mVersionPane is null and the version setters do nothing.
    pane->hide();
    mSplitView->addWidget(pane);
}

void RestorePageView::setVersionPaneShown(bool shown)
{
    if (!mVersionPane)
        return;
    // This call back only happens when showing. setProgressPaneShown(false) then calls
    // setVersionPaneShown(false), which does not recurse, so the pair never loops.
    if (shown && mPaneShown)
        setProgressPaneShown(false);
    mVersionPane->setVisible(shown);
}

// isHidden reflects the pane's own hide flag, so the answer holds even while the page itself is
// off screen.
bool RestorePageView::isVersionPaneShown() const { return mVersionPane && !mVersionPane->isHidden(); }

void RestorePageView::updateDestinationControls()
{
    // With the prompt off and the pane shown, only the Browse button hides; the labels stay.
    mrRestoreDestinationButton->setVisible(!mControlsHiddenByPrompt && !mPaneShown);
    // Where the running restore writes stays in view; only its chooser goes.
    mRestoreDestinationLabel->setVisible(!mControlsHiddenByPrompt);
    mRestoreLocationLabel->setVisible(!mControlsHiddenByPrompt);
}

void RestorePageView::setRemoteGuideShown(bool shown)
{
    for (GuideImageView *image : remoteGuideImages()) {
        image->setAlphaValue(kRemoteGuideAlpha);
        image->setVisible(shown);
        image->raise();
    }
    // This runs after the loop, so the first image ends at 0.8 while the other two keep 0.9.
    mImgView1->setAlphaValue(kFirstGuideImageAlpha);
    // The destination's callout points at controls that the prompt preference may hide.
    mImgView2->setVisible(shown && mRestoreLocationLabel->isVisible());
    // The images are placed after their visibility changes.
    placeGuides();
}

void RestorePageView::setRefreshGuideShown(bool shown)
{
    mImgViewRefreshGuide->setAlphaValue(kRefreshGuideAlpha);
    mImgViewRefreshGuide->setVisible(shown);
    // Raised so the image draws above the tree's other children.
    mImgViewRefreshGuide->raise();
    placeGuides();
}

bool RestorePageView::eventFilter(QObject *watched, QEvent *event)
{
    // Every event still goes on to the base filter, which returns false, so the watched widgets
    // handle it as usual.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        placeGuides();
    return QWidget::eventFilter(watched, event);
}

void RestorePageView::placeGuides()
{
    // The three images take the size of the widest, so that they read as one set.
    QSize size;
    // Starting from an invalid QSize, expandedTo keeps the largest width and the largest height
    // separately: hints of 150×40 and 180×36 give 180×40.
    for (const GuideImageView *image : remoteGuideImages())
        size = size.expandedTo(image->sizeHint());
    for (GuideImageView *image : remoteGuideImages())
        image->resize(size);
    mImgView1->move(mOutlineView->x() + kGuideLeftOffset,
                    mOutlineView->height() - kGuideHeightsAboveBottom * mImgView2->height());
    // Both this offset and the Restore button's position are in page coordinates, since images 2
    // and 3 are the page's children. A button at y=500 with 40-pixel images gives 500 − 40 − 2 =
    // 458.
    const int aboveRow = mRestoreButton->y() - size.height() - 2;
    mImgView2->move(mRestoreLocationLabel->x(), aboveRow);
    // The third image's right side is aligned to the Restore button's right edge.
    mImgView3->move(mRestoreButton->geometry().right() - size.width(), aboveRow);
    // The refresh guide keeps its own size hint rather than the shared size, and sits 4 pixels
    // below the tree's header.
    mImgViewRefreshGuide->resize(mImgViewRefreshGuide->sizeHint());
    mImgViewRefreshGuide->move(mOutlineView->x() + kGuideLeftOffset, mOutlineView->header()->height() + 4);
}
