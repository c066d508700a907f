/*
 * Checks, in a sandbox folder per test, the removal helpers that act only below a given folder and
 * never follow a symbolic link, along with the check that names what part of a path other users
 * could change. Each test lays out files and links with writeText and QFile::link, calls
 * LinkFreeRemoval or PathTrust, and then looks at the disk to see what went and what stayed.
 * Expected problems are compared as exact texts, so a change to the wording of a refusal fails
 * here.
 */
#include "platform/LinkFreeRemoval.h"
#include "platform/PathTrust.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// anchor() is the folder that removals are confined to. outside() is its sibling, holding the
// files that must survive. Both sit under the fixture's root().
class LinkFreeRemovalTest : public SandboxFixture
{
protected:
    QString anchor() const { return root() + "/install"; }
    QString outside() const { return root() + "/outside"; }
    // QFileInfo::exists follows a link and is false for one whose target is gone, so isSymLink is
    // asked too: a removed link must be truly absent, not merely dangling.
    static bool isThere(const QString &path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }
};

// Nothing outside the anchor is reached, whatever links lie on the way or inside.
TEST_F(LinkFreeRemovalTest, RemovesBelowTheAnchorWithoutFollowingALink)
{
    // These files are reachable from the anchor only through the links made below, and the end of
    // the test checks that each one is still there.
    const QStringList victims = {outside() + "/victim.txt", outside() + "/folder/inner.txt"};
    for (const QString &victim : victims)
        writeText(victim, "keep");
    writeText(anchor() + "/bin/program", "x");
    writeText(anchor() + "/resources/texts.plist", "x");
    // Three links lead out of the anchor: one inside a folder that is removed whole, one standing
    // as a folder on the way, and one that is itself the path to remove.
    ASSERT_TRUE(QFile::link(outside() + "/folder", anchor() + "/resources/linked folder"));
    ASSERT_TRUE(QFile::link(outside(), anchor() + "/linked"));
    ASSERT_TRUE(QFile::link(outside() + "/victim.txt", anchor() + "/bin/link"));

    const struct
    {
        const char *what;
        QString path;
        QString link;     // what linkOnTheWay says
        QString problem;  // what remove says
        // Whether the path should be absent afterwards. A path that never existed counts as gone,
        // since removing it is not an error.
        bool gone;
    } cases[] = {
        {"a file", anchor() + "/bin/program", "", "", true},
        {"a folder holding a link", anchor() + "/resources", "", "", true},
        {"below a linked folder", anchor() + "/linked/victim.txt", "linked on its way is a link or no folder",
         "linked on its way is a link or no folder", false},
        {"a link itself: it goes, not what it names", anchor() + "/bin/link", "it is a link", "", true},
        {"not below the anchor", outside() + "/victim.txt", "it does not lie below " + anchor(),
         "it does not lie below " + anchor(), false},
        {"climbing out", anchor() + "/../outside/victim.txt", "it does not lie below " + anchor(),
         "it does not lie below " + anchor(), false},
        {"not there", anchor() + "/none/such", "", "", true},
    };
    // Each case runs linkOnTheWay before remove, so the first reports on the layout as built. For
    // example, for /linked/victim.txt both name the linked folder and the victim behind it stays.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(LinkFreeRemoval::linkOnTheWay(anchor(), test.path), test.link);
        EXPECT_EQ(LinkFreeRemoval::remove(anchor(), test.path), test.problem);
        EXPECT_EQ(isThere(test.path), !test.gone);
    }
    for (const QString &victim : victims)
        EXPECT_TRUE(QFileInfo::exists(victim)) << victim.toStdString();
    // The link named linked remains, because remove refused the path beneath it instead of
    // deleting the link.
    EXPECT_TRUE(QFileInfo(anchor() + "/linked").isSymLink());
}

