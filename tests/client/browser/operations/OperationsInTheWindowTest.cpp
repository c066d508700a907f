#include "client/browser/operations/OperationsWindowFixture.h"

#include "client/browser/operations/FolderSizeRules.h"
#include "client/browser/operations/RenameRules.h"
#include "client/browser/views/RemoteContextMenu.h"
#include "client/shell/views/sidebar/Sidebar.h"
#include "common/files/TXSupportFileManager.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/kit/views/TXAnimatedTextField.h"
#include "index/journals/JournalMergeLock.h"

#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// The tree's operations as a user runs them in the window, against the stand-in
// engine and web service.
class OperationsInTheWindowTest : public OperationsWindowFixture
{};

// Two operations at once: the end of one leaves the other marked, with its spinner
// and line, and the re-index refused until the last has ended.
TEST_F(OperationsInTheWindowTest, AFolderSizeEndingDuringADeleteLeavesTheDeleteShownAndTheReIndexRefused)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    TXMainController &main = client->shell.mainController();
    ASSERT_NO_FATAL_FAILURE(holdEngineRuns());
    checkRow(rowNamed(folder, "docs"));
    alerts.answers = {1};
    page().deleteButton()->click();
    ASSERT_TRUE(operations().deletion().isRunning()) << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(engineHolds());
    qunsetenv("TXRUVO_SCENARIO");

    alerts.shown.clear();
    ASSERT_TRUE(runFromMenu(rowNamed(folder, "docs2"), Action::FolderSize));
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }, 20000));
    EXPECT_TRUE(alerts.texts().first().startsWith("Size of folder 'docs2'")) << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(operations().deletion().isRunning());
    EXPECT_TRUE(page().spinner()->isVisibleTo(&page()));
    EXPECT_EQ(page().operationLine()->text(), "Deleting...");
    EXPECT_TRUE(main.isOperationActive());
    EXPECT_FALSE(runFromMenu(QModelIndex(), Action::ReIndex)) << "no re-index under a running delete";
    operations().reIndex().reIndexDatabase();
    EXPECT_FALSE(operations().reIndex().isRunning());

    release();
    ASSERT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 60000));
    EXPECT_FALSE(page().spinner()->isVisibleTo(&page()));
    EXPECT_TRUE(page().operationLine()->text().isEmpty());
    EXPECT_FALSE(main.isOperationActive());
    // The tree equals the drive, before and after the index is listed again.
    EXPECT_FALSE(childNames(folder).contains("docs"));
    EXPECT_TRUE(storedItems(source() + "/docs/a.txt").isEmpty());
    EXPECT_FALSE(storedItems(source() + "/docs2/c.txt").isEmpty());
    EXPECT_TRUE(waitUntil(
        [&] {
            folder = sourceRow();
            if (!rowNamed(folder, "docs2").isValid())  // lists the folder
                return false;
            return !childNames(folder).contains("docs");
        },
        60000))
        << shownRows().toStdString();
}

