#include "client/browser/views/RestoreWindowFixture.h"

#include "client/browser/views/RemoteContextMenu.h"
#include "client/browser/views/VersionPaneView.h"
#include "common/texts/QLLocalizedString.h"
#include "engine/controllers/RuvoVersionRestoreController.h"
#include "support/IsolatedRerun.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>

#include <atomic>

namespace {

// Notes when the program logs that a merge kept a journal, whatever the thread; the
// messages still reach the handler that was there before.
class KeptJournalWatch
{
public:
    KeptJournalWatch() { sPrevious = qInstallMessageHandler(&KeptJournalWatch::handle); }
    ~KeptJournalWatch() { qInstallMessageHandler(sPrevious); }
    bool seen() const { return sSeen; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String("kept for the next merge")))
            sSeen = true;
        if (sPrevious)
            sPrevious(type, context, message);
    }
    static inline std::atomic<bool> sSeen{false};
    static inline QtMessageHandler sPrevious = nullptr;
};

// A restore as a user does it in the window: back up a folder, open Restore, open
// the tree down to the folder, check two files and a folder, choose a folder and restore.
class RestoreInTheWindowTest : public RestoreWindowFixture
{
protected:
    // Backs the source folder up twice, doc.txt changed in between; the tree path of doc.txt.
    // Called under ASSERT_NO_FATAL_FAILURE.
    void docBackedUpTwice(QString *treePath)
    {
        // The monitor's preference that keeps earlier versions on the drive.
        const QString preferences = QLLocalizedString("MonitorPreferencePath");
        QDir().mkpath(QFileInfo(preferences).path());
        PropertyList::write(preferences, QVariantMap{{"demo", QVariantMap{{"EnableVersion", true}}}});
        writeText(source() + "/doc.txt", "first content");
        ASSERT_NO_FATAL_FAILURE(backUp());
        writeText(source() + "/doc.txt", "second content, changed");
        ASSERT_NO_FATAL_FAILURE(backUpAgain());
        // The index learns of the second backup at its next merge: until then the tree lists version 1.
        const auto version = [](const QModelIndex &row) {
            return row.siblingAtColumn(RemoteTreeModel::VersionColumn).data().toString();
        };
        const QModelIndex doc =
            rowOnceIndexed(source() + "/doc.txt", [&](const QModelIndex &row) { return version(row) == "2"; });
        ASSERT_TRUE(doc.isValid())
            << "the tree shows doc.txt at version "
            << version(listedRow(source().split('/', Qt::SkipEmptyParts) << "doc.txt")).toStdString() << "; "
            << indexState("doc.txt") << "\n"
            << shownRows().toStdString();
        const TreeViewNode *node = restoreTab->model->nodeAt(doc);
        ASSERT_NE(node, nullptr);
        *treePath = node->fullPath();
    }

    // Opens the version pane for the file and waits for its list.
    void openVersions(const QString &treePath)
    {
        restoreTab->showVersionHistory(treePath);
        const VersionViewController &pane = restoreTab->versions->versionViewController();
        ASSERT_TRUE(waitUntil([&] { return !pane.isVersionHistoryProgressShown(); }, 20000));
    }

    RuvoVersionRestoreController &versionRestore() { return client->shell.mainController().VersionRestoreController(); }

    void useScenario(const QVariantMap &scenario)
    {
        ASSERT_TRUE(PropertyList::write(root() + "/scenario.plist", scenario));
        qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
    }

    // The shown row of a tree path below parent, as far as it is listed: nothing is opened here.
    QModelIndex listedRow(const QStringList &names, QModelIndex parent = {})
    {
        RemoteTreeModel &model = *restoreTab->model;
        for (const QString &name : names) {
            QModelIndex found;
            for (int row = 0; row < model.rowCount(parent) && !found.isValid(); ++row)
                if (model.index(row, RemoteTreeModel::NameColumn, parent).data().toString() == name)
                    found = model.index(row, 0, parent);
            if (!found.isValid())
                return {};
            parent = found;
        }
        return parent;
    }
};

