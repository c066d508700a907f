#pragma once

#include <QHash>
#include <QIcon>
#include <QStyle>
#include <QTreeView>

class DestinationVolumes;
class FileSystemController;
class LocalTreeModel;
class QComboBox;
class QMenu;

// The Backup tab's local tree: the disks with a check box, an image and the
// name per item, under a header with the computer's image.
class LocalTreeView : public QTreeView
{
public:
    explicit LocalTreeView(LocalTreeModel &model, QWidget *parent = nullptr);

    // The rows' context menu acts on the tree's controller: "Refresh" for a folder, and
    // the row's exclusion ("Exclude this folder from backup", "Remove this file from exclude", ...).
    void setContextActions(FileSystemController &fileSystem);
    // The context menu of a row, its items set for the row; null without a row or while the tree is disabled.
    QMenu *contextMenuFor(const QModelIndex &index);

    // A drive, a folder, a file, or a link to either (the arrowed images).
    QIcon imageFor(const QModelIndex &index) const;

    // The destination chooser follows the drives and the choice; a pick of the user is the user's choice.
    static void bindVolumesPopUp(QComboBox &popUp, DestinationVolumes &volumes);

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;
    void changeEvent(QEvent *event) override;
    void verticalScrollbarValueChanged(int value) override;

private:
    // A folder whose last made row comes on screen makes its next rows (the view
    // itself asks only the folder of the tree's last row).
    void fetchRowsComingIntoView();
    QIcon standardImage(QStyle::StandardPixmap which) const;

    FileSystemController *mFileSystem = nullptr;
    mutable QHash<int, QIcon> mStandardImages;  // the style's, by image
    QMenu *mContextMenu;
};
