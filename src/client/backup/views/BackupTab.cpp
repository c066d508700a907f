/*
 * Assembles the Backup tab and registers it with the shell. It creates the backup page, the local
 * tree controllers built on the page's controller, and the tree widget over the tree's model. It
 * then connects the tree's file system controller to the page and the windows: reporting a running
 * backup, selecting the destination volume, and informing the user about unsaved exclusions and
 * selection changes. The page's volume pop-up is bound to the tree's DestinationVolumes, and
 * finally the page is set as the page of Tab::Backup.
 */
#include "client/backup/views/BackupTab.h"

#include "client/backup/localtree/DestinationVolumes.h"
#include "client/backup/views/BackupPageView.h"
#include "client/backup/views/LocalTreeView.h"
#include "client/shell/views/frame/ClientShell.h"
#include "client/shell/views/frame/ClientWindows.h"
#include "client/shell/views/frame/TXMainWindow.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "desktop/alerts/AlertPresenter.h"

#include <QFileInfo>

// When no alerts are given, the shell windows' alerts are used, both here and for the messages
// below.
BackupTab::BackupTab(ClientShell &shell, AlertPresenter *alerts, const LocalVolumeLayout &layout)
    : backup(shell.mainController(), *shell.windows().tabViewController(), shell.windows().mainWindow(),
             alerts ? *alerts : shell.windows().alerts())
    , tree(shell.mainController(), backup.controller(), layout)
    , treeView(new LocalTreeView(tree.fileSystem().outlineModel()))
{
    // The tree controller serves as both the tree actions and the set list actions.
    backup.setTree(treeView, &tree, &tree);
    treeView->setContextActions(tree.fileSystem());
    ClientWindows &windows = shell.windows();
    QObject::connect(&backup.controller(), &BackupViewController::backupRunningChanged, &windows,
                     &ClientWindows::setBackupRunning);
    DestinationVolumes &chooser = tree.fileSystem().volumesPopUpButton();
    // An empty volume path is ignored. Otherwise the title picked is the path's last component,
    // for example "/Volumes/Backup" selects "Backup".
    QObject::connect(&windows, &ClientWindows::destinationShown, &chooser, [&chooser](const QString &volumePath) {
        if (!volumePath.isEmpty())
            chooser.selectTitle(QFileInfo(volumePath).fileName());
    });
    AlertPresenter &messages = alerts ? *alerts : shell.windows().alerts();
    QObject::connect(&tree.fileSystem(), &FileSystemController::exclusionNotSaved, &tree.fileSystem(),
                     [&messages](const QString &path) {
                         messages.inform(QStringLiteral("The exclusion of '%1' could not be saved, so it is still "
                                                        "backed up. Please check that your preferences folder can "
                                                        "be written.")
                                             .arg(path));
                     });
    // A selection that cannot be read is told above the tree, and each change refused with it.
    BackupPageView &page = *backup.page();
    // An empty refusal clears the note, which hides it; any other refusal is shown with the
    // explanation put in front of it.
    QObject::connect(
        &tree.fileSystem(), &FileSystemController::selectionRefusalChanged, &page, [&page](const QString &refusal) {
            page.setTreeNote(
                refusal.isEmpty()
                    ? QString()
                    : QStringLiteral("Your selection cannot be read, so no change to it is saved: %1").arg(refusal));
        });
    QObject::connect(&tree.fileSystem(), &FileSystemController::selectionNotSaved, &tree.fileSystem(),
                     [&messages](const QString &reason) {
                         messages.inform(QStringLiteral("Your change of the selection was not saved: %1").arg(reason));
                     });
    // After this, the page's pop-up mirrors the tree's destination volumes, and picking an item in
    // it changes the destination.
    LocalTreeView::bindVolumesPopUp(*backup.page()->volumesPopUpButton(), tree.fileSystem().volumesPopUpButton());
    shell.windows().tabViewController()->setPageView(Tab::Backup, backup.page());
}
