#pragma once

#include "client/backup/views/LoggedInClientFixture.h"
#include "client/browser/BrowserFakes.h"

#include "client/browser/tree/RemoteTreeController.h"
#include "client/browser/views/GuideImageView.h"
#include "client/browser/views/RemoteTreeModel.h"
#include "client/browser/views/RestorePageView.h"
#include "client/browser/views/RestoreTab.h"
#include "client/common/views/ProgressPaneView.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "desktop/logs/views/LogViewController.h"
#include "index/IndexSchema.h"
#include "index/journals/JournalFiles.h"
#include "index/manager/IndexContext.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "platform/PropertyList.h"
#include "support/ScriptedAlerts.h"
#include "support/TimeBound.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFileInfo>
#include <QTreeView>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

// Folders chosen from a script: always the given one, after `whileOpen` ran as if while the
// dialog was open.
class ScriptedChooser : public FolderChooser
{
public:
    std::optional<QString> chooseFolder(const QString &) override { return chosen(); }
    std::optional<QString> chooseFolderWithPromptBox(const QString &, const std::function<void(bool)> &) override
    {
        return chosen();
    }
    QString folder;
    std::function<void()> whileOpen;

private:
    QString chosen() const
    {
        if (whileOpen)
            whileOpen();
        return folder;
    }
};

// The client with its Restore tab, as main.cpp puts them together: back up a folder
// of DataDrive to BackupDrive, open Restore and open the tree down to the folder.
class RestoreWindowFixture : public LoggedInClientFixture
{
protected:
    void SetUp() override
    {
        LoggedInClientFixture::SetUp();
        writeText(source() + "/one.txt", QByteArray(700, 'a'));
        writeText(source() + "/two.bin", QByteArray(1500, 'b'));
        writeText(source() + "/skip.txt", "not restored");
        writeText(source() + "/Photos/beach.jpg", QByteArray(900, 'c'));
        writeText(source() + "/Photos/2014/old.jpg", QByteArray(300, 'd'));
        ::chmod(QFile::encodeName(source() + "/two.bin").constData(), 0640);
        ASSERT_EQ(::symlink("one.txt", QFile::encodeName(source() + "/Photos/link").constData()), 0);
        QDir().mkpath(target());
    }

    void TearDown() override
    {
        qunsetenv("TXRUVO_SCENARIO");
        restoreTab.reset();
        LoggedInClientFixture::TearDown();
    }

    QString source() const { return volumes() + "/DataDrive/Documents"; }
    QString target() const { return root() + "/restored"; }

    void openWithRestoreTab(RemoteGuideTimings guideTimings = {}, RemoteOperations::Services operations = {})
    {
        open(&alerts);
        chooser.folder = target();
        restoreTab = std::make_unique<RestoreTab>(client->shell, &alerts, &chooser, guideTimings, &workspace,
                                                  std::move(operations));
        logIn();
    }

    void backUp()
    {
        check("DataDrive", "Documents");
        backUpAgain();
    }

    // Backup Now with the set as it stands, to its end: it ran once its question and its
    // end were both answered. Called under ASSERT_NO_FATAL_FAILURE.
    void backUpAgain()
    {
        alerts.shown.clear();
        alerts.answers = {1, 0};  // proceed with BackupDrive; "OK" at the end
        QPushButton *button = client->backup.page()->backupButton();
        const BackupViewController &backup = client->backup.controller();
        const std::string before = std::string("the button was ") + (button->isEnabled() ? "enabled" : "disabled") +
                                   (backup.isBackupRunning() ? ", a backup ran" : "");
        button->click();
        ASSERT_TRUE(waitUntil([&] { return alerts.answers.empty() && !backup.isBackupRunning(); }, 60000))
            << "Backup Now ran no backup to its end (" << before
            << "); it said: " << alerts.texts().join(" | ").toStdString();
        // Its claim goes once its rows lie in the drive's journals: until then every gate holds.
        ASSERT_TRUE(waitUntil(
            [] {
                return !ScheduledBackupStatus::isBackupNowRunning(
                    TXSupportFileManager::txFileManager().TarnixUserName());
            },
            60000))
            << "Backup Now never gave its claim back";
    }

    // The tree's row of the source folder, opening the tree down to it (the index
    // learns of the backup at its next merge).
    QModelIndex sourceRow() { return rowOnceIndexed(source()); }