TEST_F(OperationsInTheWindowTest, ARenamedFolderMovesOnTheDriveAndInTheTreeWhileItsSiblingStillOpens)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    const QModelIndex docs = rowNamed(folder, "docs");
    const QModelIndex docs2 = rowNamed(folder, "docs2");
    ASSERT_TRUE(docs.isValid() && docs2.isValid()) << shownRows().toStdString();
    QTreeView &tree = *page().treeView();
    client->shell.windows().mainWindow()->show();

    // The menu opens the name for editing, all of it selected; the edit ends with the new name.
    ASSERT_TRUE(runFromMenu(docs, Action::Rename));
    QLineEdit *editor = tree.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), "docs");
    editor->setText("papers");
    QAbstractItemDelegate &delegate = *tree.itemDelegateForIndex(docs.siblingAtColumn(RemoteTreeModel::NameColumn));
    emit delegate.commitData(editor);
    emit delegate.closeEditor(editor);

    // The drive has moved; the index follows on its worker thread. Meanwhile docs stays shut, docs2 opens.
    ASSERT_TRUE(operations().rename().isRunning()) << alerts.texts().join('\n').toStdString();
    EXPECT_FALSE(restoreTab->model->canFetchMore(docs));
    tree.expand(docs);
    EXPECT_FALSE(tree.isExpanded(docs));
    EXPECT_TRUE(restoreTab->model->canFetchMore(docs2));
    tree.expand(docs2);
    EXPECT_TRUE(tree.isExpanded(docs2));

    ASSERT_TRUE(waitUntil([&] { return !operations().rename().isRunning(); }, 20000));
    EXPECT_FALSE(page().spinner()->isVisibleTo(&page()));
    const QStringList names = childNames(folder);
    EXPECT_TRUE(names.contains("papers")) << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains("docs"));
    EXPECT_FALSE(storedItems(source() + "/papers/sub/b.txt").isEmpty());
    EXPECT_TRUE(storedItems(source() + "/docs").isEmpty());
    EXPECT_FALSE(storedItems(source() + "/docs2/c.txt").isEmpty());
    // The renamed folder lists its items from the index under the new name.
    const QModelIndex papers = rowNamed(folder, "papers");
    EXPECT_TRUE(rowNamed(papers, "sub").isValid()) << shownRows().toStdString();
    EXPECT_TRUE(rowNamed(papers, "a.txt").isValid());
    EXPECT_TRUE(readText(operations().rename().sessionLogPath()).contains("Renamed file")) << "rename session log";

    // A sibling's name is refused with a message, and nothing moves.
    alerts.shown.clear();
    restoreTab->model->setData(rowNamed(folder, "papers").siblingAtColumn(RemoteTreeModel::NameColumn), "docs2",
                               Qt::EditRole);
    EXPECT_EQ(alerts.texts(), QStringList{RenameRules::kTakenNameText.arg("docs2")});
    EXPECT_FALSE(operations().rename().isRunning());
}

TEST_F(OperationsInTheWindowTest, DeletedItemsLeaveTheDriveTheTreeAndAfterARelistTheIndex)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_FALSE(storedItems(source() + "/one.txt").isEmpty());

    // The clicked file, from the menu, after the question.
    alerts.shown.clear();
    alerts.answers = {1};
    ASSERT_TRUE(runFromMenu(rowNamed(folder, "one.txt"), Action::Delete));
    EXPECT_EQ(alerts.texts(), QStringList{DeleteOperation::kQuestionText});
    EXPECT_EQ(page().operationLine()->text(), "Deleting...");
    ASSERT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 60000));
    EXPECT_FALSE(childNames(folder).contains("one.txt"));
    EXPECT_TRUE(storedItems(source() + "/one.txt").isEmpty());
    const QByteArray log = readText(operations().deletion().sessionLogPath());
    EXPECT_TRUE(log.contains("Deleted file: ")) << log.constData();
    EXPECT_TRUE(log.contains("Deleted successfully"));
    // A Refresh at once, before the index may have merged the removal, lists it no more.
    restoreTab->tree.refresh();
    folder = listedChild(QModelIndex(), source().split('/', Qt::SkipEmptyParts).first());
    for (const QString &part : source().split('/', Qt::SkipEmptyParts).mid(1))
        folder = listedChild(folder, part);
    ASSERT_TRUE(folder.isValid()) << shownRows().toStdString();
    EXPECT_TRUE(listedChild(folder, "two.bin").isValid()) << shownRows().toStdString();  // lists the folder
    EXPECT_FALSE(childNames(folder).contains("one.txt"));

    // A checked folder, from the button, once the index has the file's removal (folders wait for it).
    folder = sourceRow();
    checkRow(rowNamed(folder, "docs"));
    alerts.answers = {1};
    page().deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 60000));
    EXPECT_FALSE(childNames(folder).contains("docs"));
    EXPECT_TRUE(storedItems(source() + "/docs/a.txt").isEmpty());
    EXPECT_TRUE(storedItems(source() + "/docs/sub/b.txt").isEmpty());
    EXPECT_FALSE(storedItems(source() + "/docs2/c.txt").isEmpty()) << "the sibling stays";
    EXPECT_FALSE(client->shell.mainController().isOperationActive());

    // The index has forgotten them once it has merged its delete queue.
    EXPECT_TRUE(waitUntil(
        [&] {
            folder = sourceRow();
            if (!rowNamed(folder, "two.bin").isValid())  // lists the folder
                return false;
            const QStringList names = childNames(folder);
            return !names.contains("one.txt") && !names.contains("docs");
        },
        60000))
        << shownRows().toStdString();
}

