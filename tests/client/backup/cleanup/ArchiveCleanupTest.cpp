/*
 * Tests the Cleanup Now flow of ArchiveCleanupController against the fakes, along with its rules
 * and its per-account preferences. The calls come in order: onSync runs the checks before a scan,
 * and continueSync starts the scan on another thread, which compares index entries below the set
 * with local files. sync then deletes the confirmed list once the scripted alert answers, and the
 * deleteDid* calls stand for the deleter's events. Those events update the index, close the
 * windows and file one report. BackupTab callbacks read the fixture's set and backupRunning at
 * each call, so a test can change them between calls.
 */
#include "CleanupFakes.h"

#include "client/backup/cleanup/ArchiveCleanupController.h"
#include "client/backup/cleanup/ArchiveCleanupPreferences.h"
#include "client/backup/cleanup/ArchiveCleanupRules.h"
#include "common/files/TXSupportFileManager.h"
#include "platform/PropertyList.h"
#include "support/EventLoopWait.h"
#include "support/SandboxFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <mutex>

namespace {

TEST(ArchiveCleanupRulesTest, AQuarterOfTheEntriesIsTheMost)
{
    const struct
    {
        qsizetype candidates, entries;
        bool refused;
    } cases[] = {{25, 100, false}, {26, 100, true}, {51, 200, true}, {50, 200, false}, {1, 1, true}, {0, 0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveCleanupRules::isShareTooLarge(c.candidates, c.entries), c.refused)
            << c.candidates << " of " << c.entries;
}

TEST(ArchiveCleanupRulesTest, TheComputerFolderIsTakenOffOnlyInFront)
{
    // Only a leading "/Studio" is removed: "/Studio/gone/Studio/y" becomes "/gone/Studio/y". A
    // path without a leading slash, "gone/z", gains one, and "/gone/Studio/x" is left as it is.
    EXPECT_EQ(
        ArchiveCleanupRules::candidatesForCleanup({"/gone/Studio/x", "/Studio/gone/Studio/y", "gone/z"}, "/Studio"),
        (QStringList{"/gone/Studio/x", "/gone/Studio/y", "/gone/z"}));
}

class ArchiveCleanupTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        TXSupportFileManager::txFileManager().setTarnixUserName("alice");
        main.account.setUserName("alice");
        main.volumeName = "BackupDrive";
        QDir().mkpath(volumes() + "/BackupDrive");
        writeText(local("/kept.txt"), "here");
        cleanup = std::make_unique<ArchiveCleanupController>(
            main, alerts,
            ArchiveCleanupController::BackupTab{[this](QString *unreadable) {
                                                    if (!set)
                                                        *unreadable = "set.plist is damaged";
                                                    return set;
                                                },
                                                [this] { return backupRunning; }},
            ArchiveCleanupTimings{std::chrono::milliseconds(1)});
        cleanup->setView(&view);
        cleanup->setIndex(&index);
        cleanup->setDeleter(&deleter);
    }

    QString local(const QString &name) const { return home() + "/Docs" + name; }
    // Index entries carry the computer folder "/Studio" before the local path. The deleter is
    // later handed the same folder from main.
    QString indexed(const QString &name) const { return "/Studio" + local(name); }

    // Cleanup Now and Continue, until the scan has ended.
    void scan()
    {
        cleanup->onSync();
        cleanup->continueSync();
        // The scan ends on another thread. The wait covers both its end and the preparing
        // indicator, and processEvents then delivers any queued results.
        waitUntil([this] { return !cleanup->isScanning() && !view.preparing; });
        QCoreApplication::processEvents();
    }

    // n index entries below the set folder, of which `gone` are missing locally.
    void fillIndex(int n, int gone)
    {
        // For example, fillIndex(100, 25) leaves f0 to f24 missing locally and writes f25 to f99,
        // so 25 entries are gone.
        for (int i = 0; i < n; ++i) {
            const QString name = QString("/f%1").arg(i);
            if (i >= gone)
                writeText(local(name), "x");
            index.entries.append(indexed(name));
        }
    }

    FakeBackupMainController main;
    ScriptedAlerts alerts;
    FakeIndex index;
    FakeDeleter deleter;
    FakeCleanupView view;
    std::optional<QStringList> set = QStringList{home() + "/Docs"};  // none: the set file cannot be read
    bool backupRunning = false;
    std::unique_ptr<ArchiveCleanupController> cleanup;
};

