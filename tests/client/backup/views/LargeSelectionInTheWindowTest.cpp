#include "LoggedInClientFixture.h"

#include "client/backup/localtree/FileSystemController.h"
#include "client/backup/localtree/LocalTreeModel.h"
#include "client/backup/localtree/TreeViewController.h"
#include "client/backup/setlist/BackupsetViewController.h"
#include "common/backupset/BackupSetFiles.h"
#include "platform/PropertyList.h"

#include <QPaintEvent>

namespace {

// What of a widget was drawn since it was watched.
class DrawnRegion : public QObject
{
public:
    explicit DrawnRegion(QWidget &widget) { widget.installEventFilter(this); }
    bool covers(const QRect &rect) const { return mDrawn.intersected(rect) == QRegion(rect); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            mDrawn += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QRegion mDrawn;
};

}  // namespace

// A large selection in the window: the set file and the size file are written away from the
// main thread, the newest state once, so that clicks in a row end with the set file holding
// the last one, a quit right after a click loses nothing, and a folder of many files with one
// of them unchecked is stored as exactly the others.
class LargeSelectionInTheWindowTest : public LoggedInClientFixture
{
protected:
    static constexpr int kFiles = 300;

    void SetUp() override
    {
        LoggedInClientFixture::SetUp();
        QDir().mkpath(folder());
        for (int i = 0; i < kFiles; ++i)
            writeText(QStringLiteral("%1/file%2.txt").arg(folder()).arg(i, 3, 10, QLatin1Char('0')), "x");
    }