// A folder delete leaves nothing of the folder on the drive: its files, its subfolders,
// and their markers all go, and the line counts the items on the
// way. What the index does not know of (a file put on the drive by hand) stays, the
// folder with it, and the end says how many items stayed.
TEST_F(OperationsInTheWindowTest, AFolderDeleteLeavesNothingOfTheFolderOrSaysWhatStayed)
{
    constexpr int kFiles = 1000;
    for (int i = 0; i < kFiles; ++i)
        writeText(QStringLiteral("%1/big/d%2/f%3.txt").arg(source()).arg(i / 100).arg(i), "x");
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    const QString big = source() + "/big";
    ASSERT_EQ(storedItems(".txt", big + "/").size(), kFiles);
    // A file of the same folder that no backup put there, and so no index lists.
    const QStringList docsOnDrive = storedItems(source() + "/docs");
    ASSERT_EQ(docsOnDrive.size(), 1);
    writeText(docsOnDrive.first() + "/sub/stray.txt", "put here by hand");

    struct Case
    {
        QString name;
        QString said;  // the status line at the end
        int stayingOnDrive;
    };
    const Case cases[] = {
        {"big", QStringLiteral("1 folder, %1 items deleted").arg(QLocale().toString(kFiles)), 0},  // what was chosen
        {"docs", DeleteOperation::kStayedText.arg("1 item stayed on the backup drive."), 1},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name.toStdString());
        folder = sourceRow();
        const QModelIndex row = rowNamed(folder, each.name);
        ASSERT_TRUE(row.isValid()) << shownRows().toStdString();
        alerts.shown.clear();
        alerts.answers = {1};
        ASSERT_TRUE(runFromMenu(row, Action::Delete));
        QStringList lines;
        QString said;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (lines.isEmpty() || lines.last() != page().operationLine()->text())
                    lines << page().operationLine()->text();
                if (operations().deletion().isRunning())
                    return false;
                said = page().statusLine()->text();
                return true;
            },
            120000));
        EXPECT_EQ(alerts.texts(), QStringList{DeleteOperation::kQuestionText});
        EXPECT_EQ(said.toStdString(), each.said.toStdString());
        const QString onDrive = source() + "/" + each.name;
        const QStringList left = storedItems("", onDrive + "/") + storedItems(onDrive);
        if (each.stayingOnDrive == 0)
            EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
        else
            EXPECT_EQ(storedItems("stray.txt", onDrive + "/").size(), 1) << left.join('\n').toStdString();
        // The index agrees with the drive once it has merged the delete: the folder is listed only while it stays.
        ASSERT_TRUE(waitUntil(
            [&] {
                folder = sourceRow();
                return rowNamed(folder, "two.bin").isValid() &&
                       childNames(folder).contains(each.name) == (each.stayingOnDrive > 0);
            },
            60000))
            << shownRows().toStdString();
        if (each.name == "big") {
            const QRegularExpression progress(QStringLiteral("^Deleting\\.\\.\\. [0-9,]+ of 1,?000 items$"));
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                return progress.match(line).hasMatch();
            })) << lines.join('\n').toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/Library")) << "no working folder outside the program's own";
}