    // The tree's row of a path, listed again and opened down to it until the row shows and
    // holds what `holds` asks of it: the index learns of a backup at its next merge. As soon as
    // the row shows, as a user would take it: what acts on it may find the index still behind
    // (see untilTheListIsUpdated). Each listing is waited for to its end, however slow the
    // machine: one cut short and started again might never end. Invalid when the row never comes.
    QModelIndex rowOnceIndexed(const QString &path, const std::function<bool(const QModelIndex &)> &holds = {})
    {
        RemoteTreeController &tree = restoreTab->tree;
        QDeadlineTimer deadline(timeBound(120000));
        while (!deadline.hasExpired()) {
            tree.refresh();
            waitUntil([&] { return !tree.isListing(tree.rootItem()); }, 60000);
            QModelIndex row;
            for (const QString &part : path.split('/', Qt::SkipEmptyParts))
                if (row = listedChild(row, part); !row.isValid())
                    break;
            if (row.isValid() && (!holds || holds(row)))
                return row;
        }
        return {};
    }

    // What a user does when an operation on a folder was held because the list is still being
    // updated: waits until it is, then tries again. False when it never is.
    bool untilTheListIsUpdated()
    {
        return waitUntil([&] { return !restoreTab->host.indexWriters().catchingUp; }, 120000);
    }

    // The row named name under parent once the parent's listing has ended (it is opened
    // first); invalid when the listing has no such row.
    QModelIndex listedChild(const QModelIndex &parent, const QString &name)
    {
        RemoteTreeModel &model = *restoreTab->model;
        if (model.canFetchMore(parent))
            model.fetchMore(parent);
        const QString folder = pathOfRow(parent);
        waitUntil(
            [&] {
                const TreeViewNode *node = restoreTab->tree.nodeForPath(folder);
                return !node || !restoreTab->tree.isListing(*node);
            },
            60000);
        return childRowNamed(folder, name);
    }

    // A row's folder by its path in the tree ("" for the root): no model index is held across a
    // wait, as a listing (a rebuild's, say) may replace every row meanwhile.
    QString pathOfRow(const QModelIndex &row) const
    {
        return row.isValid() ? restoreTab->model->nodeAt(row)->fullPath() : QString();
    }

