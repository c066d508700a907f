/*
 * Tests the remote browser's tree in two layers: the RemoteTreeRules functions that turn one
 * folder's listing into rows, name nightly folders and pick the data root, and
 * RemoteTreeController driven through ManualFolderListing and a recording observer.
 * ManualFolderListing holds each listing the controller starts until the test calls finish, fail
 * or lateResult for that path, so each test decides when and in what order results arrive. A
 * folder can be opened only after its parent's listing has finished, since nodeForPath finds
 * nothing before then.
 */
#include "BrowserFakes.h"

#include "client/browser/tree/RemoteTreeController.h"
#include "client/browser/tree/RemoteTreeObserver.h"
#include "client/browser/tree/RemoteTreeRules.h"
#include "common/context/ProgramContext.h"
#include "common/texts/TextTable.h"
#include "support/SandboxFixture.h"

#include <QDir>

namespace {

using RemoteTreeRules::ListedNode;

// Folder names keep only their last component, without slashes, so "/Office/Users/ann/sub/"
// becomes "sub" and "/Office/" becomes "Office". Folders get empty size, date and version text,
// while a file's size 1536 and version 2 become the strings "1536" and "2".
TEST(RemoteTreeRulesTest, ListingEntriesBecomeRowsWithTheirOwnNames)
{
    IndexEntry sub;
    sub.fileName = "/Office/Users/ann/sub/";
    sub.fileType = IndexEntry::Type::Folder;
    IndexEntry office;
    office.fileName = "/Office/";
    office.fileType = IndexEntry::Type::Folder;
    IndexEntry file;
    file.fileName = "a.txt";
    file.fileSize = 1536;
    file.fileModificationDate = "2026-01-02 03:04:05 +0000";
    file.versionInfo = 2;
    const QList<RemoteEntry> expected{{"sub", true, "", "", ""},
                                      {"Office", true, "", "", ""},
                                      {"a.txt", false, "1536", "2026-01-02 03:04:05 +0000", "2"}};
    EXPECT_EQ(remoteEntriesFromListing({sub, office, file}), expected);
}

// In this listing, folders come before files and the "BackUp_nightly_" folder comes ahead of the
// other folders; the rest sort without regard to case, so "alpha" precedes "Zeta" and "A.txt"
// precedes "b.txt". Each full path is the parent path, a slash and the name.
TEST(RemoteTreeRulesTest, ListingToNodes)
{
    const QList<RemoteEntry> listing{
        fileEntry("b.txt", "1536"), fileEntry(".profile", "5"), fileEntry(".__Documents.txxlist", "9"),
        folderEntry("Zeta"),        fileEntry("A.txt", "10"),   folderEntry("BackUp_nightly_2"),
        folderEntry("alpha"),       folderEntry(".hidden")};
    // Each case gives a showHidden setting, the parent's check state, the expected paths and the
    // state every child must get.
    const struct
    {
        bool showHidden;
        int parentState;
        QStringList paths;
        int childState;
    } cases[] = {
        {false, 1, {"F/BackUp_nightly_2", "F/alpha", "F/Zeta", "F/A.txt", "F/b.txt"}, 1},
        {true, 0, {"F/BackUp_nightly_2", "F/.hidden", "F/alpha", "F/Zeta", "F/.profile", "F/A.txt", "F/b.txt"}, 0},
        {false, -1, {"F/BackUp_nightly_2", "F/alpha", "F/Zeta", "F/A.txt", "F/b.txt"}, 0},
    };
    // With hidden entries off, ".profile" and ".hidden" go; the ".__Documents.txxlist" entry is
    // left out in every case, even with hidden entries shown. A parent state of 1 is handed to
    // each child, while 0 and -1 both give the children 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.showHidden);
        const QList<ListedNode> nodes = RemoteTreeRules::nodesFromListing(listing, "F", c.parentState, c.showHidden);
        QStringList paths;
        for (const ListedNode &node : nodes) {
            paths << node.fullPath;
            EXPECT_EQ(node.checkState, c.childState);
            EXPECT_EQ(node.sizeText == "-", node.isFolder) << node.fullPath.toStdString();
        }
        EXPECT_EQ(paths, c.paths);
    }
    // At the root the parent path is empty, so the path has no leading slash, and 1536 bytes are
    // shown as 1536 / 1024 = "1.50 KB".
    const QList<ListedNode> root = RemoteTreeRules::nodesFromListing({fileEntry("b.txt", "1536")}, "", 0, false);
    ASSERT_EQ(root.size(), 1);
    EXPECT_EQ(root[0], (ListedNode{"b.txt", false, "1.50 KB", "2026-12-01 10:00:00 +0000", "1", 0}));
    // A listing made only of hidden entries yields no rows, even under a checked parent.
    EXPECT_TRUE(RemoteTreeRules::nodesFromListing({fileEntry(".a"), fileEntry(".b.txxlist")}, "", 1, false).isEmpty());
}