// The sidebar's space used follows the index as it takes in a backup, and the menu's
// Refresh then lists the backup's rows with the open folders still open.
TEST_F(OperationsInTheWindowTest, TheSpaceUsedFollowsTheIndexAndRefreshKeepsOpenFoldersOpen)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    QTreeView &view = *page().treeView();
    ASSERT_TRUE(view.isVisible()) << "the page is on screen";
    Sidebar &sidebar = *client->shell.windows().sidebar();
    ASSERT_TRUE(waitUntil([&] { return !sidebar.spaceUsedText().isEmpty(); }, 60000));
    const QString spaceBefore = sidebar.spaceUsedText();
    // The shown row of the source folder, as far as the tree is listed: nothing is opened here.
    const auto listedRow = [&](const QString &path) {
        QModelIndex parent;
        for (const QString &name : path.split('/', Qt::SkipEmptyParts)) {
            QModelIndex found;
            for (int row = 0; row < restoreTab->model->rowCount(parent) && !found.isValid(); ++row)
                if (restoreTab->model->index(row, RemoteTreeModel::NameColumn, parent).data().toString() == name)
                    found = restoreTab->model->index(row, 0, parent);
            if (!found.isValid())
                return QModelIndex();
            parent = found;
        }
        return parent;
    };
    const auto sourceShownOpen = [&] {
        const QModelIndex row = listedRow(source());
        return row.isValid() && view.isExpanded(row);
    };
    // The user opens the tree down to the source folder.
    for (QModelIndex row = folder; row.isValid(); row = row.parent())
        view.expand(row);
    ASSERT_TRUE(waitUntil(sourceShownOpen, 20000));

    // Another backup adds a file: its bytes count once the index has taken it in, with no click.
    writeText(source() + "/fresh.bin", QByteArray(3 * 1024 * 1024, 'f'));
    client->shell.windows().tabViewController()->displayBackupView();
    ASSERT_NO_FATAL_FAILURE(backUpAgain());
    client->shell.windows().tabViewController()->displayRestoreView();
    EXPECT_TRUE(waitUntil([&] { return sidebar.spaceUsedText() != spaceBefore; }, 60000))
        << sidebar.spaceUsedText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->host.isIndexCatchingUp(); }, 60000));
    ASSERT_TRUE(waitUntil(sourceShownOpen, 60000)) << shownRows().toStdString();
    ASSERT_TRUE(runFromMenu(QModelIndex(), Action::Refresh));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QModelIndex row = listedRow(source());
            return row.isValid() && view.isExpanded(row) && childNames(row).contains("fresh.bin");
        },
        60000))
        << shownRows().toStdString();
}

TEST_F(OperationsInTheWindowTest, AReIndexHoldsEveryOperationOffUntilItsOneEndAndListsTheTreeAgain)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    TXMainController &main = client->shell.mainController();
    QList<bool> flags;
    QObject::connect(&main, &TXMainController::reIndexInProgressChanged, [&flags](bool on) { flags << on; });
    // The engine takes its time, so the run can be watched.
    ASSERT_TRUE(PropertyList::write(root() + "/scenario.plist", QVariantMap{{"lineDelayMs", 100}}));
    qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());

    alerts.shown.clear();
    alerts.answers = {1};
    ASSERT_TRUE(runFromMenu(QModelIndex(), Action::ReIndex));
    ASSERT_TRUE(operations().reIndex().isRunning());
    EXPECT_TRUE(main.isReIndexInProgress());
    EXPECT_FALSE(QFileInfo::exists(statusFile())) << "a file that nothing reads is not written";
    EXPECT_EQ(page().operationLine()->text(), "Re-indexing express data");
    EXPECT_TRUE(page().spinner()->isVisibleTo(&page()));
    EXPECT_EQ(restoreTab->model->rowCount(), 0) << "nothing is listed from an index being replaced";

    // What lists the index answers with the alert (what acts on stored items asks the index
    // gate, which holds them too); the menu offers no second re-index.
    alerts.shown.clear();
    operations().refresh();
    EXPECT_EQ(alerts.texts(), QStringList{IndexGate::kRebuildingText});
    menu().prepareFor(QModelIndex());
    EXPECT_FALSE(menu().action(Action::ReIndex)->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
    EXPECT_EQ(flags, (QList<bool>{true, false}));
    EXPECT_FALSE(main.isReIndexInProgress());
    EXPECT_FALSE(QFileInfo::exists(statusFile()));
    EXPECT_FALSE(page().spinner()->isVisibleTo(&page()));
    EXPECT_FALSE(alerts.texts().join(u'\n').contains(ReIndexOperation::kFailedText))
        << alerts.texts().join('\n').toStdString();
    // The tree is listed again, from the rebuilt index.
    EXPECT_TRUE(waitUntil(
        [&] { return !restoreTab->tree.isListing(restoreTab->tree.rootItem()) && restoreTab->model->rowCount() > 0; },
        20000))
        << shownRows().toStdString();
    // The rebuilt index keys the items as the backups did: the backed-up folders are where they were.
    const QModelIndex rebuilt = sourceRow();
    ASSERT_TRUE(rebuilt.isValid()) << shownRows().toStdString();
    EXPECT_TRUE(rowNamed(rowNamed(rebuilt, "docs"), "a.txt").isValid()) << shownRows().toStdString();
}

