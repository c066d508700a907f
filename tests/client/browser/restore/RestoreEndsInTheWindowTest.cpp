#include "client/browser/views/RestoreWindowFixture.h"

#include "common/utility/QLUtility.h"
#include "support/DriveImage.h"
#include "support/IsolatedRerun.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>

#include <cmath>

namespace {

// How a restore started in the window ends: told with its counts when it brings back
// less than asked, kept when the page reloads under it, and written back where the
// items were.
class RestoreEndsInTheWindowTest : public RestoreWindowFixture
{};

// Runs a function on every event an object is sent, before it gets it.
class EventWatch : public QObject
{
public:
    explicit EventWatch(std::function<bool(QEvent *)> watch)
        : mWatch(std::move(watch))
    {}
    bool eventFilter(QObject *, QEvent *event) override { return mWatch(event); }

private:
    std::function<bool(QEvent *)> mWatch;
};

TEST_F(RestoreEndsInTheWindowTest, APartialRestoreSaysHowManyItemsCameBackAndPointsAtTheLog)
{
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    checkRow(rowNamed(folder, "one.txt"));
    checkRow(rowNamed(folder, "two.bin"));
    // A folder where two.bin would land: that file cannot come back, the other can.
    ASSERT_TRUE(QDir().mkpath(restoreTab->restore.restoreDestination() + source() + "/two.bin/in the way"));
    alerts.shown.clear();
    alerts.answers = {1};  // "OK"
    restoreTab->restore.restoreFiles();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 60000));
    ASSERT_EQ(alerts.shown.size(), 1) << alerts.texts().join('\n').toStdString();
    // The counts, then why in plain words: the user need not open the log to learn it.
    const QString told = alerts.texts().first();
    EXPECT_TRUE(
        told.startsWith(RestoreController::kUnfinishedText.arg(1).arg(2) + "\n\n1 file(s) could not be restored. "))
        << told.toStdString();
    EXPECT_TRUE(told.contains("/two.bin")) << told.toStdString();
    EXPECT_TRUE(restoreTab->page->restoreButton()->isEnabled());
    EXPECT_FALSE(restoreTab->page->progressPane()->isVisibleTo(restoreTab->page));
    expectSame(restoreTab->restore.restoreDestination() + source() + "/one.txt", source() + "/one.txt");
}

// A checked row whose item left the drive and the index since it was listed (another
// page deleted it) brings nothing back: the end says so, never "completed successfully".
TEST_F(RestoreEndsInTheWindowTest, ACheckedItemGoneFromTheDriveIsToldAsNotRestored)
{
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    const QModelIndex gone = rowNamed(folder, "one.txt");
    ASSERT_TRUE(gone.isValid());
    // What a delete from the Search page leaves: the copy gone from the drive, its row from the index.
    QStringList copies;
    for (QDirIterator it(volumes() + "/BackupDrive", {"one.txt"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        copies << it.next();
    ASSERT_EQ(copies.size(), 1);
    ASSERT_TRUE(QFile::remove(copies.first()));
    restoreTab->host.addFilesToDelete({"/" + restoreTab->model->nodeAt(gone)->fullPath()});
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->host.isIndexCatchingUp(); }, 60000));

    struct Case
    {
        QStringList checked;
        QString said;
        QStringList restored;
    };
    const Case cases[] = {
        {{"one.txt"}, "The selected item is no longer on the backup drive.", {}},
        {{"one.txt", "two.bin"}, "1 of the 2 selected items are no longer on the backup drive.", {"two.bin"}},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.checked.join(", ").toStdString());
        for (const QString &name : each.checked)
            checkRow(rowNamed(folder, name));
        alerts.shown.clear();
        alerts.answers = {1};  // "OK"
        restoreTab->restore.restoreFiles();
        ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 60000));
        ASSERT_EQ(alerts.shown.size(), 1) << alerts.texts().join('\n').toStdString();
        EXPECT_EQ(alerts.texts().first(), RestoreController::kFailedText.arg(each.said).simplified());
        for (const QString &name : {QStringLiteral("one.txt"), QStringLiteral("two.bin")})
            EXPECT_EQ(QFileInfo::exists(restoreTab->restore.restoreDestination() + source() + "/" + name),
                      each.restored.contains(name))
                << name.toStdString() << " in " << restoreTab->restore.restoreDestination().toStdString();
    }
}