TEST_F(RestoreInTheWindowTest, CheckedItemsComeBackByteForByteAndTheSessionIsLogged)
{
    openWithRestoreTab();
    // Before any backup the drive has no index: the tree ends its listing empty, never "Loading..." for good.
    EXPECT_TRUE(waitUntil([&] { return !restoreTab->tree.isListing(restoreTab->tree.rootItem()); }, 15000));
    EXPECT_TRUE(restoreTab->tree.rootItem().children().empty());
    ASSERT_NO_FATAL_FAILURE(backUp());
    client->shell.windows().tabViewController()->displayRestoreView();
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid()) << "the backup never showed in the tree: " << shownRows().toStdString();
    checkRow(rowNamed(folder, "one.txt"));
    checkRow(rowNamed(folder, "two.bin"));
    checkRow(rowNamed(folder, "Photos"));
    EXPECT_EQ(rowNamed(folder, "Photos").siblingAtColumn(RemoteTreeModel::SizeColumn).data().toString(), "-");
    // Dates in the form the other pages show ("MM/dd/yyyy HH:mm:ss").
    const QString date = rowNamed(folder, "one.txt").siblingAtColumn(RemoteTreeModel::DateColumn).data().toString();
    EXPECT_TRUE(QDateTime::fromString(date, "MM/dd/yyyy HH:mm:ss").isValid()) << date.toStdString();

    RestorePageView &page = *restoreTab->page;
    page.destinationButton()->click();
    EXPECT_EQ(restoreTab->restore.restoreDestination(), target());
    alerts.answers = {0};  // "OK" at the end
    page.restoreButton()->click();
    ASSERT_TRUE(restoreTab->restore.isRestoreRunning()) << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 60000));
    ASSERT_FALSE(alerts.shown.isEmpty());
    EXPECT_TRUE(alerts.texts().last().startsWith("Restore operation has been completed successfully"))
        << alerts.texts().join('\n').toStdString();

    for (const char *file : {"/one.txt", "/two.bin", "/Photos/beach.jpg", "/Photos/2014/old.jpg", "/Photos/link"})
        expectSame(target() + source() + QString(file), source() + QString(file));
    EXPECT_FALSE(QFileInfo::exists(target() + source() + "/skip.txt"));

    const QString sessionLog = restoreTab->restore.mRestoreSessionFilePath();
    EXPECT_TRUE(sessionLog.contains("/Restore/")) << sessionLog.toStdString();
    EXPECT_TRUE(readText(sessionLog).contains("Restored successfully"));
    EXPECT_TRUE(readText(sessionLog + ".summary").contains("Files restored  now: 5"))
        << readText(sessionLog + ".summary").constData();
    LogViewController &logs = *client->logTab.logs;
    client->shell.windows().tabViewController()->displayLogView();
    ASSERT_TRUE(waitUntil([&] { return recordOf(logs, sessionLog).has_value(); }, 20000)) << sessionLog.toStdString();
    const LogNode record = *recordOf(logs, sessionLog);
    EXPECT_EQ(record.optype, "3");  // the day file's code of "Restore"
    EXPECT_EQ(record.status, "Success");
    EXPECT_EQ(record.files.toInt(), 5);
}