TEST_F(OperationsInTheWindowTest, AFailedReIndexEndsOnceSaysSoAndKeepsThePreviousIndex)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    TXMainController &main = client->shell.mainController();
    QList<bool> flags;
    QObject::connect(&main, &TXMainController::reIndexInProgressChanged, [&flags](bool on) { flags << on; });
    // The engine reports errors while it lists: its listing cannot be trusted.
    ASSERT_TRUE(PropertyList::write(root() + "/scenario.plist",
                                    QVariantMap{{"errorText", "txruvo error: read error on the drive"}}));
    qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
    alerts.shown.clear();
    alerts.answers = {1};
    ASSERT_TRUE(runFromMenu(QModelIndex(), Action::ReIndex));
    ASSERT_TRUE(waitUntil([&] { return !operations().reIndex().isRunning(); }, 60000));
    qunsetenv("TXRUVO_SCENARIO");
    EXPECT_EQ(flags, (QList<bool>{true, false})) << "the error texts did not end the run";
    EXPECT_FALSE(operations().reIndex().errors().isEmpty());
    // Told once, with the engine's reason and what to do next.
    const QString told = alerts.texts().join(u'\n');
    EXPECT_EQ(told.count(ReIndexOperation::kFailedText), 1) << told.toStdString();
    EXPECT_TRUE(told.contains("Reason: txruvo error: read error on the drive")) << told.toStdString();
    EXPECT_TRUE(told.contains("then choose Re-index again")) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(statusFile()));
    folder = sourceRow();
    ASSERT_TRUE(folder.isValid()) << "the previous index still lists the backup";
    EXPECT_TRUE(rowNamed(folder, "docs").isValid());
}

TEST_F(OperationsInTheWindowTest, ShareOpensTheStandInsPageForTheClickedItem)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    const QModelIndex file = rowNamed(folder, "one.txt");
    const QString path = restoreTab->model->nodeAt(file)->fullPath();
    ASSERT_TRUE(runFromMenu(file, Action::Share));
    ASSERT_TRUE(waitUntil([&] { return !workspace.openedAddresses.isEmpty(); }, 20000))
        << alerts.texts().join('\n').toStdString();
    const QUrl page = workspace.openedAddresses.first();
    EXPECT_EQ(page.scheme(), "https");
    EXPECT_EQ(page.path(), "/tarnix/desktop/Auto");
    EXPECT_FALSE(QUrlQuery(page).queryItemValue("token").isEmpty());
    // The service was asked for exactly this item.
    const QList<QJsonObject> requests = service->requests();
    const auto share = std::find_if(requests.begin(), requests.end(), [](const QJsonObject &request) {
        return request["path"].toString() == "/tarnix/desktop/getToken" &&
               request["fields"].toObject()["op_type"].toString() == "share";
    });
    ASSERT_NE(share, requests.end());
    EXPECT_EQ((*share)["fields"].toObject()["filePaths"].toString(), "/" + path);
    EXPECT_FALSE((*share)["body"].toString().contains("demo password")) << "the log holds no password";

    // Without a web browser the address is shown, to be copied.
    workspace.opens = false;
    alerts.shown.clear();
    ASSERT_TRUE(runFromMenu(file, Action::Share));
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }, 20000));
    EXPECT_TRUE(alerts.texts().first().startsWith("No web browser could be opened"));
    EXPECT_TRUE(alerts.texts().first().contains(workspace.openedAddresses.last().toString()))
        << alerts.texts().first().toStdString();
}

