/*
 * Shows the controller's backup set as a flat three-column table of path, size and date. The Name
 * column also carries a folder or file icon. Any rowsChanged from the controller resets the whole
 * model, so views reread every row rather than patching ranges.
 */
#include "client/backup/views/SetListModel.h"

#include "client/backup/setlist/BackupsetViewController.h"
#include "desktop/kit/ColumnTitles.h"

#include <QFileIconProvider>

namespace {

enum Column
{
    Name,
    Size,
    Modified,
    ColumnCount
};

}  // namespace

SetListModel::SetListModel(BackupsetViewController &controller, QObject *parent)
    : QAbstractTableModel(parent)
    , mController(controller)
{
    // The set can change in any way at once, so a reset stands in for row-level insert and remove
    // signals.
    connect(&mController, &BackupsetViewController::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int SetListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the invisible root has rows, one per backup set entry.
    return parent.isValid() ? 0 : int(mController.backupSet().size());
}

int SetListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SetListModel::data(const QModelIndex &index, int role) const
{
    // Guards against a view asking for a row the set no longer has, for example between a change
    // and the reset.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SetListRow &row = mController.backupSet().at(index.row());
    if (role == Qt::DecorationRole && index.column() == Name) {
        // A single provider is built on first use and shared by every model.
        static const QFileIconProvider icons;
        return icons.icon(row.isFolder ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        return row.path;
    case Size:
        return row.size;
    case Modified:
        return row.modified;
    default:
        return {};
    }
}

QVariant SetListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The order of the titles must follow the Column enum: Name, Size, Modified.
    static const QStringList titles{QStringLiteral("Filename"), QStringLiteral("Size"),
                                    QStringLiteral("Date Modified")};
    return ColumnTitles::headerData(titles, section, orientation, role);
}