    QString folder() const { return volumes() + "/DataDrive/Many"; }
    QString fileName(int i) const { return QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0')); }

    static QString setFile() { return BackupSetFiles("demo", true).pathForDataFile(); }
    static QStringList setOnDisk() { return BackupSetFiles::readList(setFile()).value_or(QStringList()); }
    static QVariantMap sizesOnDisk()
    {
        return PropertyList::readDictionary(BackupSetFiles("demo", true).sizeFilePath());
    }

    QModelIndex row(const QStringList &names)
    {
        QAbstractItemModel &model = *client->treeView->model();
        QModelIndex index = childNamed(model, {}, "DataDrive");
        for (const QString &name : names)
            index = childNamed(model, index, name);
        return index;
    }

    void click(const QModelIndex &index, Qt::CheckState state)
    {
        ASSERT_TRUE(index.isValid());
        ASSERT_TRUE(client->treeView->model()->setData(index, state, Qt::CheckStateRole));
    }

    QStringList filesExcept(int left) const
    {
        QStringList paths;
        for (int i = 0; i < kFiles; ++i)
            if (i != left)
                paths.append(folder() + "/" + fileName(i));
        return paths;
    }
};

TEST_F(LargeSelectionInTheWindowTest, ClicksInARowEndWithTheSetFileAndTheListHoldingTheLastState)
{
    openLoggedIn();
    const QModelIndex many = row({"Many"});
    click(many, Qt::Checked);
    click(many, Qt::Unchecked);
    click(many, Qt::Checked);
    click(row({"Many", fileName(7)}), Qt::Unchecked);
    click(row({"Many", fileName(7)}), Qt::Checked);
    click(row({"Many", fileName(9)}), Qt::Unchecked);

    // One file unchecked in a checked folder: the folder is no longer stored, each other file is
    // (the engine backs up exactly the listed paths).
    ASSERT_TRUE(waitUntil([&] { return setOnDisk() == filesExcept(9); })) << setOnDisk().size();
    BackupsetViewController &list = client->backup.backupsetViewController();
    ASSERT_TRUE(waitUntil([&] { return list.backupSet().size() == kFiles - 1; })) << list.backupSet().size();
    const QVariantMap sizes = sizesOnDisk();
    EXPECT_EQ(sizes.size(), kFiles - 1);
    EXPECT_EQ(sizes.value(folder() + "/" + fileName(0)), "1");
    EXPECT_FALSE(sizes.contains(folder() + "/" + fileName(9)));
    EXPECT_EQ(list.totalSizeTitle(), QStringLiteral("Estimated backup set size: %1 B").arg(kFiles - 1));
}

TEST_F(LargeSelectionInTheWindowTest, QuittingRightAfterAClickKeepsIt)
{
    openLoggedIn();
    const QModelIndex many = row({"Many"});
    click(many, Qt::Checked);
    click(row({"Many", fileName(3)}), Qt::Unchecked);
    client.reset();  // no turn of the event loop in between
    EXPECT_EQ(setOnDisk(), filesExcept(3));

    // The next start loads it: the folder is mixed, the file unchecked, its neighbours checked.
    openLoggedIn();
    const QModelIndex again = row({"Many"});
    ASSERT_TRUE(waitUntil([&] { return again.data(Qt::CheckStateRole).toInt() == Qt::PartiallyChecked; }));
    EXPECT_EQ(row({"Many", fileName(3)}).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(row({"Many", fileName(4)}).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(setOnDisk(), filesExcept(3));
}

TEST_F(LargeSelectionInTheWindowTest, BackupNowReadsTheSetAsLastClicked)
{
    openLoggedIn();
    click(row({"Many"}), Qt::Checked);
    // What Backup Now, the cleanup and the follow-ups read: the set as it stands after the click,
    // though its file is written on a worker.
    EXPECT_EQ(client->backup.controller().backupSet(), std::optional(QStringList{folder()}));
}

TEST_F(LargeSelectionInTheWindowTest, AClickOnAFolderDrawsItsRowsOnScreenAgain)
{
    openLoggedIn();
    LocalTreeView &view = *client->treeView;
    view.window()->show();
    const QModelIndex many = row({"Many"});
    view.expand(many);
    const QModelIndex file = row({"Many", fileName(0)});
    view.scrollTo(file);
    ASSERT_TRUE(waitUntil([&] { return view.isVisible() && view.viewport()->rect().contains(view.visualRect(file)); }));
    // What waits to be drawn is drawn first, so that what is drawn next is the click's.
    view.window()->repaint();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const DrawnRegion drawn(*view.viewport());

    // The folder's check state passes down to every row below it at once.
    click(many, Qt::Checked);
    EXPECT_EQ(file.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_TRUE(drawn.covers(view.visualRect(file)));
}

TEST_F(LargeSelectionInTheWindowTest, RowsNotMadeYetTakeTheFolderStateAndAreFoundByPath)
{
    openLoggedIn();
    const QModelIndex many = row({"Many"});
    ASSERT_TRUE(row({"Many", fileName(0)}).isValid());
    LocalTreeModel &model = client->tree.fileSystem().outlineModel();
    ASSERT_LT(model.rowCount(many), kFiles);  // the folder's last rows are not made yet

    click(many, Qt::Checked);
    const QString last = many.data(LocalTreeModel::FullPathRole).toString() + "/" + fileName(kFiles - 1);
    // A look-up of a row not made yet makes it, with those above it, in the folder's state.
    const QModelIndex lastRow = model.indexForNode(client->tree.fileSystem().mController().nodeForPath(last));
    ASSERT_TRUE(lastRow.isValid());
    EXPECT_EQ(lastRow.row(), kFiles - 1);
    EXPECT_EQ(lastRow.parent(), many);
    EXPECT_EQ(model.rowCount(many), kFiles);
    EXPECT_EQ(lastRow.data().toString(), fileName(kFiles - 1));
    EXPECT_EQ(lastRow.data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(LargeSelectionInTheWindowTest, ScrollingToAFolderLastMadeRowMakesTheNextRows)
{
    openLoggedIn();
    LocalTreeView &view = *client->treeView;
    view.window()->show();
    const QModelIndex many = row({"Many"});
    view.expand(many);
    ASSERT_TRUE(row({"Many", fileName(0)}).isValid());
    QAbstractItemModel &model = *view.model();
    const int made = model.rowCount(many);
    ASSERT_LT(made, kFiles);
    ASSERT_TRUE(waitUntil([&] { return view.isVisible(); }));

    view.scrollTo(model.index(made - 1, 0, many), QAbstractItemView::PositionAtCenter);
    ASSERT_TRUE(waitUntil([&] { return model.rowCount(many) > made; })) << model.rowCount(many);
    EXPECT_EQ(model.index(made, 0, many).data().toString(), fileName(made));
}