// The driver counts itself done just before its end reaches the page; a reload of the
// page in between (an account, drive or set change) must not take the driver, and with
// it the end, away: the end comes once, with its message, and the buttons come back.
TEST_F(RestoreEndsInTheWindowTest, APageReloadBetweenTheDriversStopAndItsEndKeepsTheEnd)
{
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    checkRow(rowNamed(folder, "one.txt"));
    alerts.shown.clear();
    alerts.answers = {0};  // "OK" at the end
    restoreTab->restore.restoreFiles();
    ASSERT_TRUE(restoreTab->restore.isRestoreRunning());
    SessionDriver *driver = restoreTab->restore.mRestoreManager();
    auto *driverObject = dynamic_cast<QObject *>(driver);
    ASSERT_NE(driverObject, nullptr);
    bool reloaded = false;
    bool driverReplaced = false;
    EventWatch watch([&](QEvent *event) {
        if (reloaded || event->type() != QEvent::MetaCall || driver->isRunning())
            return false;
        reloaded = true;
        restoreTab->reload();
        driverReplaced = restoreTab->restore.mRestoreManager() != driver;
        return driverReplaced;  // a driver that is gone takes no more events
    });
    driverObject->installEventFilter(&watch);
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 60000));
    if (!driverReplaced)
        driverObject->removeEventFilter(&watch);
    EXPECT_TRUE(reloaded);
    EXPECT_FALSE(driverReplaced) << "the reload took the driver before its end";
    ASSERT_EQ(alerts.shown.size(), 1) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(alerts.texts().first().startsWith("Restore operation has been completed successfully"));
    EXPECT_TRUE(restoreTab->page->restoreButton()->isEnabled());
    EXPECT_TRUE(restoreTab->page->destinationButton()->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(restoreTab->restore.mRestoreSessionFilePath() + ".summary"));
    // The reload happens now that the restore has ended: a new driver for the next restore.
    restoreTab->reload();
    EXPECT_NE(restoreTab->restore.mRestoreManager(), nullptr);
}

// A restore into a folder on a drive that gives every file a mode others may read (exFAT with umask
// 022, as a desktop mounts a stick) tells it where its end is read: in the end alert and the summary.
TEST_F(RestoreEndsInTheWindowTest, ARestoreOntoADriveOthersCanReadSaysSoAtItsEnd)
{
    const DriveImage stick(DriveImage::FileSystem::Exfat, root() + "/stick",
                           DriveImage::userDriveOptions(DriveImage::FileSystem::Exfat));
    ASSERT_TRUE(stick.isMounted()) << qPrintable(stick.reason());
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    checkRow(rowNamed(folder, "one.txt"));
    chooser.folder = stick.mountPoint() + "/restored";
    ASSERT_TRUE(QDir().mkpath(chooser.folder));
    restoreTab->page->destinationButton()->click();
    ASSERT_EQ(restoreTab->restore.restoreDestination(), chooser.folder) << alerts.texts().join('\n').toStdString();
    alerts.shown.clear();
    alerts.answers = {1, 1};
    restoreTab->restore.restoreFiles();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 60000));
    const QString notice = "Other users of this computer can read the files restored on this drive (";
    ASSERT_FALSE(alerts.texts().isEmpty());
    const QString told = alerts.texts().last();
    EXPECT_TRUE(told.startsWith("Restore operation has been completed successfully")) << told.toStdString();
    EXPECT_TRUE(told.contains("\n\n" + notice)) << told.toStdString();
    const QString summary = QString::fromUtf8(readText(restoreTab->restore.mRestoreSessionFilePath() + ".summary"));
    EXPECT_EQ(summary.count(notice), 1) << summary.toStdString();
}

