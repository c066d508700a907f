#include "session/manager/StoredItemsOnDrive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

BackedUpFile localFile(const QString &filename, const QString &relativePath = {})
{
    BackedUpFile file;
    file.filename = filename;
    file.relativePath = relativePath;
    return file;
}

}  // namespace

// Each noted item is looked for under the name the engine gave it on the drive,
// a link as itself; what is gone is counted by kind once, and the topmost gone
// folder of each gone item is named for the index, by its local path (and its
// path below the sync root in sync mode), never the data root itself.
TEST(StoredItemsOnDriveTest, FindsWhatIsGoneUnderTheStoredNamesAndTheTopmostGoneFolders)
{
    const QTemporaryDir drive;
    const struct
    {
        const char *name;
        bool backupMode;
        QString root;   // the data root below the drive
        QString local;  // where the items are locally, above their reported paths
    } cases[] = {
        {"backup mode", true, "/ann/Office", ""},
        {"sync mode", false, "/annsync", "/home/ann"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = drive.path() + c.root;
        StoredItemsOnDrive items;
        items.reset(root, c.backupMode);
        const auto note = [&](const QString &below, bool inSync) {
            const QString drivePath = items.drivePathOf(below);
            items.noteStored(below, localFile(c.local + below, c.backupMode ? QString() : below), inSync);
            return drivePath;
        };
        // Stored and still there: an escaped name, a link to nothing.
        const QString escaped = note("/docs/a.txt_.chk", false);
        EXPECT_EQ(escaped, root + "/docs/a.txt_.chk_.usr");
        writeFile(escaped);
        ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(note("/docs/broken", true)).constData()), 0);
        // Gone: a file of a folder that stays, two files of a folder gone with its parent.
        note("/docs/gone.txt", false);
        note("/docs/gone.txt", false);  // reported twice, counted once
        note("/old/year/1.txt", false);
        note("/old/year/2.txt", true);
        // A folder reported again after another, and an item right below the root that bears the
        // version folder's name (stored escaped in backup mode).
        note("/docs/late.txt", false);
        const QString atRoot = note("/ann.ver", false);
        EXPECT_EQ(atRoot, root + (c.backupMode ? "/ann.ver_.usr" : "/ann.ver"));
        writeFile(atRoot);

        const StoredItemsOnDrive::Gone gone = items.findGone();
        EXPECT_EQ(gone.copied, 3);
        EXPECT_EQ(gone.inSync, 1);
        QStringList goneFiles;
        for (const BackedUpFile &file : gone.files)
            goneFiles << file.filename;
        EXPECT_EQ(goneFiles, QStringList({c.local + "/docs/gone.txt", c.local + "/docs/late.txt",
                                          c.local + "/old/year/1.txt", c.local + "/old/year/2.txt"}));
        ASSERT_EQ(gone.folders.size(), 1);
        EXPECT_EQ(gone.folders.first().filename, c.local + "/old/");
        EXPECT_EQ(gone.folders.first().relativePath, c.backupMode ? QString() : QStringLiteral("/old/"));
        EXPECT_EQ(gone.looked, 7);
    }
}
