/*
 * A tree view of the local file system for choosing what is backed up. It draws names with a check
 * box and an icon, loads folder contents as rows scroll into view, offers Refresh and Exclude in a
 * context menu, and caches the style's standard icons. Large changes from the model skip the
 * per-row work of QTreeView and only repaint. setContextActions must be called before the context
 * menu appears, because until then contextMenuFor returns nothing. bindVolumesPopUp is a static
 * helper that keeps a combo box in step with a DestinationVolumes.
 */
#include "client/backup/views/LocalTreeView.h"

#include "client/backup/localtree/DestinationVolumes.h"
#include "client/backup/localtree/FileSystemController.h"
#include "client/backup/localtree/LocalTreeModel.h"
#include "client/backup/views/CustomNSTableColumn.h"
#include "client/backup/views/ImageAndTextAndCheckBox.h"
#include "client/backup/views/OutlineHeaderView.h"
#include "client/common/tree/TreeViewNode.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>

// The header is an OutlineHeaderView and the model belongs to the caller. The name column's
// delegate draws the exclusion check box from IsExcludedRole and the icon from imageFor, and the
// placeholder role is passed to CustomNSTableColumn.
LocalTreeView::LocalTreeView(LocalTreeModel &model, QWidget *parent)
    : QTreeView(parent)
    , mContextMenu(new QMenu(this))
{
    setHeader(new OutlineHeaderView(this));
    setModel(&model);
    // The lambda calls back into this view, so the icon cache below is used for every cell that is
    // drawn.
    auto *nameCell = new ImageAndTextAndCheckBox(LocalTreeModel::IsExcludedRole,
                                                 [this](const QModelIndex &index) { return imageFor(index); });
    setItemDelegateForColumn(LocalTreeModel::FileNameColumn,
                             new CustomNSTableColumn(nameCell, LocalTreeModel::IsPlaceholderRole, this));
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The size and date columns fit their longest texts ("1023.99 MB", "12/31/2026 23:59:59").
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    header()->resizeSection(1, fontMetrics().horizontalAdvance(QStringLiteral("8888.88 MB")) + padding);
    header()->resizeSection(2, fontMetrics().horizontalAdvance(QStringLiteral("88/88/8888 88:88:88")) + padding);
}

void LocalTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A change confined to one row keeps the normal handling, including its role list.
    if (topLeft.row() == bottomRight.row()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // A folder's rows all at once (check states passed down, sizes come in): the tree view would
    // work out the rectangle of every row of the range, a long hold-up for a folder of 100,000
    // items that lies part-way down the window. The rows have one height and no editor, so
    // drawing the rows on screen again is all there is to do.
    viewport()->update();
}

void LocalTreeView::verticalScrollbarValueChanged(int value)
{
    QTreeView::verticalScrollbarValueChanged(value);
    fetchRowsComingIntoView();
}

// Starts at the top visible row and walks down while rows are still inside the viewport. When a
// visible row is the last loaded child of its folder and the model can fetch more, it asks for the
// next batch. Rows at the top level, which have no parent folder, never trigger a fetch.
void LocalTreeView::fetchRowsComingIntoView()
{
    const int bottom = viewport()->height();
    for (QModelIndex row = indexAt(QPoint(0, 0)); row.isValid() && visualRect(row).top() < bottom;
         row = indexBelow(row)) {
        const QModelIndex folder = row.parent();
        // For example, when a folder has 500 loaded rows and row 499 scrolls into view, its next
        // rows are requested.
        if (folder.isValid() && row.row() == model()->rowCount(folder) - 1 && model()->canFetchMore(folder))
            model()->fetchMore(folder);
    }
}

void LocalTreeView::setContextActions(FileSystemController &fileSystem)
{
    mFileSystem = &fileSystem;
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (QMenu *menu = contextMenuFor(indexAt(position)))
            menu->popup(viewport()->mapToGlobal(position));
    });
}

// Returns nothing when there is no file system controller, the view is disabled, or the index is
// invalid, has no node or is a placeholder; in those cases no menu is shown.
QMenu *LocalTreeView::contextMenuFor(const QModelIndex &index)
{
    auto &model = static_cast<LocalTreeModel &>(*this->model());
    TreeViewNode *node = model.nodeForIndex(index);
    if (!mFileSystem || !isEnabled() || !index.isValid() || !node || node->isPlaceholder())
        return nullptr;
    // One menu is reused. Clearing it drops the previous node's actions before the actions for
    // this node are added.
    mContextMenu->clear();
    FileSystemController &fileSystem = *mFileSystem;
    // The actions capture the node pointer and run on it when chosen. Refresh stays in the menu
    // but is greyed out when the node cannot be refreshed.
    QAction *refresh =
        mContextMenu->addAction(QStringLiteral("Refresh"), this, [&fileSystem, node] { fileSystem.refreshNode(node); });
    refresh->setEnabled(fileSystem.canRefreshNode(node));
    mContextMenu->addAction(fileSystem.excludeMenuTitle(node), this,
                            [&fileSystem, node] { fileSystem.excludefilePath(node); });
    return mContextMenu;
}

QIcon LocalTreeView::imageFor(const QModelIndex &index) const
{
    using Link = TreeViewNode::Link;
    // A link gets a link icon before anything else, so a link to a folder shows the folder-link
    // icon even when it is also a directory.
    switch (Link(index.data(LocalTreeModel::LinkRole).toInt())) {
    case Link::ToFolder:
        return standardImage(QStyle::SP_DirLinkIcon);
    case Link::ToFile:
        return standardImage(QStyle::SP_FileLinkIcon);
    case Link::NotALink:
        break;
    }
    if (index.data(LocalTreeModel::IsVolumeRole).toBool())
        return standardImage(QStyle::SP_DriveHDIcon);
    return standardImage(index.data(LocalTreeModel::IsDirectoryRole).toBool() ? QStyle::SP_DirIcon
                                                                              : QStyle::SP_FileIcon);
}

QIcon LocalTreeView::standardImage(QStyle::StandardPixmap which) const
{
    // The style reads and decodes the image files each time it is asked, and every row drawn asks.
    auto image = mStandardImages.find(which);
    // Each icon is asked of the style once and then served from mStandardImages.
    if (image == mStandardImages.end())
        image = mStandardImages.insert(which, style()->standardIcon(which));
    return *image;
}

void LocalTreeView::changeEvent(QEvent *event)
{
    // After a style change the cache is cleared, so the new style's icons are loaded.
    if (event->type() == QEvent::StyleChange)
        mStandardImages.clear();
    QTreeView::changeEvent(event);
}

void LocalTreeView::bindVolumesPopUp(QComboBox &popUp, DestinationVolumes &volumes)
{
    // Refills the combo box from the volume titles and selects the current title, blocking the
    // combo box's signals while doing so, so the refill does not look like a choice by the user.
    const auto showVolumes = [&popUp, &volumes] {
        const QSignalBlocker quiet(&popUp);
        popUp.clear();
        popUp.addItems(volumes.titles());
        // When the selected title is not among the titles, indexOf gives -1, and the combo box
        // then shows no item.
        popUp.setCurrentIndex(int(volumes.titles().indexOf(volumes.selectedTitle())));
    };
    showVolumes();
    QObject::connect(&volumes, &DestinationVolumes::titlesChanged, &popUp, showVolumes);
    QObject::connect(&volumes, &DestinationVolumes::selectionChanged, &popUp, showVolumes);
    // Only an item the user activates goes back to the volumes, as the clicked title.
    QObject::connect(&popUp, &QComboBox::textActivated, &volumes, &DestinationVolumes::clickedDestMenu);
}
