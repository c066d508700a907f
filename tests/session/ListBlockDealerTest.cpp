/*
 * Tests ListBlockDealer, which deals path lists into numbered block files inside an
 * OperationFolder and turns one block into an engine's source list. The fixture creates the folder
 * in the sandbox and resets the dealer with two callbacks: one records each block number written,
 * the other records how many blocks existed when the first dealing ended. Tests read blocks back
 * as lines to check their sizes, head lines, order and file modes, and one test deals from two
 * threads at once to check that block numbers never clash.
 */
#include "session/blocks/ListBlockDealer.h"
#include "session/operation/OperationFolder.h"

#include "support/SandboxFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <thread>

// Dealing paths into numbered list blocks, and an engine's list from a block.

namespace {

// Numbered from 1, so paths(3) gives /d/f1, /d/f2 and /d/f3; the prefix keeps each thread's paths
// apart.
QStringList paths(int count, const QString &prefix = "/d/f")
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << prefix + QString::number(i);
    return list;
}

class ListBlockDealerTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // The folder sits under the sandbox's application folder and must exist before any dealing
        // writes blocks into it.
        folder.setLocation(applicationFolder(), false);
        ASSERT_TRUE(folder.create());
    }

    // Each test picks its Form before dealing; the callbacks append to written and
    // firstDealDoneAfter, which the tests compare afterwards.
    void reset(ListBlockDealer::Form form)
    {
        dealer.reset(
            &folder, form, [this](long n) { written << n; }, [this] { firstDealDoneAfter << written.size(); });
    }

    QStringList blockLines(long n) const
    {
        // A block that cannot be read shows as the single line "<missing>", so a failed read fails
        // the comparison instead of matching an empty list.
        return OperationFolder::readText(folder.blockPath(n)).value_or("<missing>").split(u'\n');
    }

    OperationFolder folder;
    ListBlockDealer dealer;
    // Block numbers in the order the write callback reported them.
    QList<long> written;
    QList<qsizetype> firstDealDoneAfter;  // blocks written when the first dealing was done
};

TEST_F(ListBlockDealerTest, TwelveThousandInTwoBatchesGiveFourBlocks)
{
    reset(ListBlockDealer::Form::Backup);
    // The first batch of 10000 fills blocks 0 and 1 with 5000 lines each, and the second batch of
    // 2000 gives blocks 2 and 3 with 1000 each; Backup blocks carry no head line.
    const QStringList all = paths(12000);
    dealer.writeRestoreSetToOperationFiles(all.mid(0, 10000));
    dealer.writeRestoreSetToOperationFiles(all.mid(10000));
    ASSERT_EQ(written, (QList<long>{0, 1, 2, 3}));
    EXPECT_EQ(firstDealDoneAfter, QList<qsizetype>{2}) << "once, after both blocks of the first batch";
    EXPECT_EQ(blockLines(0).size(), 5000);
    EXPECT_EQ(blockLines(1).size(), 5000);
    EXPECT_EQ(blockLines(2).size(), 1000);
    EXPECT_EQ(blockLines(3).size(), 1000);
    // Odd positions go to the second list, which fills first; even ones to the first list.
    EXPECT_EQ(blockLines(0).first(), "/d/f1");
    EXPECT_EQ(blockLines(1).first(), "/d/f2");
    // Sorting both sides checks coverage without depending on how the paths were spread across the
    // four blocks.
    QStringList union_;
    for (long n = 0; n < 4; ++n)
        union_ << blockLines(n);
    union_.sort();
    QStringList expected = all;
    expected.sort();
    EXPECT_EQ(union_, expected) << "every path in exactly one block";
}

