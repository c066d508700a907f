/*
 * Lays out the Backup tab's page: a vertical splitter with the local tree (under a warning note)
 * on top and a stack below it that shows either the set list of the mode or the progress pane,
 * with a footer of volume chooser, path label and the two buttons. The controller switches the
 * stack through the BackupView methods. showProgressPane hides the footer's controls and
 * showSetList shows them again. The backup path is kept whole in mBackupPath, and the label shows
 * it cut in the middle to fit, redone on every resize through the event filter.
 */
#include "client/backup/views/BackupPageView.h"

#include "client/backup/now/BackupViewController.h"
#include "client/common/views/ProgressPaneView.h"
#include "desktop/kit/views/WarningNote.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSetListHeight = 200;  // the lower pane's first height; the tree takes the rest

}  // namespace

BackupPageView::BackupPageView(BackupViewController &controller, QWidget *parent)
    : QWidget(parent)
    , mSplitView(new QSplitter(Qt::Vertical, this))
    , mTreeSlot(new QWidget(mSplitView))
    , mTreeNote(new WarningNote(mTreeSlot))
    , mLowerPane(new QStackedWidget(mSplitView))
    , mProgressPane(new ProgressPaneView(controller.progressViewController(), mLowerPane))
    , mFooter(new QWidget(this))
    , mVolumesLable(new QLabel(QStringLiteral("Backup location:"), mFooter))
    , mVolumesPopUp(new QComboBox(mFooter))
    , mBackupPathLable(new QLabel(mFooter))
    , mBackupButton(new QPushButton(QStringLiteral("Backup Now"), mFooter))
    , mArchiveCleanupButton(new QPushButton(QStringLiteral("Cleanup Now"), mFooter))
{
    // The layout attaches itself to mTreeSlot. The note goes in first, so the tree added by
    // setTreeView sits below it.
    new QVBoxLayout(mTreeSlot);
    mTreeSlot->layout()->setContentsMargins(0, 0, 0, 0);
    mTreeSlot->layout()->addWidget(mTreeNote);
    // The progress pane is the stack's first page, and the set lists are added after it by
    // setSetListViews.
    mLowerPane->addWidget(mProgressPane);
    // Neither pane can be dragged to zero height, and the tree pane (index 0) takes all extra
    // height when the page grows.
    mSplitView->setChildrenCollapsible(false);
    mSplitView->setStretchFactor(0, 1);
    mVolumesPopUp->setMinimumWidth(160);
    mBackupPathLable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label takes the room the footer leaves; its path is shortened to fit.
    mBackupPathLable->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The filter sees the label's Resize events, so the path can be cut again to fit the new
    // width.
    mBackupPathLable->installEventFilter(this);
    mBackupButton->setDefault(true);

    auto *footer = new QHBoxLayout(mFooter);
    footer->setContentsMargins(12, 6, 12, 6);
    footer->addWidget(mVolumesLable);
    footer->addWidget(mVolumesPopUp);
    footer->addWidget(mBackupPathLable, 1);
    footer->addWidget(mArchiveCleanupButton);
    footer->addWidget(mBackupButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mSplitView, 1);
    layout->addWidget(mFooter);

    // Backup Now goes to the controller; the controller registers this page as its view.
    connect(mBackupButton, &QPushButton::clicked, &controller, &BackupViewController::backupNow);
    controller.setView(this);
}

void BackupPageView::setTreeView(QWidget *tree)
{
    // The tree is reparented into the slot and goes below the note.
    tree->setParent(mTreeSlot);
    mTreeSlot->layout()->addWidget(tree);
}

void BackupPageView::setTreeEnabled(bool enabled) { mTreeSlot->setEnabled(enabled); }

void BackupPageView::setTreeNote(const QString &note) { mTreeNote->setNote(note); }

QLabel *BackupPageView::treeNote() const { return mTreeNote; }

void BackupPageView::setSetListViews(QWidget *backupSetList, QWidget *syncSetList)
{
    mBackupSetList = backupSetList;
    mSyncSetList = syncSetList;
    // A null list is not added to the stack, and showSetList then keeps the current page for that
    // mode.
    for (QWidget *list : {backupSetList, syncSetList})
        if (list)
            mLowerPane->addWidget(list);
    // The page starts on the backup mode's list, with the footer controls visible.
    showSetList(true);
}

void BackupPageView::setBackupButtonEnabled(bool enabled) { mBackupButton->setEnabled(enabled); }

void BackupPageView::showProgressPane()
{
    // Only the five controls are hidden; the footer widget itself keeps its place.
    mLowerPane->setCurrentWidget(mProgressPane);
    mBackupButton->hide();
    mArchiveCleanupButton->hide();
    mVolumesLable->hide();
    mVolumesPopUp->hide();
    mBackupPathLable->hide();
}

void BackupPageView::showSetList(bool backupMode)
{
    if (QWidget *list = backupMode ? mBackupSetList : mSyncSetList)
        mLowerPane->setCurrentWidget(list);
    mBackupButton->show();
    mArchiveCleanupButton->show();
    mVolumesLable->show();
    mVolumesPopUp->show();
    mBackupPathLable->show();
    // The set list gets 200 pixels and the tree the rest. For example, a 600-pixel splitter is
    // split 400 / 200; a 150-pixel one gives {1, 200}, because max(1, 150 - 200) is 1.
    mSplitView->setSizes({qMax(1, mSplitView->height() - kSetListHeight), kSetListHeight});
}

void BackupPageView::setVolumeChooserEnabled(bool enabled) { mVolumesPopUp->setEnabled(enabled); }

void BackupPageView::setBackupPathLabelHidden(bool hidden) { mBackupPathLable->setHidden(hidden); }

void BackupPageView::setBackupPath(const QString &path)
{
    mBackupPath = path;
    mBackupPathLable->setToolTip(path);
    // The tool tip always carries the whole path, and the label shows it shortened.
    fitBackupPath();
}

bool BackupPageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mBackupPathLable && event->type() == QEvent::Resize)
        fitBackupPath();
    return QWidget::eventFilter(watched, event);
}

void BackupPageView::fitBackupPath()
{
    // The path is shortened in the middle to the label's width, but never below 40 pixels. For
    // example, a label 25 pixels wide is cut as if it were 40 wide.
    mBackupPathLable->setText(
        mBackupPathLable->fontMetrics().elidedText(mBackupPath, Qt::ElideMiddle, qMax(40, mBackupPathLable->width())));
}