TEST_F(OperationsInTheWindowTest, FolderSizeShowsTheIndexsFigure)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    alerts.shown.clear();
    ASSERT_TRUE(runFromMenu(rowNamed(folder, "docs"), Action::FolderSize));
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }, 20000));
    EXPECT_EQ(alerts.texts(), QStringList{"Size of folder 'docs'  is 3 B\nContains: 2 files"});
    EXPECT_FALSE(page().spinner()->isVisibleTo(&page()));
    EXPECT_FALSE(client->shell.mainController().isOperationActive());
}

// The engine keeps these forms of names for itself; a user's item with one is stored as "<name>_.usr".
const QStringList kBookkeepingLikeNames = {".txruvo-three", "x_.chk",  "x_THINT", "x_THSML",
                                           "x_THTIN",       "x_THVID", "x_.usr"};

TEST_F(OperationsInTheWindowTest, ItemsWithBookkeepingLikeNamesAreRenamedDeletedReIndexedAndRestoredByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(showHiddenItems());
    for (int i = 0; i < kBookkeepingLikeNames.size(); ++i)
        writeText(source() + QString("/r%1").arg(i), QByteArray(100 + i, char('k' + i)));
    writeText(source() + "/e_.chk", "stored escaped");
    writeText(source() + "/.txruvo-dir/z.txt", "in a folder stored escaped");
    writeText(source() + "/y_THINT", "stored escaped, deleted");
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_EQ(storedItems(source() + "/e_.chk_.usr").size(), 1);

    // Renamed to each name the engine keeps for itself: stored as a backup stores the name.
    for (int i = 0; i < kBookkeepingLikeNames.size(); ++i) {
        const QString name = kBookkeepingLikeNames.at(i);
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(renameRow(rowNamed(folder, QString("r%1").arg(i)), name));
        EXPECT_TRUE(childNames(folder).contains(name)) << alerts.texts().join('\n').toStdString();
        EXPECT_EQ(storedItems("/" + name + "_.usr").size(), 1);
        EXPECT_TRUE(storedItems("/" + name).isEmpty());
    }
    // Items stored escaped are found by their names: renamed, and deleted.
    ASSERT_NO_FATAL_FAILURE(renameRow(rowNamed(folder, "e_.chk"), "plain.txt"));
    EXPECT_TRUE(storedItems("/e_.chk_.usr").isEmpty());
    EXPECT_EQ(storedItems(source() + "/plain.txt").size(), 1);
    ASSERT_NO_FATAL_FAILURE(renameRow(rowNamed(folder, ".txruvo-dir"), "dir"));
    EXPECT_EQ(storedItems(source() + "/dir/z.txt").size(), 1);
    alerts.answers = {1};
    ASSERT_TRUE(runFromMenu(rowNamed(folder, "y_THINT"), Action::Delete));
    ASSERT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 60000));
    EXPECT_FALSE(childNames(folder).contains("y_THINT")) << "the tree follows the drive";
    EXPECT_TRUE(storedItems("/y_THINT_.usr").isEmpty());

    // A re-index lists what the drive holds, and a restore brings each item back with its bytes.
    ASSERT_NO_FATAL_FAILURE(reIndex());
    for (const QString &name : kBookkeepingLikeNames + QStringList{"plain.txt", "dir"})
        EXPECT_TRUE(rowNamed(folder, name).isValid()) << name.toStdString() << "\n" << shownRows().toStdString();
    EXPECT_FALSE(rowNamed(folder, "y_THINT", 500).isValid());
    checkRow(folder);
    page().destinationButton()->click();
    alerts.answers = {0};
    page().restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 60000));
    const QString restored = target() + source();
    for (int i = 0; i < kBookkeepingLikeNames.size(); ++i)
        EXPECT_EQ(readText(restored + "/" + kBookkeepingLikeNames.at(i)), readText(source() + QString("/r%1").arg(i)))
            << kBookkeepingLikeNames.at(i).toStdString();
    EXPECT_EQ(readText(restored + "/plain.txt"), "stored escaped");
    EXPECT_EQ(readText(restored + "/dir/z.txt"), "in a folder stored escaped");
}

