#include "LoggedInClientFixture.h"

#include "client/shell/main/TarnixIndexWorker.h"
#include "common/files/IndexFolderPlace.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "support/ScriptedAlerts.h"
#include "support/TimeBound.h"

#include <QElapsedTimer>
#include <QThreadPool>

// Quitting ends the program at once, though the sidebar's walk of the drive (which pauses
// after each entry) or the paced index work after a large backup would take long minutes.
class QuitInTheWindowTest : public LoggedInClientFixture
{
protected:
    // How many backed-up files the drive's index holds now, read without merging anything;
    // read at most twice a second, as opening the index takes a while.
    qint64 filesInIndex()
    {
        if (mLastRead.isValid() && mLastRead.elapsed() < 500)
            return mIndexed;
        mLastRead.start();
        FMDatabase index(IndexFolderPlace::privateFolder(volumes() + "/BackupDrive/TarnixVidezud/demo/.index") +
                         "/demo.qlenc");
        auto rows = QFileInfo::exists(index.databasePath()) && index.open()
                        ? index.executeQuery("SELECT count(*) FROM qlfile WHERE NAME LIKE '%.txt%'")
                        : nullptr;
        mIndexed = rows && rows->next() ? rows->longLongIntForColumnIndex(0) : -1;
        return mIndexed;
    }

    ScriptedAlerts alerts;

private:
    QElapsedTimer mLastRead;
    qint64 mIndexed = -1;
};

TEST_F(QuitInTheWindowTest, TheProgramEndsAtOnceWhileTheDriveIsWalked)
{
    // 4000 entries: the walk would take 40 s.
    const QString userFolder = volumes() + "/BackupDrive/TarnixVidezud/demo/Office";
    QDir().mkpath(userFolder);
    for (int i = 0; i < 4000; ++i) {
        QFile file(userFolder + QString("/f%1").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    openLoggedIn();
    TXTabViewController &tabs = *client->shell.windows().tabViewController();
    QCoreApplication::processEvents();
    const QString measuring = tabs.sidebar()->spaceUsedText();

    QElapsedTimer quitting;
    quitting.start();
    client.reset();
    // Nothing is left running that the program's end would wait for.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(2000));
    EXPECT_LT(quitting.elapsed(), timeBound(2000)) << measuring.toStdString();
}

TEST_F(QuitInTheWindowTest, TheProgramEndsAtOnceRightAfterALargeBackupAndTheNextStartIndexesItsFiles)
{
    // The paced journals and merge of 40,000 new files would hold the program for minutes.
    constexpr int kFiles = 40000;
    const QString source = volumes() + "/DataDrive/Documents";
    for (int i = 0; i < kFiles; ++i)
        writeText(QStringLiteral("%1/part %2/f%3.txt").arg(source).arg(i / 1000).arg(i), "x");
    openLoggedIn(&alerts);
    check("DataDrive", "Documents");
    alerts.answers = {1, 0};  // proceed with BackupDrive; "OK" at the end
    client->backup.page()->backupButton()->click();
    ASSERT_TRUE(client->backup.controller().isBackupRunning()) << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !client->backup.controller().isBackupRunning(); }, 240000));
    const qint64 indexedAtTheEnd = filesInIndex();

    QElapsedTimer quitting;
    quitting.start();
    client.reset();
    // The end takes well under a second, a busy machine too; whatever the backlog it is bounded by 3 s.
    EXPECT_LE(quitting.elapsed(), timeBound(3000)) << indexedAtTheEnd << " files were indexed at the backup's end";

    // The next start, its merge without pauses (the test need not give readers room).
    TXMainControllerServices services = ClientWindow::servicesWithoutMonitor();
    services.makeIndexWorker = [] {
        IndexManagerTimings unpaced;
        unpaced.writerPause = std::chrono::milliseconds(0);
        unpaced.index.mergePause = std::chrono::milliseconds(0);
        return std::make_unique<TarnixIndexWorker>(unpaced);
    };
    open(&alerts, std::move(services));
    logIn();
    EXPECT_TRUE(waitUntil([&] { return filesInIndex() == kFiles; }, 240000))
        << filesInIndex() << " of " << kFiles << " files indexed after the next start";
}
