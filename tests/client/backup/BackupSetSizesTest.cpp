/*
 * Tests BackupSetSizeKeeper, which writes a dictionary of backup-set paths and their sizes to a
 * property list through a SerialWorker. A save writes a size at once for files and for the root
 * disk, and writes "--" for each folder until a later run of the FolderSizeCalculator replaces it.
 * That run is due sizeRunDelay after the last save, which the fixture sets to 20 ms. keeper()
 * moves a calculator into the keeper and keeps a raw pointer to it, so tests can seed it or read
 * its calls. sizes() drains the worker before reading the file.
 */
#include "LocalTreeFixture.h"

#include "client/backup/localtree/BackupSetSizeKeeper.h"
#include "client/backup/localtree/SerialWorker.h"
#include "platform/PropertyList.h"
#include "support/TimeBound.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>

namespace {

// Sizes every folder as 100 bytes, each call waiting until the test lets it go.
class GatedSizeCalculator : public FolderSizeCalculator
{
public:
    // Each call releases one permit on started, so the test can see a run has begun, and then
    // blocks until the test releases a permit on gate. Two calls need two gate permits.
    QString sizeOfFolder(const QString &diskPath) override
    {
        started.release();
        gate.acquire();
        // The worker thread appends to calls while the test thread reads it, so both sides take
        // the mutex.
        QMutexLocker lock(&mutex);
        calls.append(diskPath);
        return QStringLiteral("100");
    }

    QSemaphore started;
    QSemaphore gate;
    QMutex mutex;
    QStringList calls;
};

class BackupSetSizesTest : public LocalTreeFixture
{
protected:
    // Ownership of the calculator moves into the keeper, and the out-parameter is only a borrowed
    // pointer. It stays valid while the returned keeper lives, so tests must not use it after the
    // keeper is gone.
    template <typename Calculator>
    std::unique_ptr<BackupSetSizeKeeper> keeper(Calculator *&calculator)
    {
        auto owned = std::make_unique<Calculator>();
        calculator = owned.get();
        auto made = std::make_unique<BackupSetSizeKeeper>(std::move(owned), mLayout, timings(), worker);
        // The flag file is expected to hold the user name after a save, which the first test
        // checks.
        made->setFiles(sizeFile(), root() + "/SizeFlag.txt", QStringLiteral("me"));
        return made;
    }

    QString sizeFile() const { return root() + "/Sizes.plist"; }
    QVariantMap sizes()
    {
        // Without finish() the read could run before a queued write and see an older dictionary.
        worker.finish();
        return PropertyList::readDictionary(sizeFile());
    }