// Each onSync meets one failing check, and the alerts come in the same order as the checks. The
// message window never opens for a refusal.
TEST_F(ArchiveCleanupTest, RefusalsBeforeTheScan)
{
    set = QStringList();
    cleanup->onSync();
    set = std::nullopt;
    cleanup->onSync();
    set = QStringList{home() + "/Docs"};
    backupRunning = true;
    cleanup->onSync();
    backupRunning = false;
    main.reIndexing = true;
    cleanup->onSync();
    main.reIndexing = false;
    main.computerFolder = std::nullopt;  // an unreadable setting would list another computer's files
    cleanup->onSync();
    EXPECT_EQ(alerts.texts(),
              (QStringList{"Unable to proceed as your backup set is empty",
                           "Unable to proceed as your backup set cannot be read: set.plist is damaged",
                           "Backup is underway. Try later.", "Unable to proceed as database re-indexing is underway.",
                           main.computerFolderRefusal}));
    EXPECT_FALSE(view.messageOpen);
}

TEST_F(ArchiveCleanupTest, TheShareLimitDecidesBetweenTheListAndTheRefusal)
{
    for (const auto &[n, gone, listed] : std::vector<std::tuple<int, int, bool>>{{100, 25, true}, {100, 26, false}}) {
        SCOPED_TRACE(gone);
        // Each round starts from an empty folder and index, and listWindowClosed clears the
        // previous round's list.
        QDir(home() + "/Docs").removeRecursively();
        index.entries.clear();
        alerts.shown.clear();
        view = FakeCleanupView();
        cleanup->listWindowClosed();
        fillIndex(n, gone);
        scan();
        EXPECT_FALSE(view.messageOpen);
        EXPECT_EQ(view.listOpen, listed);
        // The candidates are worked out in both rounds. Only the share decides whether they are
        // listed or refused.
        EXPECT_EQ(cleanup->candidates().size(), gone);
        if (!listed) {
            ASSERT_EQ(alerts.shown.size(), 1);
            EXPECT_TRUE(alerts.shown[0].message.endsWith(
                QString("Total files in your backup set: %1\nTotal files listed for deletion: %2").arg(n).arg(gone)));
        }
    }
}

TEST_F(ArchiveCleanupTest, OnlyItemsMissingLocallyAreListedWithTheComputerFolderTakenOffAsAPrefix)
{
    // All eight entries exist locally. kept.txt comes from SetUp, and Studio/gone.txt is missing
    // even though its folder exists.
    fillIndex(8, 0);
    // An entry whose path holds the computer folder's name further on.
    QDir().mkpath(home() + "/Docs/Studio");
    index.entries.append(indexed("/Studio/gone.txt"));
    index.entries.append(indexed("/kept.txt"));
    scan();
    EXPECT_EQ(cleanup->candidates(), QStringList{local("/Studio/gone.txt")});
    EXPECT_EQ(view.text, local("/Studio/gone.txt"));
}

TEST_F(ArchiveCleanupTest, AnEditedListCanOnlyShrink)
{
    fillIndex(12, 3);
    scan();
    ASSERT_TRUE(view.listOpen);
    // The user drops one line, adds an empty line, an existing local file and a path the scan never found.
    view.text = QStringList{local("/f0"), "", local("/f2"), local("/f5"), "/etc/passwd", local("/f0")}.join('\n');
    alerts.answers = {1};
    // Answer 1 confirms the deletion prompt. Only lines that were candidates survive, once each,
    // mapped back to index paths.
    cleanup->sync();
    EXPECT_EQ(deleter.items, (QStringList{indexed("/f0"), indexed("/f2")}));
    // The destination is the drive named by main.volumeName, then the account folder for the user.
    EXPECT_EQ(deleter.destination, volumes() + "/BackupDrive/TarnixVidezud/alice");
    EXPECT_EQ(deleter.computerFolder, "/Studio");
    EXPECT_EQ(cleanup->mTotalFileCount(), 2);
}

TEST_F(ArchiveCleanupTest, WithoutAComputerFolderPathsStayAsTheyAreAndTheDriveIsStillTheAccountsFolder)
{
    // An empty computer folder is allowed, unlike the missing one that onSync refuses. Entries are
    // then plain local paths.
    main.computerFolder = QString();
    for (int i = 0; i < 8; ++i)
        index.entries.append(local(QString("/f%1").arg(i)));
    writeText(local("/f0"), "x");
    for (int i = 2; i < 8; ++i)
        writeText(local(QString("/f%1").arg(i)), "x");
    scan();
    EXPECT_EQ(cleanup->candidates(), QStringList{local("/f1")});
    alerts.answers = {1};
    cleanup->sync();
    EXPECT_EQ(deleter.items, QStringList{local("/f1")});
    EXPECT_EQ(deleter.computerFolder, "");
    EXPECT_EQ(deleter.destination, volumes() + "/BackupDrive/TarnixVidezud/alice");
}