// The session layer ends a restore that the engine stops over quota as a failure
// with the quota's text: the log and summary tell it, and no message claims success.
TEST_F(RestoreInTheWindowTest, ARestoreStoppedOverQuotaEndsAsAFailureWithItsText)
{
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    checkRow(folder);
    ASSERT_TRUE(
        PropertyList::write(root() + "/scenario.plist",
                            QVariantMap{{"errorText", "some files could not be transferred due to quota over limit"}}));
    qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
    alerts.shown.clear();
    restoreTab->restore.restoreFiles();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 30000));
    const QString sessionLog = restoreTab->restore.mRestoreSessionFilePath();
    EXPECT_TRUE(readText(sessionLog).contains("Quota Exceeded")) << readText(sessionLog).constData();
    // Every file came back before the engine's quota error: no file's 'Error:' is pointed at.
    EXPECT_FALSE(readText(sessionLog).contains("Some of the files are not transferred."))
        << readText(sessionLog).constData();
    const QByteArray summary = readText(sessionLog + ".summary");
    EXPECT_TRUE(summary.contains("Files considered for restore:")) << summary.constData();
    // The user is told, and pointed at the log.
    ASSERT_EQ(alerts.shown.size(), 1) << alerts.texts().join('\n').toStdString();
    EXPECT_FALSE(alerts.texts().first().contains("successfully"));
    EXPECT_TRUE(alerts.texts().first().contains("see the log", Qt::CaseInsensitive))
        << alerts.texts().first().toStdString();
    EXPECT_EQ(alerts.shown.first().alternateButton, "Show Log");
    EXPECT_FALSE(restoreTab->page->progressPane()->isVisibleTo(restoreTab->page));
    EXPECT_TRUE(restoreTab->page->restoreButton()->isEnabled());
    LogViewController &logs = *client->logTab.logs;
    client->shell.windows().tabViewController()->displayLogView();
    ASSERT_TRUE(waitUntil([&] { return recordOf(logs, sessionLog).has_value(); }, 20000));
    EXPECT_EQ(recordOf(logs, sessionLog)->status, "Failure");
}

TEST_F(RestoreInTheWindowTest, AStoppedRestoreEndsOnceAsCancel)
{
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    checkRow(folder);
    ASSERT_TRUE(PropertyList::write(root() + "/scenario.plist", QVariantMap{{"lineDelayMs", 400}}));
    qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
    restoreTab->restore.restoreFiles();
    ASSERT_TRUE(waitUntil([&] { return restoreTab->page->progressPane()->isVisibleTo(restoreTab->page); }, 5000));
    ASSERT_TRUE(
        waitUntil([&] { return !restoreTab->restore.progressViewController().state().filePath.isEmpty(); }, 20000));
    // Where it restores to stays in view.
    EXPECT_TRUE(restoreTab->page->destinationLabel()->isVisibleTo(restoreTab->page));
    EXPECT_EQ(restoreTab->page->destinationLabel()->text(), restoreTab->restore.restoreDestination());
    // While it runs the sidebar's mode switch stays still.
    TXTabViewController &tabs = *client->shell.windows().tabViewController();
    const bool backupMode = tabs.sidebar()->mBackupMode();
    EXPECT_TRUE(client->shell.windows().runningActivity().restoreRunning);
    tabs.sidebar()->toggleAppMode();
    EXPECT_EQ(tabs.sidebar()->mBackupMode(), backupMode);
    restoreTab->page->progressPane()->stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 30000));
    EXPECT_FALSE(client->shell.windows().runningActivity().restoreRunning);
    const QByteArray log = readText(restoreTab->restore.mRestoreSessionFilePath());
    EXPECT_EQ(log.count("Restore operation cancelled"), 1) << log.constData();
    EXPECT_FALSE(restoreTab->page->progressPane()->isVisibleTo(restoreTab->page));
    EXPECT_TRUE(restoreTab->page->restoreButton()->isEnabled());
}