// shownName swaps the account's user name for the login name only in a "BackUp_nightly_" folder
// name; "u123 notes" is left alone, and after setRuvoUser(true) nothing is swapped.
TEST(RemoteTreeRulesTest, NightlyFoldersShowTheLoginName)
{
    User account;
    account.setUserName("u123");
    account.setLoggedUserName("ann");
    EXPECT_EQ(RemoteTreeRules::shownName("BackUp_nightly_u123", account), "BackUp_nightly_ann");
    EXPECT_EQ(RemoteTreeRules::shownName("u123 notes", account), "u123 notes");
    account.setRuvoUser(true);
    EXPECT_EQ(RemoteTreeRules::shownName("BackUp_nightly_u123", account), "BackUp_nightly_u123");
}

class DataRootTest : public SandboxFixture
{};

// dataRoot joins the volume, a brand-named folder and a user name: the user name in backup mode;
// in sync mode the first brand takes the sync user name while the second keeps the user name. An
// empty volume, an account without a user name, or sync mode for the first brand without a sync
// name each give an empty root.
TEST_F(DataRootTest, BrandAndModeChooseTheFolderAndAMissingNameGivesNone)
{
    User ann;
    ann.setUserName("ann");
    ann.setMSyncUserName("ann-sync");
    User nobody;
    User annWithoutSync;
    annWithoutSync.setUserName("ann");
    const struct
    {
        const char *brand;
        QString volume;
        User account;
        bool backupMode;
        QString root;
    } cases[] = {
        {"Tarnix", "/v/Drive", ann, true, "/v/Drive/TarnixVidezud/ann"},
        {"Tarnix", "/v/Drive", ann, false, "/v/Drive/TarnixVidezud/ann-sync"},
        {"Quellon", "/v/Drive", ann, true, "/v/Drive/QuellonVidezud/ann"},
        {"Quellon", "/v/Drive", ann, false, "/v/Drive/QuellonVidezud/ann"},
        {"Tarnix", "", ann, true, ""},
        {"Quellon", "", ann, true, ""},
        {"Tarnix", "/v/Drive", nobody, true, ""},
        {"Tarnix", "/v/Drive", annWithoutSync, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.brand) + " " + c.volume.toStdString() + " " + (c.backupMode ? "backup" : "sync"));
        // The brand comes from the environment, and the text table is reloaded after each change
        // so that the brand's folder name is read afresh for this case.
        qputenv("TX_BRAND", c.brand);
        ProgramContext::current().texts().reload();
        EXPECT_EQ(RemoteTreeRules::dataRoot(c.volume, c.account, c.backupMode), c.root);
    }
}

// The model's side: every change is bracketed, and rows are counted as the model would.
class RecordingObserver : public RemoteTreeObserver
{
public:
    // Only the announcing side of each change is logged; the matching completions add nothing to
    // the sequence.
    void treeWillReset() override { events << "reset"; }
    void treeDidReset() override {}
    void childrenWillBeRemoved(const TreeViewNode &folder, int count) override
    {
        // The root's full path is empty, which gives entries such as "insert  1" with two spaces.
        events << QString("remove %1 %2").arg(folder.fullPath()).arg(count);
    }
    void childrenRemoved() override {}
    void childrenWillBeInserted(const TreeViewNode &folder, int count) override
    {
        events << QString("insert %1 %2").arg(folder.fullPath()).arg(count);
    }
    void childrenInserted() override {}
    void childWillBeRemoved(const TreeViewNode &folder, int row) override
    {
        events << QString("remove row %1 %2").arg(folder.fullPath()).arg(row);
    }
    void nodeChanged(const TreeViewNode &node) override { events << "changed " + node.fullPath(); }
    void checkStatesChanged() override { events << "states"; }
    void showStatusMessage(const QString &text) override { messages << text; }

    QStringList events;
    QStringList messages;
};

