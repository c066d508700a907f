/*
 * Builds the set list's panel: the table over a SetListModel, the empty-set hint, the unreadable
 * note and a button row with total size, exclusions and delete. Buttons and the context menu only
 * forward to the BackupsetViewController. The controller's rowsChanged signal drives reload, which
 * reads every shown state back from the controller, so the widgets keep no state of their own.
 * reload also runs once at the end of construction.
 */
#include "client/backup/views/SetListView.h"

#include "client/backup/setlist/BackupsetViewController.h"
#include "client/backup/views/SetListModel.h"
#include "desktop/kit/views/WarningNote.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

SetListView::SetListView(BackupsetViewController &controller, QWidget *parent)
    : QWidget(parent)
    , mController(controller)
    , mBackupsetTableView(new QTableView(this))
    , mDefaultLabel(
          new QLabel(QStringLiteral("Check the files and folders above to add them to your backup set."), this))
    , mUnreadableNote(new WarningNote(this))
    , mDeleteSelectedFiles(new QPushButton(QStringLiteral("Delete"), this))
    , totalBackupSizeButton(new QPushButton(this))
    , mExclusionButton(new QPushButton(QStringLiteral("Exclusions..."), this))
{
    // The model is parented to the table, so it is destroyed with it.
    mBackupsetTableView->setModel(new SetListModel(mController, mBackupsetTableView));
    // Column 0 (the path) takes the spare width; size and date are sized to their contents in
    // reload.
    mBackupsetTableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    mBackupsetTableView->verticalHeader()->hide();
    mBackupsetTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mBackupsetTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mBackupsetTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy a right click shows the actions added to the table below.
    mBackupsetTableView->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *deleteSelected = new QAction(QStringLiteral("Delete selected item(s)"), mBackupsetTableView);
    auto *deleteAll = new QAction(QStringLiteral("Delete all item(s)"), mBackupsetTableView);
    mBackupsetTableView->addActions({deleteSelected, deleteAll});
    mDefaultLabel->setAlignment(Qt::AlignCenter);
    mDefaultLabel->setStyleSheet(QStringLiteral("color: gray;"));
    totalBackupSizeButton->setFlat(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(totalBackupSizeButton);
    buttons->addStretch();
    buttons->addWidget(mExclusionButton);
    buttons->addWidget(mDeleteSelectedFiles);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(mBackupsetTableView, 1);
    layout->addWidget(mDefaultLabel);
    layout->addWidget(mUnreadableNote);
    layout->addLayout(buttons);

    // The Delete button and the "Delete selected" menu item share this lambda, so both remove the
    // same rows.
    const auto deleteRows = [this] { mController.deleteIndexes(selectedRows()); };
    connect(mDeleteSelectedFiles, &QPushButton::clicked, this, deleteRows);
    connect(deleteSelected, &QAction::triggered, this, deleteRows);
    connect(deleteAll, &QAction::triggered, this, [this] { mController.deleteAllItems(); });
    connect(mExclusionButton, &QPushButton::clicked, this, [this] { mController.ViewExclude(); });
    // Every change in the set refreshes hints, totals and enabled state, besides the model's own
    // reset.
    connect(&mController, &BackupsetViewController::rowsChanged, this, &SetListView::reload);
    // Sets the initial state before any change is signalled.
    reload();
}

QLabel *SetListView::unreadableNote() const { return mUnreadableNote; }

QList<int> SetListView::selectedRows() const
{
    QList<int> rows;
    // With whole-row selection, selectedRows yields one index per row. For example, two selected
    // rows give two numbers, not one per cell.
    for (const QModelIndex &index : mBackupsetTableView->selectionModel()->selectedRows())
        rows.append(index.row());
    return rows;
}

void SetListView::reload()
{
    // Columns 1 and 2 (size and date) are refitted on each reload because new rows can hold wider
    // values.
    mBackupsetTableView->resizeColumnToContents(1);
    mBackupsetTableView->resizeColumnToContents(2);
    mDefaultLabel->setVisible(mController.isEmptyHintShown());
    const QString unreadable = mController.unreadableReason();
    // An empty reason passes an empty note; otherwise the reason is placed into the sentence.
    mUnreadableNote->setNote(
        unreadable.isEmpty()
            ? QString()
            : QStringLiteral("Your selection cannot be read, so it is not listed: %1").arg(unreadable));
    totalBackupSizeButton->setText(mController.totalSizeTitle());
    // The button stays hidden while the controller has no total to show.
    totalBackupSizeButton->setHidden(mController.totalSizeTitle().isEmpty());
    const bool enabled = mController.controlsEnabled();
    mBackupsetTableView->setEnabled(enabled);
    mDeleteSelectedFiles->setEnabled(enabled);
    // The exclusions are the logged-in user's, kept by the monitor.
    mExclusionButton->setEnabled(enabled);
    // Hiding the actions leaves the context menu empty while the controls are disabled.
    for (QAction *action : mBackupsetTableView->actions())
        action->setVisible(enabled);
}