TEST_F(RestoreInTheWindowTest, AfterAFirstLoginTheGuidesShowOnTheRestorePageAndHideThemselves)
{
    openWithRestoreTab(RemoteGuideTimings{std::chrono::milliseconds(400)});
    ASSERT_FALSE(restoreTab->guides.remoteGuideCalledOnce()) << "the demo account's first login here";
    ASSERT_NO_FATAL_FAILURE(backUp());
    TXTabViewController &tabs = *client->shell.windows().tabViewController();
    RestorePageView &page = *restoreTab->page;
    const auto shown = [&page](const GuideImageView *image) { return image->isVisibleTo(&page); };
    const auto remoteGuideShown = [&] {
        const QList<GuideImageView *> images = page.remoteGuideImages();
        return std::all_of(images.begin(), images.end(), shown);
    };

    // A backup that stored files asks for the refresh guide at the next showing of Restore.
    tabs.displayRestoreView();
    EXPECT_TRUE(shown(page.refreshGuideImage()));
    EXPECT_DOUBLE_EQ(page.refreshGuideImage()->alphaValue(), 0.92);
    EXPECT_TRUE(waitUntil([&] { return !shown(page.refreshGuideImage()); }, 5000));

    // The tree listed rows: the Restore guide waits for the tab's next showing.
    ASSERT_TRUE(sourceRow().isValid()) << shownRows().toStdString();
    EXPECT_FALSE(remoteGuideShown());
    tabs.displayBackupView();
    tabs.displayRestoreView();
    ASSERT_TRUE(remoteGuideShown());
    EXPECT_DOUBLE_EQ(page.remoteGuideImages()[0]->alphaValue(), 0.8);
    EXPECT_DOUBLE_EQ(page.remoteGuideImages()[2]->alphaValue(), 0.9);
    const GuideImageView &overTree = *page.remoteGuideImages()[0];
    EXPECT_EQ(overTree.parentWidget(), page.treeView());
    EXPECT_EQ(overTree.y(), page.treeView()->height() - 4 * page.remoteGuideImages()[1]->height());
    const QList<GuideImageView *> images = page.remoteGuideImages();
    EXPECT_TRUE(waitUntil([&] { return std::none_of(images.begin(), images.end(), shown); }, 5000));

    // Once only: a listing and another showing bring it back no more.
    restoreTab->tree.refresh();
    waitUntil([&] { return !restoreTab->tree.isListing(restoreTab->tree.rootItem()); }, 5000);
    tabs.displayBackupView();
    tabs.displayRestoreView();
    EXPECT_FALSE(shown(page.remoteGuideImages()[0]));
}

TEST_F(RestoreInTheWindowTest, TheFirstVersionOfAFileBackedUpTwiceComesBackFromTheVersionPane)
{
    openWithRestoreTab();
    QString doc;
    ASSERT_NO_FATAL_FAILURE(docBackedUpTwice(&doc));
    // The first time through the tree's menu, as a user opens it.
    RemoteContextMenu &menu = *restoreTab->page->contextMenu();
    menu.prepareFor(rowNamed(sourceRow(), "doc.txt"));
    ASSERT_TRUE(menu.action(RemoteMenuRules::Action::Versions)->isEnabled());
    menu.action(RemoteMenuRules::Action::Versions)->trigger();
    const VersionViewController &listed = restoreTab->versions->versionViewController();
    ASSERT_TRUE(waitUntil([&] { return !listed.isVersionHistoryProgressShown(); }, 20000));
    RestorePageView &page = *restoreTab->page;
    VersionPaneView &pane = *page.versionPane();
    ASSERT_TRUE(pane.isVisibleTo(&page));
    EXPECT_EQ(pane.fileLabel()->text(), "Versions of file: /" + doc);
    QAbstractItemModel &versions = *pane.tableView()->model();
    ASSERT_EQ(versions.rowCount(), 2);
    EXPECT_EQ(versions.index(0, 0).data().toString(), "1");
    EXPECT_EQ(versions.index(1, 0).data().toString(), "2");
    EXPECT_EQ(versions.index(0, 1).data().toString(), "13 B");
    EXPECT_TRUE(page.restoreButton()->isVisibleTo(&page));
    // The close button takes the pane out; asking again brings it back.
    pane.closeButton()->click();
    EXPECT_FALSE(pane.isVisibleTo(&page));
    ASSERT_NO_FATAL_FAILURE(openVersions(doc));
    ASSERT_TRUE(pane.isVisibleTo(&page));
    ASSERT_EQ(versions.rowCount(), 2);

    pane.tableView()->selectRow(0);
    page.destinationButton()->click();
    alerts.shown.clear();
    alerts.answers = {0};  // "OK" at the end
    page.restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 30000));
    ASSERT_EQ(alerts.texts().size(), 1) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(alerts.texts().first().startsWith("Restore operation has been completed successfully"));
    // The engine was asked for version 1 by name, and its bytes came back.
    EXPECT_TRUE(readText(versionRestore().operationFolder() + "/version").endsWith("_QLVER001"));
    EXPECT_EQ(readText(target() + "/doc.txt"), "first content");
    EXPECT_FALSE(pane.isVisibleTo(&page));
    EXPECT_TRUE(page.restoreButton()->isEnabled());
    EXPECT_TRUE(page.destinationButton()->isEnabled());
    EXPECT_FALSE(client->shell.windows().runningActivity().restoreRunning);
    EXPECT_TRUE(readText(versionRestore().sessionLogPath()).contains("File Version: 1"));
}