// "/" as the destination puts the items back at their original paths. An ordinary user
// may not write to "/" itself, but the restore writes only where the items lie. View then
// shows the folder they went back to.
TEST_F(RestoreEndsInTheWindowTest, AnOrdinaryUserPutsItemsBackWhereTheyWere)
{
    if (rerunAsAnotherUser())
        return;
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    RestorePageView &page = *restoreTab->page;
    // Chosen with nothing checked yet, "/" is judged for each item when the restore runs.
    chooser.folder = "/";
    alerts.shown.clear();
    page.destinationButton()->click();
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.texts().join('\n').toStdString();
    checkRow(rowNamed(folder, "one.txt"));
    checkRow(rowNamed(folder, "Photos"));
    // The originals go from their place; the moved ones keep what they were.
    const QString kept = root() + "/kept";
    QDir().mkpath(kept);
    ASSERT_TRUE(QDir().rename(source() + "/one.txt", kept + "/one.txt"));
    ASSERT_TRUE(QDir().rename(source() + "/Photos", kept + "/Photos"));

    alerts.shown.clear();
    page.destinationButton()->click();
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.texts().join('\n').toStdString();
    ASSERT_EQ(restoreTab->restore.restoreDestination(), "/");
    alerts.answers = {1, 1};  // proceed; "View" at the end
    page.restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 60000));
    ASSERT_EQ(alerts.shown.size(), 2) << alerts.texts().join('\n').toStdString();
    // The question says where the items land.
    EXPECT_TRUE(alerts.texts()[0].contains("'" + source() + "/")) << alerts.texts()[0].toStdString();
    EXPECT_TRUE(alerts.texts()[1].startsWith("Restore operation has been completed successfully"))
        << alerts.texts()[1].toStdString();
    for (const char *file : {"/one.txt", "/Photos/beach.jpg", "/Photos/2014/old.jpg", "/Photos/link"})
        expectSame(source() + QString(file), kept + QString(file));
    EXPECT_EQ(workspace.opened, QStringList{source()});
}

// The rate a progress text shows ("5 MB out of 5 MB (13.6 Mb/s)"), in bytes per second; none without one.
std::optional<double> shownRate(const QString &text)
{
    static const QRegularExpression rate(QStringLiteral("\\(([0-9.]+) (B|Kb|Mb|Gb)/s\\)$"));
    const QRegularExpressionMatch match = rate.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double bits =
        match.captured(1).toDouble() * std::pow(1024.0, QStringList{"B", "Kb", "Mb", "Gb"}.indexOf(match.captured(2)));
    return bits / 8;
}

// The restore's rate is its bytes over its time, give or take the engine's start.
TEST_F(RestoreEndsInTheWindowTest, TheRestoreRateIsItsBytesOverItsTime)
{
    constexpr qint64 kBytes = 5 * 1024 * 1024;
    writeText(source() + "/large.bin", QByteArray(kBytes, 'l'));
    openWithRestoreTab();
    ASSERT_NO_FATAL_FAILURE(backUp());
    const QModelIndex folder = sourceRow();
    ASSERT_TRUE(folder.isValid());
    checkRow(rowNamed(folder, "large.bin"));
    // The engine takes a few seconds over the file, reporting its progress on the way.
    ASSERT_TRUE(PropertyList::write(root() + "/scenario.plist",
                                    QVariantMap{{"progressLinesPerFile", 20}, {"lineDelayMs", 100}}));
    qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());

    const ProgressPaneState &pane = restoreTab->restore.progressViewController().state();
    QElapsedTimer clock;
    QString lastShown;
    qint64 shownAt = 0;
    alerts.answers = {0};  // "OK" at the end
    clock.start();
    restoreTab->restore.restoreFiles();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (pane.speed != lastShown && pane.speed.startsWith(QLUtility::formatedFileSizeAsString(kBytes))) {
                lastShown = pane.speed;
                shownAt = clock.elapsed();
            }
            return !restoreTab->restore.isRestoreRunning();
        },
        60000));
    const std::optional<double> rate = shownRate(lastShown);
    ASSERT_TRUE(rate) << "the pane showed: " << lastShown.toStdString();
    const double bytesOverTime = double(kBytes) * 1000.0 / double(std::max<qint64>(shownAt, 1));
    EXPECT_GT(*rate, bytesOverTime / 2) << lastShown.toStdString() << " after " << shownAt << " ms";
    EXPECT_LT(*rate, bytesOverTime * 2) << lastShown.toStdString() << " after " << shownAt << " ms";
}

}  // namespace