// A folder whose latest backup is still partly in journals: the index holds a part of it, so
// restoring, sizing or deleting it by the index would act on that part and say it succeeded.
// Those wait, with a message, until the index has the folder whole; then each acts on all of it.
TEST_F(OperationsInTheWindowTest, AFolderHalfInTheIndexIsHeldUntilTheIndexHasItAllThenActsOnItWhole)
{
    constexpr int kFirst = 20, kLater = 9 * 60;
    for (int i = 0; i < kFirst; ++i)
        writeText(QStringLiteral("%1/big/d0/f%2.txt").arg(source()).arg(i), "x");
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());  // the first backup is whole in the index

    // The next backup's journals wait: another merge of the index holds it.
    const IndexContext context = IndexContext::of(client->shell.mainController());
    auto heldMerge = std::make_unique<JournalMergeLock>(context.indexFolder, context.userName);
    ASSERT_EQ(heldMerge->state(), JournalMergeLock::State::Held);
    for (int i = 0; i < kLater; ++i)
        writeText(QStringLiteral("%1/big/d%2/f%3.txt").arg(source()).arg(1 + i / 60).arg(i), "y");
    client->shell.windows().tabViewController()->displayBackupView();
    ASSERT_NO_FATAL_FAILURE(backUpAgain());
    client->shell.windows().tabViewController()->displayRestoreView();
    const QString big = source() + "/big/";
    ASSERT_EQ(storedItems(".txt", big).size(), kFirst + kLater);
    ASSERT_TRUE(restoreTab->host.isIndexCatchingUp());

    QModelIndex bigRow = rowOnceIndexed(big.chopped(1));
    ASSERT_TRUE(bigRow.isValid()) << shownRows().toStdString();
    const QString held = QLLocalizedString(IndexGate::kCatchingUpText);
    alerts.shown.clear();
    ASSERT_TRUE(runFromMenu(bigRow, Action::FolderSize));
    alerts.answers = {1};  // "Yes" to the delete's question: the gate is asked where it acts
    ASSERT_TRUE(runFromMenu(bigRow, Action::Delete));
    checkRow(bigRow);
    page().destinationButton()->click();
    page().restoreButton()->click();
    EXPECT_EQ(alerts.texts(), QStringList() << held << DeleteOperation::kQuestionText << held << held);
    EXPECT_FALSE(restoreTab->restore.isRestoreRunning());
    EXPECT_FALSE(operations().deletion().isRunning());
    EXPECT_EQ(storedItems(".txt", big).size(), kFirst + kLater) << "nothing was deleted";
    // The backup's rows go into a journal at the index's next tick; the page says that it waits.
    EXPECT_TRUE(waitUntil([&] { return page().indexNotice()->isVisibleTo(&page()); }, 60000));
    // With how much is left to take in.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(RestoreTab::kListUpdatingText) +
                                   " [0-9]+ of [1-9][0-9]* updates taken in\\.$")
                    .match(page().indexNotice()->text())
                    .hasMatch())
        << page().indexNotice()->text().toStdString();

    // The merge goes on: the folder is whole in the index, and each operation takes all of it.
    heldMerge.reset();
    bigRow = rowOnceIndexed(big.chopped(1));
    ASSERT_TRUE(bigRow.isValid()) << shownRows().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !page().indexNotice()->isVisibleTo(&page()); }, 20000));
    ASSERT_TRUE(untilTheListIsUpdated());
    alerts.shown.clear();
    ASSERT_TRUE(runFromMenu(bigRow, Action::FolderSize));
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }, 60000));
    EXPECT_TRUE(alerts.texts().first().endsWith(QStringLiteral("Contains: %1 files").arg(kFirst + kLater)))
        << alerts.texts().join('\n').toStdString();

    checkRow(bigRow);
    ASSERT_NO_FATAL_FAILURE(restoreCheckedRowsToTheirEnd());
    int restored = 0;
    for (QDirIterator it(target() + big, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++restored;
    EXPECT_EQ(restored, kFirst + kLater);

    alerts.shown.clear();
    alerts.answers = {1};
    bigRow = rowOnceIndexed(big.chopped(1));
    ASSERT_TRUE(runFromMenu(bigRow, Action::Delete));
    ASSERT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 120000));
    EXPECT_EQ(alerts.texts(), QStringList{DeleteOperation::kQuestionText});
    EXPECT_EQ(storedItems(".txt", big), QStringList()) << "the whole folder left the drive";
}

}  // namespace