// "/" means where the items were, wherever a destination is chosen: Browse takes it with
// nothing checked, and a version restored to it goes back into the folder its file was in,
// with the question that names that folder and the file it replaces.
TEST_F(RestoreInTheWindowTest, AVersionRestoredToTheOriginalPlacesGoesBackWhereTheFileWas)
{
    if (rerunAsAnotherUser())
        return;
    openWithRestoreTab();
    QString doc;
    ASSERT_NO_FATAL_FAILURE(docBackedUpTwice(&doc));
    RestorePageView &page = *restoreTab->page;
    chooser.folder = "/";
    alerts.shown.clear();
    page.destinationButton()->click();
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.texts().join('\n').toStdString();
    ASSERT_EQ(restoreTab->restore.restoreDestination(), "/");

    ASSERT_NO_FATAL_FAILURE(openVersions(doc));
    page.versionPane()->tableView()->selectRow(0);
    alerts.answers = {AlertPresenter::kAnswerDefault, 0};  // replace it; "OK" at the end
    page.restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 30000));
    const QString original = source() + "/doc.txt";
    ASSERT_EQ(alerts.texts().size(), 2) << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(alerts.texts().first(),
              QStringLiteral("The selected version will be restored into the '%1' folder itself, not under its "
                             "original path, and will replace the file '%2' that is there now. Would you like to "
                             "proceed?")
                  .arg(source(), original));
    EXPECT_TRUE(alerts.texts().last().startsWith("Restore operation has been completed successfully"))
        << alerts.texts().last().toStdString();
    EXPECT_EQ(readText(original), "first content");
}

// A version restored into a folder that holds a file of its name takes that
// file's place: the user is asked first, with the file named, and a No keeps it.
TEST_F(RestoreInTheWindowTest, AVersionThatWouldReplaceAFileIsAskedForNamingTheFile)
{
    openWithRestoreTab();
    QString doc;
    ASSERT_NO_FATAL_FAILURE(docBackedUpTwice(&doc));
    ASSERT_NO_FATAL_FAILURE(openVersions(doc));
    RestorePageView &page = *restoreTab->page;
    page.destinationButton()->click();
    const QString newer = target() + "/doc.txt";
    writeText(newer, "newer content, not backed up");
    const QString question = QStringLiteral("The selected version will be restored into the '%1' folder itself, not "
                                            "under its original path, and will replace the file '%2' that is there "
                                            "now. Would you like to proceed?")
                                 .arg(target(), newer);

    page.versionPane()->tableView()->selectRow(0);
    alerts.shown.clear();
    alerts.answers = {AlertPresenter::kAnswerAlternate};
    page.restoreButton()->click();
    EXPECT_EQ(alerts.texts(), QStringList{question});
    EXPECT_FALSE(restoreTab->restore.isRestoreRunning());
    EXPECT_EQ(readText(newer), "newer content, not backed up");

    ASSERT_NO_FATAL_FAILURE(openVersions(doc));
    page.versionPane()->tableView()->selectRow(0);
    alerts.shown.clear();
    alerts.answers = {AlertPresenter::kAnswerDefault, 0};  // replace it; "OK" at the end
    page.restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return alerts.shown.size() == 2 && !restoreTab->restore.isRestoreRunning(); }, 30000))
        << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(alerts.texts().first(), question);
    EXPECT_TRUE(alerts.texts().last().startsWith("Restore operation has been completed successfully"));
    EXPECT_EQ(readText(newer), "first content");
}

