#include "engine/controllers/StoredFolderRemnants.h"

#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class StoredFolderRemnantsTest : public SandboxFixture
{
protected:
    void put(const QString &path) const
    {
        QDir().mkpath(QFileInfo(root() + "/" + path).path());
        QFile file(root() + "/" + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

// What the engine leaves of a deleted folder goes; an item, whatever its name looks like, stays and is counted.
TEST_F(StoredFolderRemnantsTest, OnlyBookkeepingAndEmptyFoldersGo)
{
    struct Case
    {
        const char *name;
        QStringList files;  // below the folder "docs"
        int staying;
    };
    const Case cases[] = {
        {"markers and empty subfolders", {".txruvo-folder_.chk", "sub/.txruvo-folder_.chk", "sub/deeper/x_.chk"}, 0},
        {"a thumbnail left without its item", {"a.jpg_THSML", "a.jpg_THSML_.chk"}, 0},
        {"a user's file named like a marker", {".txruvo-folder_.chk", "sub/notes_.chk_.usr"}, 1},
        {"a file the index never knew", {"sub/.txruvo-folder_.chk", "sub/stray.txt", "sub/stray.txt_.chk", "b.txt"}, 2},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        QDir(root() + "/docs").removeRecursively();
        for (const QString &file : each.files)
            ASSERT_NO_FATAL_FAILURE(put("docs/" + file));
        EXPECT_EQ(StoredFolderRemnants::remove(root() + "/docs"), each.staying);
        EXPECT_EQ(QFileInfo::exists(root() + "/docs"), each.staying > 0);
        // The markers of what stays stay with it.
        for (const QString &file : each.files) {
            if (file.startsWith("sub/stray")) {
                EXPECT_TRUE(QFileInfo::exists(root() + "/docs/" + file)) << file.toStdString();
            }
        }
    }
}

// A path that came out empty or relative names the working folder: nothing there is touched.
TEST_F(StoredFolderRemnantsTest, AnEmptyOrRelativePathRemovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(put("work/.txruvo-folder_.chk"));
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root() + "/work"));
    EXPECT_EQ(StoredFolderRemnants::remove(QString()), 0);
    EXPECT_EQ(StoredFolderRemnants::remove("."), 0);
    QDir::setCurrent(saved);
    EXPECT_TRUE(QFileInfo::exists(root() + "/work/.txruvo-folder_.chk"));
}

}  // namespace
