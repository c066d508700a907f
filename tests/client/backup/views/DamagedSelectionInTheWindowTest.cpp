#include "LoggedInClientFixture.h"

#include "client/backup/views/SetListView.h"
#include "common/backupset/BackupSetFiles.h"
#include "support/ScriptedAlerts.h"

#include <QFile>
#include <QMenu>

// A selection file cut short (the set, its history, the Time Machine list) in the logged-in
// client: the tree and the set list say which file and what to do, no tick is taken and
// nothing is written over any of the files; once the file is moved away, a refresh of the
// home folder makes the tree usable again without a restart.
class DamagedSelectionInTheWindowTest : public LoggedInClientFixture
{
protected:
    static QString setFile() { return BackupSetFiles::setFilePath("demo", true); }
    static QString historyFile() { return BackupSetFiles("demo", true).pathForHistoryFile(); }
    static QString timeMachineList() { return BackupSetFiles::timeMachineListPath("demo", true); }
    void SetUp() override
    {
        LoggedInClientFixture::SetUp();
        QDir().mkpath(volumes() + "/DataDrive/Photos");  // Documents and Music checked are not the whole drive
    }

    QString documents() const { return volumes() + "/DataDrive/Documents"; }

    // The bytes of the three files, "" for a missing one.
    static QList<QByteArray> selectionBytes()
    {
        QList<QByteArray> bytes;
        for (const QString &path : {setFile(), historyFile(), timeMachineList()}) {
            QFile file(path);
            bytes.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
        return bytes;
    }

    QModelIndex row(const QStringList &names)
    {
        QAbstractItemModel &model = *client->treeView->model();
        QModelIndex index;
        for (const QString &name : names)
            index = childNamed(model, index, name);
        return index;
    }

    QLabel *treeNote() const { return client->backup.page()->treeNote(); }
    SetListView *setList() const { return qobject_cast<SetListView *>(client->backup.page()->setListView(true)); }

    ScriptedAlerts alerts;
};

TEST_F(DamagedSelectionInTheWindowTest, ACutFileIsToldKeptAndNeverWrittenOver)
{
    const QByteArray cut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<stri";
    const struct
    {
        const char *name;
        QString damaged;  // "" for none
        bool setListTells;
        QString backupNowTells;  // how Backup Now's refusal begins; "" when the file is not the selection's
    } cases[] = {
        {"the set", setFile(), true, "The backup set cannot be read: "},
        {"its history", historyFile(), false, {}},
        {"the Time Machine list", timeMachineList(), false, "The Time Machine list cannot be read: "},
        {"none", {}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        client.reset();
        alerts.shown.clear();
        for (const QString &path : {setFile(), historyFile(), timeMachineList()})
            QFile::remove(path);
        ASSERT_TRUE(BackupSetFiles::writeList(setFile(), {documents()}));
        if (!c.damaged.isEmpty())
            writeText(c.damaged, cut);
        const QList<QByteArray> before = selectionBytes();

        openLoggedIn(&alerts);
        const QModelIndex music = row({"DataDrive", "Music"});
        ASSERT_TRUE(music.isValid());
        if (c.damaged.isEmpty()) {
            // The sound selection loads and takes ticks as ever.
            ASSERT_TRUE(waitUntil([&] {
                return row({"DataDrive", "Documents"}).data(Qt::CheckStateRole) == Qt::Checked;
            }));
            check("DataDrive", "Music");
            EXPECT_TRUE(treeNote()->isHidden());
            EXPECT_TRUE(setList()->unreadableNote()->isHidden());
            EXPECT_TRUE(alerts.texts().isEmpty()) << alerts.texts().join('\n').toStdString();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return treeNote()->text().contains(c.damaged); }))
            << treeNote()->text().toStdString();
        EXPECT_FALSE(treeNote()->isHidden());
        EXPECT_TRUE(treeNote()->text().contains("move it away")) << treeNote()->text().toStdString();
        if (c.setListTells)
            EXPECT_TRUE(waitUntil([&] { return setList()->unreadableNote()->text().contains(c.damaged); }))
                << setList()->unreadableNote()->text().toStdString();
        else
            EXPECT_TRUE(setList()->unreadableNote()->isHidden());
        EXPECT_EQ(selectionBytes(), before) << "loading wrote nothing";

        // A tick is refused with the reason, and nothing is saved over the set.
        ASSERT_TRUE(client->treeView->model()->setData(music, Qt::Checked, Qt::CheckStateRole));
        client->tree.fileSystem().finishSaving();
        ASSERT_FALSE(alerts.texts().isEmpty());
        EXPECT_TRUE(alerts.texts().last().startsWith("Your change of the selection was not saved: " + c.damaged))
            << alerts.texts().last().toStdString();
        EXPECT_NE(row({"DataDrive", "Music"}).data(Qt::CheckStateRole), Qt::Checked);
        EXPECT_EQ(selectionBytes(), before) << "the refused tick wrote nothing";

        if (!c.backupNowTells.isEmpty()) {
            // Backup Now (past its question about the drive) names the file too, and stores nothing.
            alerts.answers = {AlertPresenter::kAnswerDefault};
            client->backup.page()->backupButton()->click();
            EXPECT_TRUE(alerts.texts().last().startsWith(c.backupNowTells + c.damaged))
                << alerts.texts().last().toStdString();
            EXPECT_FALSE(client->backup.controller().isBackupRunning());
            EXPECT_EQ(selectionBytes(), before);
        }
        if (c.setListTells) {
            // So does Cleanup Now.
            client->backup.page()->cleanupButton()->click();
            EXPECT_TRUE(
                alerts.texts().last().startsWith("Unable to proceed as your backup set cannot be read: " + c.damaged))
                << alerts.texts().last().toStdString();
            EXPECT_EQ(selectionBytes(), before);
        }

        // The user moves the file away and refreshes the home folder: the tree works again.
        ASSERT_TRUE(QFile::rename(c.damaged, c.damaged + ".cut"));
        QMenu *menu = client->treeView->contextMenuFor(row({"Startup", "home", "demo"}));
        ASSERT_TRUE(menu);
        menu->actions().first()->trigger();
        ASSERT_TRUE(waitUntil([&] { return treeNote()->isHidden(); })) << treeNote()->text().toStdString();
        check("DataDrive", "Music");
        EXPECT_EQ(readText(c.damaged + ".cut"), cut) << "the damaged bytes are kept";
    }
}