TEST_F(RestoreInTheWindowTest, AFailedVersionRestoreGivesTheButtonsBackAndSaysSo)
{
    openWithRestoreTab();
    QString doc;
    ASSERT_NO_FATAL_FAILURE(docBackedUpTwice(&doc));
    openVersions(doc);
    RestorePageView &page = *restoreTab->page;
    page.versionPane()->tableView()->selectRow(1);
    page.destinationButton()->click();
    ASSERT_TRUE(
        PropertyList::write(root() + "/scenario.plist",
                            QVariantMap{{"errorText", "txruvo error: device is not connected"}, {"exitCode", 1}}));
    qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
    alerts.shown.clear();
    page.restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }, 30000));
    EXPECT_FALSE(restoreTab->restore.isRestoreRunning());
    ASSERT_EQ(alerts.texts().size(), 1);
    EXPECT_TRUE(alerts.texts().first().contains("device is not connected")) << alerts.texts().first().toStdString();
    EXPECT_FALSE(alerts.texts().first().contains("successfully"));
    EXPECT_TRUE(page.restoreButton()->isEnabled());
    EXPECT_TRUE(page.restoreButton()->isVisibleTo(&page));
    EXPECT_TRUE(page.destinationButton()->isEnabled());
    EXPECT_FALSE(page.progressPane()->isVisibleTo(&page));
    EXPECT_FALSE(client->shell.windows().runningActivity().restoreRunning);
}

// A backup's items show in the tree once the index has them, and the folders that were
// open stay open, with no Refresh by the user.
TEST_F(RestoreInTheWindowTest, ANewBackupShowsInTheOpenTreeWithoutARefresh)
{
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    client->shell.windows().tabViewController()->displayRestoreView();
    QTreeView &view = *restoreTab->page->treeView();
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    for (QModelIndex open = folder; open.isValid(); open = open.parent())
        view.expand(open);
    view.expand(rowNamed(folder, "Photos"));
    ASSERT_TRUE(rowNamed(rowNamed(folder, "Photos"), "2014").isValid());

    // The user backs up again from the Backup page, then comes back to Restore.
    TXTabViewController &tabs = *client->shell.windows().tabViewController();
    tabs.displayBackupView();
    writeText(source() + "/new.txt", "made after the first backup");
    alerts.answers = {1, 0};
    client->backup.page()->backupButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !client->backup.controller().isBackupRunning(); }, 60000));
    const QStringList folderPath = source().split('/', Qt::SkipEmptyParts);
    // The user goes back and forth between the pages until the index has the backup.
    EXPECT_TRUE(waitUntil(
        [&] {
            tabs.displayBackupView();
            tabs.displayRestoreView();
            const QModelIndex shown = listedRow(folderPath);
            const QModelIndex photos = listedRow({"Photos"}, shown);
            return listedRow({"new.txt"}, shown).isValid() && photos.isValid() && view.isExpanded(photos) &&
                   listedRow({"2014"}, photos).isValid();
        },
        60000))
        << shownRows().toStdString();
}

