/*
 * Table tests of the browser's rules without a tree or a host: which menu actions a clicked row
 * enables, how an edited name is checked and how a rename rekeys paths and blocks expansion, how a
 * delete is grouped for the controller and what its report removes, the folder-size messages, and
 * the share request and reply. Each test walks a case table and names the case with SCOPED_TRACE
 * or a streamed key, so a failure says which row broke. Only the folder-size test runs under
 * SandboxFixture.
 */
#include "client/browser/operations/DeleteRules.h"
#include "client/browser/operations/FolderSizeRules.h"
#include "client/browser/operations/RemoteMenuRules.h"
#include "client/browser/operations/RenameRules.h"
#include "client/browser/tree/RemoteTreeRules.h"
#include "common/webservice/WebPageToken.h"
#include "engine/controllers/ControllerTexts.h"
#include "support/SandboxFixture.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using RemoteMenuRules::Action;

TEST(RemoteMenuRulesTest, EntriesAreEnabledForTheClickedRow)
{
    // Context fields in order: a row is clicked, it is a folder, its version text, the ruvo flag,
    // and an operation is busy.
    const auto row = [](bool folder, const QString &version, bool ruvo, bool busy) {
        return RemoteMenuRules::Context{true, folder, version, ruvo, busy};
    };
    // Without a row clicked is false; none and noneBusy differ only in busy.
    const RemoteMenuRules::Context none{false, false, {}, true, false};
    const RemoteMenuRules::Context noneBusy{false, false, {}, true, true};
    const struct
    {
        const char *name;
        RemoteMenuRules::Context context;
        QList<Action> enabled;
    } cases[] = {
        {"folder of a storage account",
         row(true, "", true, false),
         {Action::Refresh, Action::FolderSize, Action::Rename, Action::Delete, Action::Share, Action::SearchInFolder,
          Action::ReIndex}},
        {"file with two versions",
         row(false, "2", true, false),
         {Action::Versions, Action::Rename, Action::Delete, Action::Share, Action::ReIndex}},
        {"file with one version",
         row(false, "1", true, false),
         {Action::Rename, Action::Delete, Action::Share, Action::ReIndex}},
        // Delete and rename as the page's Delete button: for every account; versions only for a storage one.
        {"file of an older account",
         row(false, "3", false, false),
         {Action::Rename, Action::Delete, Action::Share, Action::ReIndex}},
        {"folder while an operation runs",
         row(true, "", false, true),
         {Action::Refresh, Action::FolderSize, Action::Rename, Action::Delete, Action::Share, Action::SearchInFolder}},
        {"no row", none, {Action::Refresh, Action::ReIndex}},
        {"no row while an operation runs", noneBusy, {Action::Refresh}},
    };
    // One fixed order of every action, so enabled comes out in that order and compares with each
    // case's list as written; the tables show Versions needs a version above "1" and ruvo, and
    // busy takes away only ReIndex.
    const QList<Action> all = {Action::Refresh, Action::FolderSize, Action::Versions,       Action::Rename,
                               Action::Delete,  Action::Share,      Action::SearchInFolder, Action::ReIndex};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Action> enabled;
        for (Action action : all)
            if (RemoteMenuRules::isEnabled(action, c.context))
                enabled << action;
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST(RenameRulesTest, EditedNamesAreCheckedBeforeAnythingStarts)
{
    using RenameRules::NameCheck;
    // The current name is "docs"; its siblings hold a different folder and a file.
    const QStringList siblings = {"docs2", "Notes.txt"};
    const struct
    {
        QString name;
        NameCheck check;
        QString message;
    } cases[] = {
        {"", NameCheck::Unchanged, ""},
        {"docs", NameCheck::Unchanged, ""},
        {"papers", NameCheck::Rename, ""},
        {" papers ", NameCheck::Rename, ""},
        {"Docs", NameCheck::Rename, ""},
        {"a/b", NameCheck::Refused, RenameRules::kRefusedNameText},
        {"/", NameCheck::Refused, RenameRules::kRefusedNameText},
        {".", NameCheck::Refused, RenameRules::kRefusedNameText},
        {"..", NameCheck::Refused, RenameRules::kRefusedNameText},
        {QString("a") + QChar(0) + "b", NameCheck::Refused, RenameRules::kRefusedNameText},
        {"docs2", NameCheck::Refused, RenameRules::kTakenNameText.arg("docs2")},
        {"Notes.txt", NameCheck::Refused, RenameRules::kTakenNameText.arg("Notes.txt")},
        {"notes.TXT", NameCheck::Rename, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // checkNewName knows the current name and refusalText does not, so refusalText gives ""
        // for both Unchanged and Rename; " papers ", "Docs" and "notes.TXT" count as renames, the
        // last because a sibling matches only with the same case.
        EXPECT_EQ(RenameRules::checkNewName(c.name, "docs", siblings), c.check);
        EXPECT_EQ(RenameRules::refusalText(c.name, siblings), c.message);
    }
    // Only the last component changes, also directly under the root.
    EXPECT_EQ(RenameRules::renamedPath("/Office/docs", "papers"), "/Office/papers");
    EXPECT_EQ(RenameRules::renamedPath("/docs", "papers"), "/papers");
}

TEST(RenameRulesTest, KeysAreReKeyedByTheirLeadingFolderOnly)
{
    const struct
    {
        QString key, expected;
    } cases[] = {
        {"a", "b"}, {"a/x", "b/x"}, {"a/x/y", "b/x/y"}, {"a/x/a/y", "b/x/a/y"}, {"ab/x", "ab/x"}, {"x/a/y", "x/a/y"},
    };
    // Only a whole leading component "a" is replaced: "ab/x" and "x/a/y" stay, and in "a/x/a/y"
    // the second "a" stays.
    for (const auto &c : cases)
        EXPECT_EQ(RemoteTreeRules::rekeyedPath(c.key, "a", "b"), c.expected) << c.key.toStdString();
}

TEST(RenameRulesTest, OnlyTheRenamedFolderAndWhatIsBelowItStayClosed)
{
    // The set holds a path with a leading slash while the tree paths have none; only Office/docs
    // and what is below it are kept closed, not Office/docs2, Office/doc or another folder ending
    // in Office/docs.
    const QSet<QString> renaming = {"/Office/docs"};
    const struct
    {
        QString path;
        bool mayExpand;
    } cases[] = {
        {"Office/docs", false}, {"Office/docs/sub", false}, {"Office/docs2", true},
        {"Office", true},       {"Office/doc", true},       {"Other/Office/docs", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RenameRules::mayExpand(c.path, renaming), c.mayExpand) << c.path.toStdString();
}

TEST(DeleteRulesTest, TheControllerGetsTheFoldersAndTheFilesGroupedByFolder)
{
    // The folder O/F is sent alone, while files are grouped by parent in order of first appearance
    // with their own order kept, so b.txt precedes a.txt and O/F's files stay listed though O/F is
    // also deleted.
    const DeleteRules::DeleteRun run =
        DeleteRules::runOf({{"O/F/b.txt", false}, {"O/F", true}, {"O/G/x", false}, {"O/F/a.txt", false}});
    EXPECT_EQ(run.folderSet(), QStringList{"O/F"});
    EXPECT_EQ(run.fileSet(),
              (QList<QVariantMap>{{{"O/F", QStringList{"b.txt", "a.txt"}}}, {{"O/G", QStringList{"x"}}}}));
    // The selection keeps all four items as given.
    EXPECT_EQ(run.selection.contents.size(), 4);
}

TEST(DeleteRulesTest, ReportedPathsBecomeTreePathsInsideTheRunOnly)
{
    // A reported path may start with the computer folder or not: "/home/F/a" with "/Office" maps
    // to the tree path "Office/home/F/a".
    const DeleteRules::DeleteRun run = DeleteRules::runOf({{"Office/home/F", true}, {"Office/home/x.txt", false}});
    const struct
    {
        QString reported, computerFolder, treePath;
    } cases[] = {
        {"/Office/home/F/a", "/Office", "Office/home/F/a"},  // as the index names it
        {"/home/F/a", "/Office", "Office/home/F/a"},         // as the engine names it
        {"/home/x.txt", "/Office", "Office/home/x.txt"},
        {"/home/y.txt", "/Office", ""},  // never part of the run
        {"/home/F/a", "", ""},
        {"/Office/home/F2/a", "/Office", ""},
    };
    // An empty string means the path is not part of the run: outside it, with no computer folder,
    // or in F2, which only shares F's prefix.
    for (const auto &c : cases)
        EXPECT_EQ(DeleteRules::treePathOfReported(c.reported, c.computerFolder, run), c.treePath)
            << c.reported.toStdString();
}

TEST(DeleteRulesTest, OnlyWhatWasReportedGoneLeavesTheTreeAndTheIndex)
{
    // The outcome holds tree paths and index paths, the latter with a leading slash and a folder
    // with a trailing one.
    const DeleteRules::DeleteRun run = DeleteRules::runOf({{"O/F", true}, {"O/G/x", false}, {"O/G/y", false}});
    using Outcome = DeleteRules::Outcome;
    const struct
    {
        const char *name;
        QStringList deleted, failed;
        bool runFailed;
        Outcome outcome;
    } cases[] = {
        {"all gone",
         {"O/F/a", "O/F/b", "O/G/x", "O/G/y"},
         {},
         false,
         {{"O/F", "O/G/x", "O/G/y"}, {"/O/F/", "/O/G/x", "/O/G/y"}}},
        {"one file failed", {"O/F/a", "O/F/b", "O/G/x"}, {"O/G/y"}, false, {{"O/F", "O/G/x"}, {"/O/F/", "/O/G/x"}}},
        {"a file in the folder failed",
         {"O/F/a", "O/G/x", "O/G/y"},
         {"O/F/b"},
         false,
         {{"O/F/a", "O/G/x", "O/G/y"}, {"/O/F/a", "/O/G/x", "/O/G/y"}}},
        {"a set failed", {"O/F/a", "O/G/x"}, {}, true, {{"O/F/a", "O/G/x"}, {"/O/F/a", "/O/G/x"}}},
        {"nothing reported, the run failed", {}, {}, true, {}},
        {"a path outside the run", {"O/H/z"}, {}, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder is gone only when every reported file under it is gone and none failed; "a file
        // in the folder failed" keeps O/F and removes only O/F/a, and a failed run with O/F/b
        // unreported also keeps O/F.
        EXPECT_EQ(DeleteRules::outcome(run, c.deleted, c.failed, c.runFailed), c.outcome);
    }
}

class FolderSizeRulesTest : public SandboxFixture
{};

TEST_F(FolderSizeRulesTest, ResultsBecomeTheirMessages)
{
    const struct
    {
        // Sizes and counts arrive as strings; "-2" gives the maintenance alert and "-1" the
        // unavailable text.
        QVariantMap result;
        QString message;
    } cases[] = {
        {{{"fileSize", "1536.0"}, {"FileCount", "3"}}, "Size of folder 'docs'  is 1.5 KB\nContains: 3 files"},
        {{{"fileSize", "0.0"}, {"FileCount", "1234567"}}, "Size of folder 'docs'  is 0 B\nContains: 1,234,567 files"},
        {{{"fileSize", "-2"}, {"FileCount", "0"}}, ControllerTexts::kMaintenanceAlert},
        {{{"fileSize", "-1"}}, FolderSizeRules::kUnavailableText},
        {{{"fileSize", "2"}}, "Size of folder 'docs'  is 2 KB."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FolderSizeRules::message("Office/home/docs", c.result), c.message);
}

TEST(ShareRequestTest, TheBodyNamesEveryItemEscapedAndEndsWithoutASeparator)
{
    const QByteArray body = WebPageToken::shareBody(
        "ann", "p&w d", {{"Office/a b.txt", false}, {"Office/x&y.txt", false}, {"Office/docs", true}});
    // Each path gets a "/" and then is escaped whole, so its own slashes become %2F; files come
    // before folders, and "&" and spaces in the password become %26 and %20.
    EXPECT_EQ(body, "uid=ann&pwd=p%26w%20d&op_type=share&filePaths=/Office%2Fa%20b.txt&filePaths=/"
                    "Office%2Fx%26y.txt&folderPaths=/Office%2Fdocs");
    EXPECT_FALSE(body.endsWith('&'));
}

TEST(ShareRequestTest, OnlyASuccessWithATokenOpensAPageAndTheTokenIsEscaped)
{
    const struct
    {
        QByteArray reply;
        QString token;  // "" opens nothing
    } cases[] = {
        {"SUCCESS:tok\r\n", "tok"}, {"SUCCESS", ""},
        {"SUCCESS:", ""},           {"ERROR:x", ""},
        {"FAILURE:tok", ""},        {"SUCCESS:a&b=c+d#e f\n", "a&b=c+d#e f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // Only "SUCCESS:" with a token that is not empty opens a page; the line ending is dropped
        // and "&", "=", "+", "#" and spaces stay inside the one token item, read back fully
        // decoded.
        const std::optional<QUrl> page = WebPageToken::pageForReply(c.reply);
        ASSERT_EQ(page.has_value(), !c.token.isEmpty());
        if (!page)
            continue;
        EXPECT_EQ(page->path(), "/tarnix/desktop/Auto");
        const QUrlQuery query(*page);
        EXPECT_EQ(query.allQueryItemValues("token", QUrl::FullyDecoded), QStringList{c.token});
        EXPECT_EQ(query.queryItems().size(), 1);
    }
}

}  // namespace