TEST_F(ListBlockDealerTest, BlocksArePrivateToTheUser)
{
    reset(ListBlockDealer::Form::Backup);
    dealer.writeRestoreSetToOperationFiles({"/a"});
    // The mask 0x0077 covers Qt's group and other permission bits, so zero means only the owner
    // has any access to the block.
    EXPECT_EQ(int(QFileInfo(folder.blockPath(0)).permissions()) & 0x0077, 0);
    // Qt reports the current user's bits beside the owner's, so a folder with mode 0700 shows both
    // sets and nothing else.
    EXPECT_EQ(QFile::permissions(folder.path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                     QFileDevice::WriteUser | QFileDevice::ExeUser);
}

TEST_F(ListBlockDealerTest, ARewrittenFileIsReplacedWholeAndStaysPrivate)
{
    reset(ListBlockDealer::Form::Backup);
    const QString cancel = folder.cancelFile();
    // A world-readable file in its place is replaced, not written through.
    ASSERT_TRUE(QFile(cancel).open(QIODevice::WriteOnly));
    QFile::setPermissions(cancel, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // Three writes in turn leave only the last value, with the world-readable mode gone.
    for (const char *text : {"1", "3", "0"})
        ASSERT_TRUE(OperationFolder::writePrivateText(cancel, text));
    EXPECT_EQ(OperationFolder::readText(cancel), "0");
    EXPECT_EQ(int(QFileInfo(cancel).permissions()) & 0x0077, 0);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"intCancel"})
        << "no half-written copy is left beside it";
}

TEST_F(ListBlockDealerTest, LongBlocksOfWideNamesAndTheirEngineListsKeepEveryByte)
{
    // Blocks far larger than the writer's buffer, with characters of two to
    // four bytes falling across every buffer boundary.
    reset(ListBlockDealer::Form::Sync);
    QStringList all;
    // Two blocks' worth of paths, so every other path, starting with the first, lands in block 0
    // under the "/Users/x/" head line with that parent stripped.
    for (int i = 0; i < 2 * ListBlockDealer::kBlockLines; ++i)
        all << QStringLiteral("/Users/x/caf\u00e9 \u20ac/%1 \U0001F600.txt").arg(i);
    dealer.writeSyncSetToOperationsFiles(all, "/Users/x");
    ASSERT_EQ(written, (QList<long>{0, 1}));
    QStringList odd;
    for (qsizetype i = 0; i < all.size(); i += 2)
        odd << all.at(i).mid(QStringLiteral("/Users/x").size());
    EXPECT_EQ(blockLines(0), QStringList{"/Users/x/"} + odd);

    const QString list = folder.sourceA();
    ASSERT_TRUE(OperationFolder::writePrivateText(list, QString(200000, u'x')));  // a longer list before it
    // In Sync form the block's head line is returned, and the remaining lines, joined by newlines,
    // replace the longer earlier list entirely instead of overwriting its start.
    EXPECT_EQ(ListBlockDealer::setSourceFileContents(folder.blockPath(0), list, ListBlockDealer::Form::Sync),
              "/Users/x/");
    EXPECT_EQ(OperationFolder::readText(list), odd.join(u'\n'));
    EXPECT_EQ(int(QFileInfo(list).permissions()) & 0x0077, 0);

    // In backup mode an engine's list is the block itself, byte for byte.
    EXPECT_EQ(ListBlockDealer::setSourceFileContents(folder.blockPath(1), list, ListBlockDealer::Form::Backup), "");
    const QByteArray block = readText(folder.blockPath(1));
    EXPECT_EQ(readText(list), block);
    EXPECT_EQ(int(QFileInfo(list).permissions()) & 0x0077, 0);
    ASSERT_TRUE(OperationFolder::writePrivateText(list, "the next list"));
    EXPECT_EQ(readText(folder.blockPath(1)), block) << "a later list leaves the block as it was";
    EXPECT_EQ(ListBlockDealer::setSourceFileContents(folder.blockPath(7), list, ListBlockDealer::Form::Backup),
              std::nullopt)
        << "a missing block fills no list";
}