TEST_F(ArchiveCleanupTest, ItemsThatFailedStayInTheIndexAndTheRunIsReported)
{
    fillIndex(12, 2);
    scan();
    alerts.answers = {1};
    cleanup->sync();
    cleanup->deleteDidStart();
    EXPECT_TRUE(view.deleting);
    // f0 is reported deleted and leaves the index. f1 only reports an error, so it stays in the
    // index.
    cleanup->deleteDidReceiveData({indexed("/f0")});
    cleanup->deleteDidReceiveErrors("Permission denied", indexed("/f1"));
    cleanup->deleteDidFailWithError("Some items were not deleted");
    EXPECT_EQ(index.removed, QStringList{indexed("/f0")});
    EXPECT_FALSE(view.deleting);
    EXPECT_FALSE(view.listOpen);
    ASSERT_EQ(main.reports.size(), 1);
    EXPECT_EQ(main.reports[0].operation, "Archive Cleanup");
    // The count is the two confirmed items, not only the one deleted.
    EXPECT_EQ(main.reports[0].totalFileCount, 2);
    EXPECT_TRUE(main.reports[0].sessionLogFilePath.contains("/Archive Cleanup/"));
    // The quota refresh arrives asynchronously, hence the wait.
    waitUntil([this] { return main.quotaCalls == 1; });
    EXPECT_EQ(main.quotaCalls, 1);
}

TEST_F(ArchiveCleanupTest, AnUnreadableIndexIsSaidAndNothingIsListed)
{
    fillIndex(8, 8);
    // The lookup returns nullopt, which ends the scan with the index alert and no candidates.
    index.unreadable = true;
    scan();
    EXPECT_EQ(alerts.texts(), QStringList{"Unable to proceed as the index of your backup drive cannot be read."});
    EXPECT_FALSE(view.listOpen);
    EXPECT_TRUE(cleanup->candidates().isEmpty());
}

TEST_F(ArchiveCleanupTest, ClosingTheMessageWindowDuringTheScanEndsItWithoutAWord)
{
    fillIndex(4, 4);
    std::mutex gate;
    gate.lock();
    // The test holds the mutex, so the scan thread blocks inside the index lookup until it is
    // unlocked below.
    index.lookupStarted = [&gate] { std::lock_guard wait(gate); };
    cleanup->onSync();
    cleanup->continueSync();
    cleanup->continueSync();  // a second Continue while it runs does nothing
    // Closing the message window while the lookup is blocked ends the scan with no alert and no
    // list.
    cleanup->messageWindowClosed();
    gate.unlock();
    waitUntil([this] { return !view.preparing; });
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_FALSE(view.listOpen);
}

TEST_F(ArchiveCleanupTest, PreferencesDefaultTo30DaysAnd5PercentAndANewAccountsChoiceIsKept)
{
    const QString file = root() + "/Monitor.plist";
    // With no file, the defaults of 30 days and 5 percent apply.
    ArchiveCleanupPreferences loaded = ArchiveCleanupPreferences::loadPrefrences(file, "alice", true);
    EXPECT_EQ(loaded.mNumberOfDays, 30);
    EXPECT_EQ(loaded.mPercentageOfFiles, 5);
    loaded.automaticSync = true;
    loaded.mNumberOfDays = 42;
    ASSERT_TRUE(loaded.savePreferences(file, "carol", true)) << "the user's choice makes the dictionary";
    EXPECT_EQ(ArchiveCleanupPreferences::loadPrefrences(file, "carol", true).mNumberOfDays, 42);

    // This is a plist cut off mid-dictionary. Saving refuses it, gives a reason containing
    // "damaged" and leaves the bytes as they were.
    const QByteArray torn = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>carol</key>";
    writeText(file, torn);
    QString reason;
    EXPECT_FALSE(loaded.savePreferences(file, "carol", true, &reason));
    EXPECT_TRUE(reason.contains("damaged")) << reason.toStdString();
    EXPECT_EQ(readText(file), torn);
    QFile::remove(file);

    ASSERT_TRUE(
        PropertyList::write(file, QVariantMap{{"alice", QVariantMap{{"mNumberOfDays", 0}}}, {"bob", QVariantMap{}}}));
    // A stored 0 days is not taken as a value, and the default of 30 is loaded instead.
    EXPECT_EQ(ArchiveCleanupPreferences::loadPrefrences(file, "alice", true).mNumberOfDays, 30);
    loaded.mNumberOfDays = 12;
    ASSERT_TRUE(loaded.savePreferences(file, "alice", true));
    ASSERT_TRUE(loaded.savePreferences(file, "bob", false));
    const QVariantMap stored = PropertyList::readDictionary(file);
    EXPECT_EQ(stored.value("alice").toMap().value("mNumberOfDays"), 12);
    EXPECT_EQ(stored.value("alice").toMap().value("AutomaticSync"), true);
    // Saving with false as the third argument leaves the account's entry without mNumberOfDays.
    EXPECT_FALSE(stored.value("bob").toMap().contains("mNumberOfDays"));
    EXPECT_EQ(ArchiveCleanupPreferences::loadPrefrences(file, "alice", true).mNumberOfDays, 12);
}

}  // namespace