class RemoteTreeControllerTest : public ::testing::Test
{
protected:
    // The hooks are, in order: whether hidden entries are shown, a call when a listing yields
    // rows, a call when any listing finishes, and whether the index is still catching up. Each
    // reads or bumps a fixture field, so a test changes them by plain assignment.
    RemoteTreeControllerTest()
        : tree(listing, {[this] { return showHidden; }, [this] { ++rowsListed; }, [this] { ++listingsFinished; },
                         [this] { return indexCatchingUp; }})
    {
        tree.setObserver(&observer);
    }

    QStringList childNames(const QString &path) const
    {
        QStringList names;
        // nodeForPath is dereferenced unchecked, so the path must name an existing node.
        for (const TreeViewNode *child : tree.nodeForPath(path)->children())
            names << child->relativePath();
        return names;
    }

    // The root listed with folders A and B and file c.txt, and A opened with x, y.
    void listTwoLevels()
    {
        tree.refresh();
        ASSERT_TRUE(listing.finish("", {folderEntry("A"), folderEntry("B"), fileEntry("c.txt")}));
        // A exists only once the root's listing has finished; its rows then come out as "sub",
        // "x", "y", folders first.
        tree.expandNode(*tree.nodeForPath("A"));
        ASSERT_TRUE(listing.finish("A", {fileEntry("x"), fileEntry("y"), folderEntry("sub")}));
    }

    static QStringList paths(const std::vector<TreeViewNode *> &nodes)
    {
        QStringList result;
        for (const TreeViewNode *node : nodes)
            result << node->fullPath();
        return result;
    }

    ManualFolderListing listing;
    bool showHidden = false;
    int rowsListed = 0;
    int listingsFinished = 0;
    bool indexCatchingUp = false;
    RecordingObserver observer;
    // Declared last, so listing and the hook fields are constructed before the controller that is
    // built from them.
    RemoteTreeController tree;
};

// Traced log: refresh resets and inserts the loading row ("insert  1"); the root's result removes
// it and inserts two rows, ".hidden" filtered out ("remove  1", "insert  2"); opening A inserts
// its loading row, and A's empty result only removes it. Two listings finished, but only the
// root's had rows.
TEST_F(RemoteTreeControllerTest, FoldersAreListedLazilyUnderALoadingRow)
{
    tree.refresh();
    EXPECT_EQ(listing.running, QStringList{""});
    EXPECT_EQ(childNames(""), QStringList{"Loading..."});
    EXPECT_TRUE(tree.rootItem().children()[0]->isPlaceholder());

    ASSERT_TRUE(listing.finish("", {fileEntry("c.txt"), folderEntry("A"), fileEntry(".hidden")}));
    EXPECT_EQ(childNames(""), (QStringList{"A", "c.txt"}));
    EXPECT_EQ(rowsListed, 1);
    EXPECT_TRUE(listing.running.isEmpty()) << "a folder is listed only when it is opened";

    TreeViewNode &folder = *tree.nodeForPath("A");
    tree.expandNode(folder);
    tree.expandNode(folder);  // a second opening while it lists starts nothing
    EXPECT_EQ(listing.running, QStringList{"A"});
    EXPECT_EQ(childNames("A"), QStringList{"Loading..."});
    ASSERT_TRUE(listing.finish("A", {}));
    EXPECT_TRUE(childNames("A").isEmpty()) << "an empty folder loses its loading row";
    EXPECT_EQ(rowsListed, 1) << "a listing without rows arms no guide";
    EXPECT_EQ(listingsFinished, 2);
    EXPECT_EQ(observer.events,
              (QStringList{"reset", "insert  1", "remove  1", "insert  2", "insert A 1", "remove A 1"}));
}

// A failed folder listing clears just that folder, shows one status message, and the next opening
// lists it again; a failed root listing clears the loading row and adds a second message.
TEST_F(RemoteTreeControllerTest, AFailedListingEmptiesThatFolderOnlyAndOpeningItAgainRetries)
{
    listTwoLevels();
    tree.expandNode(*tree.nodeForPath("B"));
    ASSERT_TRUE(listing.fail("B"));
    EXPECT_TRUE(childNames("B").isEmpty());
    EXPECT_EQ(childNames(""), (QStringList{"A", "B", "c.txt"}));
    EXPECT_EQ(childNames("A"), (QStringList{"sub", "x", "y"}));
    EXPECT_EQ(observer.messages, QStringList{"Unable to list folder. Try later."});

    tree.expandNode(*tree.nodeForPath("B"));
    ASSERT_TRUE(listing.finish("B", {fileEntry("z")}));
    EXPECT_EQ(childNames("B"), QStringList{"z"});

    // A failed root listing leaves an empty tree with the message, never "Loading..." for good.
    tree.refresh();
    ASSERT_TRUE(listing.fail(""));
    EXPECT_TRUE(tree.rootItem().children().empty());
    EXPECT_EQ(observer.messages.size(), 2);
}