TEST_F(ListBlockDealerTest, RestoreMarkerHeadsEveryBlock)
{
    reset(ListBlockDealer::Form::Restore);
    dealer.writeRestoreSetToOperationFiles(QStringList{ListBlockDealer::kRestoreMarker} + paths(10000));
    // Each of the four blocks repeats the marker as its first line and stays within kBlockLines
    // lines.
    ASSERT_EQ(written.size(), 4);
    for (long n = 0; n < 4; ++n) {
        EXPECT_EQ(blockLines(n).first(), ListBlockDealer::kRestoreMarker);
        EXPECT_LE(blockLines(n).size(), ListBlockDealer::kBlockLines);
    }
}

TEST_F(ListBlockDealerTest, RestoreBlockWithoutMarkerStartsWithTheDataRootLine)
{
    reset(ListBlockDealer::Form::Restore);
    dealer.writeRestoreSetToOperationFiles({"/Office/12/6c", "/Office/12/6d"});
    // Without the marker, a Restore block starts with "//"; the two paths go to different lists,
    // and block 0 holds the second one.
    EXPECT_EQ(blockLines(0), (QStringList{"//", "/Office/12/6d"}));
    const QString list = root() + "/SourceA";
    // The "//" head line comes back as the result, and only the remaining path is written to the
    // list.
    EXPECT_EQ(ListBlockDealer::setSourceFileContents(folder.blockPath(0), list, ListBlockDealer::Form::Restore), "//");
    EXPECT_EQ(OperationFolder::readText(list), "/Office/12/6d");
}

TEST_F(ListBlockDealerTest, SyncPathsLoseTheirParentAsALeadingPrefixOnly)
{
    reset(ListBlockDealer::Form::Sync);
    // In each two-path batch the second path's block is written first, so block 0 holds the second
    // path with only its leading "/Users/x" removed, keeping the inner one.
    dealer.writeSyncSetToOperationsFiles({"/Users/x/Docs/a", "/Users/x/Docs/Users/x/b"}, "/Users/x");
    // An empty parent gives the head line "/" and leaves the path unchanged.
    dealer.writeSyncSetToOperationsFiles({"/Users/y/c"}, "");
    // A folder directly under "/": its paths keep their leading "/".
    dealer.writeSyncSetToOperationsFiles({"/top/d"}, "/");
    // The parent only as whole leading components.
    dealer.writeSyncSetToOperationsFiles({"/data/Users/x/e"}, "/Users/x");
    EXPECT_EQ(blockLines(0), (QStringList{"/Users/x/", "/Docs/Users/x/b"}));
    EXPECT_EQ(blockLines(1), (QStringList{"/Users/x/", "/Docs/a"}));
    EXPECT_EQ(blockLines(2), (QStringList{"/", "/Users/y/c"}));
    EXPECT_EQ(blockLines(3), (QStringList{"/", "/top/d"}));
    EXPECT_EQ(blockLines(4), (QStringList{"/Users/x/", "/data/Users/x/e"}));
}

TEST_F(ListBlockDealerTest, TwoThreadsDealingNeverShareABlockNumber)
{
    // Each thread deals 20 batches of three paths, and each batch makes two blocks, so the 80
    // blocks hold 120 paths once each block's "//" head line is subtracted.
    reset(ListBlockDealer::Form::Restore);
    std::thread folders([this] {
        for (int i = 0; i < 20; ++i)
            dealer.writeRestoreSetToOperationFiles(paths(3, QStringLiteral("/A%1/").arg(i)));
    });
    std::thread files([this] {
        for (int i = 0; i < 20; ++i)
            dealer.writeRestoreSetToOperationFiles(paths(3, QStringLiteral("/B%1/").arg(i)));
    });
    folders.join();
    files.join();
    ASSERT_EQ(dealer.blocksWritten(), 80);
    int lines = 0;
    for (long n = 0; n < 80; ++n)
        lines += blockLines(n).size() - 1;
    EXPECT_EQ(lines, 120) << "no block overwrote another";
}

}  // namespace