// Whatever folder the caller derived, a removal acts strictly below an absolute folder
// to clean: an empty or relative path, "/" and a path elsewhere are refused, and so is
// every path when the folder itself is empty or relative (a text table that was not read
// names its folders by their keys, relative to the working folder).
TEST_F(LinkFreeRemovalTest, RefusesEveryPathNotStrictlyBelowAnAbsoluteFolderAndRemovesNothing)
{
    writeText(anchor() + "/keep/file", "x");
    writeText(outside() + "/keep/file", "x");
    // The working folder also holds keep and install/keep, so a relative path or folder resolved
    // against it would hit a real file that the final check expects to find.
    const QString working = root() + "/working";
    writeText(working + "/keep/file", "x");
    writeText(working + "/install/keep/file", "x");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));

    const struct
    {
        const char *what;
        QString folder;
        QString path;
    } cases[] = {
        {"an empty path", anchor(), ""},
        {"a relative path", anchor(), "keep"},
        {"the working folder", anchor(), "."},
        {"the root", anchor(), "/"},
        {"the folder itself", anchor(), anchor()},
        {"the folder itself, with a slash", anchor(), anchor() + "/"},
        {"outside the folder", anchor(), outside() + "/keep"},
        {"beside the folder, a look-alike", anchor(), anchor() + "-other/keep"},
        {"climbing out", anchor(), anchor() + "/keep/../../outside/keep"},
        {"climbing and coming back", anchor(), anchor() + "/keep/../keep"},
        {"no folder to clean", "", working + "/keep"},
        {"a relative folder to clean", "install", "install/keep"},
        {"a relative folder, an absolute path", "install", working + "/install/keep"},
    };
    // Both refusal and remove must give a non-empty reason for every case. Climbing and coming
    // back is refused even though it normalises to a path below the folder, and the folder itself
    // is refused as not strictly below.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_NE(LinkFreeRemoval::refusal(test.folder, test.path), "");
        EXPECT_NE(LinkFreeRemoval::remove(test.folder, test.path), "");
    }
    QDir::setCurrent(before);
    for (const QString &kept :
         {anchor() + "/keep/file", outside() + "/keep/file", working + "/keep/file", working + "/install/keep/file"})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    // A plain path strictly below the absolute folder is accepted, so each refusal above comes
    // from its own path or folder and not from the sandbox.
    EXPECT_EQ(LinkFreeRemoval::refusal(anchor(), anchor() + "/keep"), "");
}

TEST_F(LinkFreeRemovalTest, AFolderGoesWhenEmptyOnlyAndOtherwiseStaysQuietly)
{
    writeText(anchor() + "/full/file", "x");
    QDir().mkpath(anchor() + "/empty");
    // A folder that still holds a file is left in place with no problem reported.
    EXPECT_EQ(LinkFreeRemoval::removeIfEmpty(anchor(), anchor() + "/full"), "");
    EXPECT_EQ(LinkFreeRemoval::removeIfEmpty(anchor(), anchor() + "/empty"), "");
    EXPECT_TRUE(QFileInfo::exists(anchor() + "/full/file"));
    EXPECT_FALSE(QFileInfo::exists(anchor() + "/empty"));
}

// What another user could change is named; root's and this user's own files are not.
TEST_F(LinkFreeRemovalTest, PathTrustNamesWhatAnotherUserCouldChange)
{
    // A file in a folder that only this user can write names nothing.
    const QString safe = root() + "/safe/file";
    writeText(safe, "x");
    writeText(root() + "/open/file", "x");
    ::chmod(QFile::encodeName(root() + "/open").constData(), 0777);
    writeText(root() + "/sticky/file", "x");
    ::chmod(QFile::encodeName(root() + "/sticky").constData(), 01777);
    writeText(root() + "/writable", "x");
    ::chmod(QFile::encodeName(root() + "/writable").constData(), 0666);
    EXPECT_EQ(PathTrust::writableByOthers(safe), "");
    EXPECT_EQ(PathTrust::writableByOthers(root() + "/sticky/file"), "");  // the sticky bit guards it
    // A folder anyone may write to (0777, no sticky bit) is named, not the file inside it.
    EXPECT_EQ(PathTrust::writableByOthers(root() + "/open/file"), root() + "/open");
    EXPECT_EQ(PathTrust::writableByOthers(root() + "/writable"), root() + "/writable");
    // A missing path is named itself.
    EXPECT_EQ(PathTrust::writableByOthers(root() + "/none"), root() + "/none");
    if (::geteuid() == 0) {  // only root can give a file away (CI runs as root)
        writeText(root() + "/foreign/file", "x");
        // This uid is neither root's nor, since this branch runs as root, this user's, so the
        // folder now belongs to another user and is named.
        ASSERT_EQ(::chown(QFile::encodeName(root() + "/foreign").constData(), 65534, 65534), 0);
        EXPECT_EQ(PathTrust::writableByOthers(root() + "/foreign/file"), root() + "/foreign");
        // Inside a sticky folder, a file that another user owns makes the folder itself the
        // answer.
        ASSERT_EQ(::chown(QFile::encodeName(root() + "/sticky/file").constData(), 65534, 65534), 0);
        EXPECT_EQ(PathTrust::writableByOthers(root() + "/sticky/file"), root() + "/sticky");
    }
}

}  // namespace