// Refreshing while "A/sub" and "B" list cancels both (2 cancels) and drops the old nodes; their
// results arriving afterwards find no node to fill, so the new tree keeps only its loading row.
TEST_F(RemoteTreeControllerTest, ARefreshDiscardsTheTreeAndLateResultsChangeNothing)
{
    listTwoLevels();
    tree.expandNode(*tree.nodeForPath("A/sub"));
    tree.expandNode(*tree.nodeForPath("B"));
    tree.refresh();
    EXPECT_EQ(listing.cancels, 2);
    EXPECT_EQ(listing.running, QStringList{""});
    EXPECT_EQ(tree.nodeForPath("A"), nullptr);

    listing.lateResult("A/sub", {fileEntry("late")});
    listing.lateResult("B", {fileEntry("late")});
    EXPECT_EQ(childNames(""), QStringList{"Loading..."});
    EXPECT_EQ(tree.nodeForPath("B/late"), nullptr);

    ASSERT_TRUE(listing.finish("", {folderEntry("A")}));
    EXPECT_EQ(childNames(""), QStringList{"A"});
}

// Checking x makes A mixed; checking all three children makes A checked, and the selection then
// holds A alone, not its children. Unchecking A clears its children as well.
TEST_F(RemoteTreeControllerTest, ChecksFollowDownAndUpAndTheSelectionIsTheTopmostCheckedItems)
{
    listTwoLevels();
    tree.toggleCheckboxStateforNode(*tree.nodeForPath("A/x"));
    EXPECT_EQ(tree.nodeForPath("A")->checkState(), TreeViewNode::Mixed);
    tree.toggleCheckboxStateforNode(*tree.nodeForPath("A/y"));
    tree.toggleCheckboxStateforNode(*tree.nodeForPath("A/sub"));
    EXPECT_EQ(tree.nodeForPath("A")->checkState(), TreeViewNode::Checked) << "all children on";
    EXPECT_EQ(paths(tree.getAllSelectedNode()), QStringList{"A"});

    tree.toggleCheckboxStateforNode(*tree.nodeForPath("A"));
    EXPECT_EQ(tree.nodeForPath("A/x")->checkState(), TreeViewNode::Unchecked);
    EXPECT_TRUE(tree.getAllSelectedNode().empty());

    // Checked, then opened: the new rows start on; under an unchecked folder they start off.
    tree.toggleCheckboxStateforNode(*tree.nodeForPath("A/sub"));
    tree.expandNode(*tree.nodeForPath("A/sub"));
    ASSERT_TRUE(listing.finish("A/sub", {fileEntry("deep")}));
    EXPECT_EQ(tree.nodeForPath("A/sub/deep")->checkState(), TreeViewNode::Checked);
    tree.expandNode(*tree.nodeForPath("B"));
    ASSERT_TRUE(listing.finish("B", {fileEntry("z")}));
    EXPECT_EQ(tree.nodeForPath("B/z")->checkState(), TreeViewNode::Unchecked);

    // A stays mixed because y is off, so the selection is made of its checked children and the
    // checked root file, in tree order.
    tree.toggleCheckboxStateforNode(*tree.nodeForPath("A/x"));
    tree.toggleCheckboxStateforNode(*tree.nodeForPath("c.txt"));
    EXPECT_EQ(paths(tree.getAllSelectedNode()), (QStringList{"A/sub", "A/x", "c.txt"}));
    EXPECT_TRUE(observer.events.contains("states"));
}