    // The row named name in the folder at the path, as the tree shows it now; invalid when there is none.
    QModelIndex childRowNamed(const QString &folder, const QString &name) const
    {
        RemoteTreeModel &model = *restoreTab->model;
        const TreeViewNode *node = restoreTab->tree.nodeForPath(folder);
        const QModelIndex parent = model.indexOf(node, 0);  // rows hang on the first column
        if (!node || (!folder.isEmpty() && !parent.isValid()))
            return {};
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex child = model.index(row, RemoteTreeModel::NameColumn, parent);
            if (child.data(Qt::DisplayRole).toString() == name)
                return child.siblingAtColumn(0);
        }
        return {};
    }

    // Where the backups stand with a file, for messages: its copies on the drive, the
    // journals not yet merged in the index folder and the version of each row of that
    // name in the main index.
    std::string indexState(const QString &fileName)
    {
        QStringList copies;
        for (QDirIterator it(volumes() + "/BackupDrive", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();)
            if (const QString name = QFileInfo(it.next()).fileName(); name.startsWith(fileName))
                copies << QStringLiteral("%1 (%2 B)").arg(name).arg(it.fileInfo().size());
        const IndexContext context = IndexContext::of(client->shell.mainController());
        QString text = QStringLiteral("on the drive: [%1]; journals waiting: [%2]; ")
                           .arg(copies.join(QStringLiteral(", ")),
                                JournalFiles::journalNames(context.indexFolder).join(QStringLiteral(", ")));
        FMDatabase index(IndexSchema::mainIndexPath(context.indexFolder, context.userName));
        if (!index.open())
            return (text + QStringLiteral("the main index does not open")).toStdString();
        // A file's version is kept in the FILE_OR_FOLDER column.
        auto rows = index.executeQuery(QStringLiteral("SELECT NAME, FILE_OR_FOLDER FROM qlfile WHERE NAME LIKE ?"),
                                       {QStringLiteral("%") + fileName + QStringLiteral("%")});
        text += QStringLiteral("main index:");
        while (rows && rows->next())
            text += QStringLiteral(" %1 version %2").arg(rows->stringForColumnIndex(0)).arg(rows->intForColumnIndex(1));
        return text.toStdString();
    }

    // The tree's rows as far as they are listed, for messages.
    QString shownRows(const QModelIndex &parent = {}, int depth = 0)
    {
        RemoteTreeModel &model = *restoreTab->model;
        QString text;
        for (int row = 0; row < model.rowCount(parent) && depth < 12; ++row) {
            const QModelIndex child = model.index(row, 0, parent);
            text += QString(depth * 2, ' ') + child.siblingAtColumn(1).data().toString() + "\n" +
                    shownRows(child, depth + 1);
        }
        return text;
    }

    // The row named name under parent (its first column, where rows hang), opening the
    // parent first; invalid when it never shows.
    QModelIndex rowNamed(const QModelIndex &parent, const QString &name, int timeoutMs = 5000)
    {
        RemoteTreeModel &model = *restoreTab->model;
        if (model.canFetchMore(parent))
            model.fetchMore(parent);
        const QString folder = pathOfRow(parent);
        waitUntil([&] { return childRowNamed(folder, name).isValid(); }, timeoutMs);
        return childRowNamed(folder, name);
    }

    void checkRow(const QModelIndex &row)
    {
        RemoteTreeModel &model = *restoreTab->model;
        ASSERT_TRUE(row.isValid());
        ASSERT_TRUE(model.setData(row.siblingAtColumn(RemoteTreeModel::CheckColumn), Qt::Checked, Qt::CheckStateRole));
    }

    // Restores the checked rows, answering "OK" at the end: the restore starts at once, runs to
    // its end and says that it succeeded.
    void restoreCheckedRowsToTheirEnd()
    {
        alerts.shown.clear();
        alerts.answers = {0};  // "OK" at the end
        restoreTab->page->restoreButton()->click();
        ASSERT_TRUE(restoreTab->restore.isRestoreRunning()) << alerts.texts().join('\n').toStdString();
        ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 120000));
        ASSERT_FALSE(alerts.texts().isEmpty());
        EXPECT_TRUE(alerts.texts().last().startsWith("Restore operation has been completed successfully"))
            << alerts.texts().join('\n').toStdString();
    }

    // What a link holds, as written.
    static QByteArray linkText(const QString &path)
    {
        char text[512] = {};
        const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof text - 1);
        return size < 0 ? QByteArray() : QByteArray(text, int(size));
    }

    static void expectSame(const QString &restored, const QString &original)
    {
        const QFileInfo a(restored), b(original);
        ASSERT_TRUE(a.exists() || a.isSymLink()) << restored.toStdString();
        if (b.isSymLink()) {
            EXPECT_TRUE(a.isSymLink()) << restored.toStdString();
            EXPECT_EQ(linkText(restored), linkText(original)) << restored.toStdString();
            return;
        }
        EXPECT_EQ(readText(restored), readText(original)) << restored.toStdString();
        EXPECT_EQ(a.permissions(), b.permissions()) << restored.toStdString();
        EXPECT_EQ(a.lastModified(), b.lastModified()) << restored.toStdString();
    }

    // The engine runs started from now on stop after their first lines until release(). The mark of an
    // earlier hold goes first: engineHolds() then waits for a run started from now on, never for the last one.
    void holdEngineRuns(int afterFiles = 1)
    {
        holdFile = root() + "/hold";
        QFile::remove(holdFile + ".reached");
        writeText(holdFile, "");
        ASSERT_TRUE(PropertyList::write(
            root() + "/scenario.plist",
            QVariantMap{{"stopMode", "hold"}, {"stopAfterFiles", afterFiles}, {"holdFile", holdFile}}));
        qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
    }
    bool engineHolds()
    {
        return waitUntil([&] { return QFileInfo::exists(holdFile + ".reached"); }, 30000);
    }
    void release() { QFile::remove(holdFile); }

    // The log viewer's record of a session log; none before it shows.
    static std::optional<LogNode> recordOf(LogViewController &logs, const QString &sessionLog)
    {
        for (const LogNode &record : logs.records())
            if (record.logfile == sessionLog)
                return record;
        return std::nullopt;
    }

    ScriptedAlerts alerts;
    ScriptedChooser chooser;
    RecordingWorkspace workspace;  // folders and web pages the program opens
    std::unique_ptr<RestoreTab> restoreTab;
    QString holdFile;
};
