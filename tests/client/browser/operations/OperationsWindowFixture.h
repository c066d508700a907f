#pragma once

#include "client/browser/views/RestoreWindowFixture.h"

#include "client/browser/views/RemoteContextMenu.h"
#include "common/files/TXSupportFileManager.h"
#include "common/preferences/PreferenceFile.h"
#include "platform/PropertyList.h"

#include <QAction>
#include <QDirIterator>

// The tree's operations as a user runs them in the window, against the stand-in
// engine and web service: a backup of the source folder with two more folders,
// docs (a.txt, sub/b.txt) and docs2 (c.txt), then the Restore page's menu.
class OperationsWindowFixture : public RestoreWindowFixture
{
protected:
    using Action = RemoteMenuRules::Action;

    void backUpWithFolders()
    {
        writeText(source() + "/docs/a.txt", "a");
        writeText(source() + "/docs/sub/b.txt", "bb");
        writeText(source() + "/docs2/c.txt", "ccc");
        openWithRestoreTab();
        ASSERT_NO_FATAL_FAILURE(backUp());
        client->shell.windows().tabViewController()->displayRestoreView();
        folder = sourceRow();
        ASSERT_TRUE(folder.isValid()) << shownRows().toStdString();
    }

    RestorePageView &page() { return *restoreTab->page; }
    RemoteContextMenu &menu() { return *page().contextMenu(); }
    RemoteOperations &operations() { return restoreTab->operations; }

    // Opens the menu's entries for a row (none: off the rows) and runs one when it is enabled.
    bool runFromMenu(const QModelIndex &row, Action action)
    {
        menu().prepareFor(row);
        if (!menu().action(action)->isEnabled())
            return false;
        menu().action(action)->trigger();
        return true;
    }

    // Every stored item below the backup drive whose path ends so (and holds `within`: a
    // folder's path with a "/" after it names what lies below the folder).
    QStringList storedItems(const QString &ending, const QString &within = {}) const
    {
        QStringList found;
        QDirIterator walk(volumes() + "/BackupDrive", QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            if (path.endsWith(ending) && path.contains(within))
                found << path;
        }
        return found;
    }

    QStringList childNames(const QModelIndex &parent)
    {
        QStringList names;
        RemoteTreeModel &model = *restoreTab->model;
        for (int row = 0; row < model.rowCount(parent); ++row)
            names << model.index(row, RemoteTreeModel::NameColumn, parent).data().toString();
        return names;
    }

    // The root's listing has ended with rows.
    bool listedAgain()
    {
        return !restoreTab->tree.isListing(restoreTab->tree.rootItem()) && restoreTab->model->rowCount() > 0;
    }

    // The user has the tree show hidden items (a name beginning with ".").
    static void showHiddenItems()
    {
        ASSERT_TRUE(PreferenceFile::update([](MonitorPreferences &file) { file.setShowHiddenFiles(true); }));
    }

    // Renames the row from the window's editor and waits for the rename's end.
    void renameRow(const QModelIndex &row, const QString &name)
    {
        ASSERT_TRUE(row.isValid()) << shownRows().toStdString();
        alerts.shown.clear();
        restoreTab->model->setData(row.siblingAtColumn(RemoteTreeModel::NameColumn), name, Qt::EditRole);
        EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.texts().join('\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return !operations().rename().isRunning(); }, 20000));
    }

    // Runs a re-index from the menu and waits for the tree to list the source folder again.
    void reIndex()
    {
        alerts.answers = {1};
        ASSERT_TRUE(runFromMenu(QModelIndex(), Action::ReIndex));
        ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
        EXPECT_FALSE(alerts.texts().join(u'\n').contains(ReIndexOperation::kFailedText))
            << alerts.texts().join('\n').toStdString();
        folder = sourceRow();
        ASSERT_TRUE(folder.isValid()) << shownRows().toStdString();
    }

    QString statusFile() const
    {
        return TXSupportFileManager::txFileManager().pathForApplicationFile(
            ApplicationFile::DatabaseReIndexingStatusPath);
    }

    QModelIndex folder;
};