// renameNode rewrites descendants' paths by whole components: only the leading "a" changes, the
// inner "a" of "a/x/a/y" stays, and the node objects are kept, as the unchanged pointer shows.
TEST_F(RemoteTreeControllerTest, ARenamedFolderTakesItsNewPathDownToItsDeepestRow)
{
    // a/x/a/y: the inner "a" is a name of its own and stays.
    tree.refresh();
    ASSERT_TRUE(listing.finish("", {folderEntry("a"), folderEntry("ab")}));
    tree.expandNode(*tree.nodeForPath("a"));
    ASSERT_TRUE(listing.finish("a", {folderEntry("x")}));
    tree.expandNode(*tree.nodeForPath("a/x"));
    ASSERT_TRUE(listing.finish("a/x", {folderEntry("a"), fileEntry("f")}));
    tree.expandNode(*tree.nodeForPath("a/x/a"));
    ASSERT_TRUE(listing.finish("a/x/a", {fileEntry("y")}));
    tree.expandNode(*tree.nodeForPath("ab"));  // its listing is still running
    TreeViewNode *deepest = tree.nodeForPath("a/x/a/y");

    tree.renameNode("a", "b");
    EXPECT_EQ(tree.nodeForPath("b/x/a/y"), deepest);
    EXPECT_EQ(deepest->fullPath(), "b/x/a/y");
    EXPECT_EQ(tree.nodeForPath("b")->relativePath(), "b");
    EXPECT_EQ(tree.nodeForPath("b/x/f")->fullPath(), "b/x/f");
    for (const QString gone : {"a", "a/x", "a/x/a", "a/x/a/y", "b/x/b/y"})
        EXPECT_EQ(tree.nodeForPath(gone), nullptr) << gone.toStdString();
    // "ab" starts with the same letter as "a", yet its running listing survives the rename.
    EXPECT_TRUE(tree.isListing(*tree.nodeForPath("ab"))) << "a sibling sharing the first letters is untouched";
    EXPECT_TRUE(observer.events.contains("changed b"));

    // A name taken by a sibling changes nothing.
    tree.renameNode("b", "ab");
    // Renaming to a sibling's name is refused, so "b" is still there.
    EXPECT_NE(tree.nodeForPath("b"), nullptr);
}

// Deleting removes the node with its subtree and reports its row to the observer: "sub" sits at
// row 0 of A because folders sort first.
TEST_F(RemoteTreeControllerTest, ADeletedItemLeavesWithEverythingBelowIt)
{
    listTwoLevels();
    tree.toggleCheckboxStateforNode(*tree.nodeForPath("A/x"));
    tree.deleteNodeFromTreeWithPath("A/sub");
    tree.deleteNodeFromTreeWithPath("A/y");
    EXPECT_EQ(childNames("A"), QStringList{"x"});
    EXPECT_EQ(tree.nodeForPath("A/sub"), nullptr);
    EXPECT_TRUE(observer.events.contains("remove row A 0"));
    // What is left in the folder is all checked: so is the folder.
    EXPECT_EQ(tree.nodeForPath("A")->checkState(), TreeViewNode::Checked);
    // Deleting a folder also takes its descendants out of path lookup.
    tree.deleteNodeFromTreeWithPath("A");
    EXPECT_EQ(childNames(""), (QStringList{"B", "c.txt"}));
    EXPECT_EQ(tree.nodeForPath("A/x"), nullptr);
    tree.deleteNodeFromTreeWithPath("nothing/here");  // changes nothing
    EXPECT_EQ(childNames(""), (QStringList{"B", "c.txt"}));
}

// The index learns of a delete after it: listings meanwhile leave the deleted items out, and
// once a listing starts with the index caught up, the index is the truth again.
TEST_F(RemoteTreeControllerTest, ADeletedItemStaysOutOfListingsUntilTheIndexHasCaughtUp)
{
    // With the index catching up, deletedFromDrive marks paths that later listings leave out at
    // any depth: B vanishes from the root and "A/y" from A. Once the hook reports the index caught
    // up, the next listing keeps everything it receives, so B shows again.
    listTwoLevels();
    indexCatchingUp = true;
    tree.deletedFromDrive("A/y");
    tree.deletedFromDrive("B");
    tree.refresh();
    ASSERT_TRUE(listing.finish("", {folderEntry("A"), folderEntry("B"), fileEntry("c.txt")}));
    EXPECT_EQ(childNames(""), (QStringList{"A", "c.txt"}));
    tree.expandNode(*tree.nodeForPath("A"));
    ASSERT_TRUE(listing.finish("A", {fileEntry("x"), fileEntry("y")}));
    EXPECT_EQ(childNames("A"), QStringList{"x"});

    // Caught up: an item of that path listed now is a new one (backed up again).
    indexCatchingUp = false;
    tree.refresh();
    ASSERT_TRUE(listing.finish("", {folderEntry("A"), folderEntry("B")}));
    EXPECT_EQ(childNames(""), (QStringList{"A", "B"}));
}

}  // namespace
