/*
 * Checks that a set of backed-up file records written to a spill file by IndexSpillFile comes back
 * unchanged when taken, that only its owner may read or write the file meanwhile, and that taking
 * removes the file, so a second take finds nothing.
 */
#include "index/manager/IndexSpillFile.h"

#include "support/SandboxFixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

class IndexSpillFileTest : public SandboxFixture
{};

// What waits for a writer on disk comes back whole, from a file only its
// owner can read, which is gone once taken.
TEST_F(IndexSpillFileTest, FilesComeBackWholeFromAPrivateFileThatIsThenGone)
{
    BackedUpFiles files;
    files.records.insert("/home/ann/a.txt", {"2", "fid", "/Office", "612e", 5, 1600000000, "/Studio"});
    // Edge values: a key with non-ASCII UTF-8 bytes, an empty encoded name, and -1 for size and
    // time.
    files.records.insert(QString::fromUtf8("/home/ann/caf\xC3\xA9"), {"1", "fid", "/Office", "", -1, -1, ""});
    files.relativePaths.insert("/home/ann/a.txt", "/a.txt");

    const std::optional<QString> path = IndexSpillFile::write(root() + "/spill", files);
    ASSERT_TRUE(path);
    // Qt reports the User flags alongside the Owner ones for the running user's own file, so this
    // demands read and write for the owner only.
    EXPECT_EQ(QFileInfo(*path).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const std::optional<BackedUpFiles> back = IndexSpillFile::take(*path);
    ASSERT_TRUE(back);
    EXPECT_FALSE(QFileInfo::exists(*path));
    EXPECT_EQ(back->relativePaths, files.relativePaths);
    ASSERT_EQ(back->records.keys(), files.records.keys());
    for (auto entry = files.records.cbegin(); entry != files.records.cend(); ++entry) {
        const StoredFileRecord &got = back->records.value(entry.key());
        EXPECT_EQ(got.versionNumber, entry->versionNumber);
        EXPECT_EQ(got.folderId, entry->folderId);
        EXPECT_EQ(got.mpcName, entry->mpcName);
        EXPECT_EQ(got.encFilename, entry->encFilename);
        // QString equality treats null and empty as the same, so the empty encoded name needs this
        // separate check to come back empty and not null.
        EXPECT_EQ(got.encFilename.isNull(), entry->encFilename.isNull());
        EXPECT_EQ(got.size, entry->size);
        EXPECT_EQ(got.modificationTime, entry->modificationTime);
        EXPECT_EQ(got.chosenComputerFolder, entry->chosenComputerFolder);
    }
    EXPECT_FALSE(IndexSpillFile::take(*path)) << "a file that is gone gives nothing";
}