// A merge that meets the main index busy past its retry keeps the journal; a later tick
// merges it though no new rows came, and the page says meanwhile that the list is being updated.
TEST_F(RestoreInTheWindowTest, AJournalKeptForABusyIndexIsMergedAtALaterTickWithoutNewRows)
{
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    TXTabViewController &tabs = *client->shell.windows().tabViewController();
    tabs.displayRestoreView();
    ASSERT_TRUE(sourceRow().isValid());
    RestorePageView &page = *restoreTab->page;
    EXPECT_FALSE(page.indexNotice()->isVisibleTo(&page));

    // Another program writes to the main index for longer than a merge waits for it.
    const IndexContext context = IndexContext::of(client->shell.mainController());
    FMDatabase busy(IndexSchema::mainIndexPath(context.indexFolder, context.userName));
    ASSERT_TRUE(busy.open());
    ASSERT_TRUE(busy.beginTransaction());
    KeptJournalWatch kept;
    writeText(source() + "/new.txt", "made while the index was busy");
    tabs.displayBackupView();
    ASSERT_NO_FATAL_FAILURE(backUpAgain());
    tabs.displayRestoreView();
    ASSERT_TRUE(waitUntil([&] { return kept.seen(); }, 120000)) << indexState("new.txt");
    EXPECT_TRUE(page.indexNotice()->isVisibleTo(&page));
    // With how much is left to take in.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(RestoreTab::kListUpdatingText) +
                                   " [0-9]+ of [1-9][0-9]* updates taken in\\.$")
                    .match(page.indexNotice()->text())
                    .hasMatch())
        << page.indexNotice()->text().toStdString();

    // No backup from here on: the kept journal is merged by a tick of its own.
    ASSERT_TRUE(busy.rollback());
    busy.close();
    EXPECT_TRUE(rowOnceIndexed(source() + "/new.txt").isValid()) << indexState("new.txt");
    EXPECT_TRUE(waitUntil([&] { return !page.indexNotice()->isVisibleTo(&page); }, 20000));
}

// A new backup while items are checked: the tree keeps the user's checks and stays as it is,
// and the page says that a newer backup is on the drive until the list is refreshed.
TEST_F(RestoreInTheWindowTest, ANewBackupWhileItemsAreCheckedIsToldOnThePage)
{
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    TXTabViewController &tabs = *client->shell.windows().tabViewController();
    tabs.displayRestoreView();
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    const auto sizeOf = [](const QModelIndex &row) {
        return row.siblingAtColumn(RemoteTreeModel::SizeColumn).data().toString();
    };
    const QString firstSize = sizeOf(rowNamed(folder, "one.txt"));
    checkRow(rowNamed(folder, "one.txt"));  // as a restore leaves its items

    writeText(source() + "/one.txt", "changed after the first backup");
    tabs.displayBackupView();
    ASSERT_NO_FATAL_FAILURE(backUpAgain());
    RestorePageView &page = *restoreTab->page;
    // The user goes back and forth between the pages until the index has the backup.
    EXPECT_TRUE(waitUntil(
        [&] {
            tabs.displayBackupView();
            tabs.displayRestoreView();
            return page.indexNotice()->isVisibleTo(&page) && page.indexNotice()->text() == RestoreTab::kNewerBackupText;
        },
        60000))
        << page.indexNotice()->text().toStdString();
    ASSERT_EQ(restoreTab->tree.getAllSelectedNode().size(), 1u);
    EXPECT_EQ(restoreTab->tree.getAllSelectedNode().front()->fullPath().section('/', -1), "one.txt");

    // Refresh shows the new version, and the notice goes.
    const QModelIndex one =
        rowOnceIndexed(source() + "/one.txt", [&](const QModelIndex &row) { return sizeOf(row) != firstSize; });
    EXPECT_TRUE(one.isValid()) << indexState("one.txt");
    EXPECT_FALSE(page.indexNotice()->isVisibleTo(&page));
}

}  // namespace