    SerialWorker worker;
};

TEST_F(BackupSetSizesTest, FilesAndDrivesAreSizedAtOnceAndFoldersAfterTheLastSave)
{
    TableSizeCalculator *calculator = nullptr;
    auto sizeKeeper = keeper(calculator);
    calculator->sizes.insert(startup() + "/Users/me/Music", QStringLiteral("4096"));

    // This first save is overtaken by the next one before the 20 ms run is due, so only the second
    // set gets sized.
    sizeKeeper->saveBackupSetForSizeCalculation({"/Users/me/Documents/report.txt", "/Users/me/Music"});
    sizeKeeper->saveBackupSetForSizeCalculation({"/Users/me/Documents/report.txt", "/Users/me/Music", "/"});
    QVariantMap known = sizes();
    // report.txt holds "12345" from the fixture, hence "5". Music shows "--" until the delayed run
    // sizes it.
    EXPECT_GT(known.take("/").toULongLong(), 0u);  // the used space of the disk, not a walk
    EXPECT_EQ(known, QVariantMap({{"/Users/me/Documents/report.txt", "5"}, {"/Users/me/Music", "--"}}));
    EXPECT_EQ(readText(root() + "/SizeFlag.txt"), "me");

    ASSERT_TRUE(waitFor([&] { return sizes().value("/Users/me/Music") == "4096"; }));
    EXPECT_EQ(calculator->calls, QStringList{startup() + "/Users/me/Music"});  // two saves, one sizing
}

TEST_F(BackupSetSizesTest, KnownValuesStayAndRemovedPathsGo)
{
    TableSizeCalculator *calculator = nullptr;
    auto sizeKeeper = keeper(calculator);
    sizeKeeper->saveBackupSetForSizeCalculation({"/Users/me/Pictures", "/Users/me/Music"});
    // Pictures and Music are not in the table, so TableSizeCalculator returns "-1" for both, with
    // one call each.
    ASSERT_TRUE(waitFor([&] { return sizes().value("/Users/me/Pictures") == "-1"; }));
    ASSERT_EQ(calculator->calls.size(), 2);

    // "-1" is a value: it is kept, not worked out again.
    sizeKeeper->saveBackupSetForSizeCalculation({"/Users/me/Pictures"});
    EXPECT_EQ(sizes(), QVariantMap({{"/Users/me/Pictures", "-1"}}));
    // Waiting longer than the 20 ms run delay gives any new run time to happen. The call count
    // stays at 2, so the kept "-1" was not sized again and the removed Music was not sized either.
    QTest::qWait(50);
    EXPECT_EQ(calculator->calls.size(), 2);
}

TEST_F(BackupSetSizesTest, ASaveDuringASizingWinsAndTheMainThreadNeverWaits)
{
    GatedSizeCalculator *calculator = nullptr;
    auto sizeKeeper = keeper(calculator);
    sizeKeeper->saveBackupSetForSizeCalculation({"/Users/me/Music"});
    // Once one permit is available, the calculator is blocked inside the Music call.
    ASSERT_TRUE(waitFor([&] { return calculator->started.available() == 1; }));

    // A new set while Music is being sized: that run's result is dropped, and the
    // next run waits for it to end without holding up the main thread.
    sizeKeeper->saveBackupSetForSizeCalculation({"/Users/me/Pictures"});
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(100);  // the next run is due after 20 ms
    // The 100 ms wait ends well under the bound, so neither the save nor the event loop blocked on
    // the gated Music call. isSizing stays true because that call has not returned.
    EXPECT_LT(clock.elapsed(), timeBound(1000));
    EXPECT_TRUE(sizeKeeper->isSizing());
    EXPECT_EQ(sizes(), QVariantMap({{"/Users/me/Pictures", "--"}}));

    // The first permit lets the blocked Music call end, and its result is dropped. The second
    // permit lets the next run's Pictures call through.
    calculator->gate.release(2);
    ASSERT_TRUE(waitFor([&] { return sizes().value("/Users/me/Pictures") == "100"; }));
    EXPECT_EQ(sizes(), QVariantMap({{"/Users/me/Pictures", "100"}}));
    EXPECT_EQ(calculator->calls, QStringList({startup() + "/Users/me/Music", startup() + "/Users/me/Pictures"}));
}

TEST_F(BackupSetSizesTest, TheSavedSetIsSizedThroughTheController)
{
    // The controller is built from controller() below, which sets mSizes again to its own
    // TableSizeCalculator.
    mSizes = nullptr;
    controller().RefreshWithinitialize();
    // The initial listing must finish before node() can find Music in the tree.
    ASSERT_TRUE(settle());
    mSizes->sizes.insert(startup() + "/Users/me/Music", QStringLiteral("2048"));
    // Checking Music saves the set, and the controller's keeper then sizes it into the user's size
    // file from BackupSetFiles.
    controller().toggleCheckBoxState(node(tree("/Users/me/Music")));
    const QString sizeFile = BackupSetFiles(QStringLiteral("me"), true).sizeFilePath();
    ASSERT_TRUE(waitFor([&] { return PropertyList::readDictionary(sizeFile).value("/Users/me/Music") == "2048"; }));
}

}  // namespace
