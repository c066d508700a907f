#include "BrowserFakes.h"

#include "client/browser/operations/RemoteActivityView.h"
#include "client/browser/operations/RemoteOperations.h"
#include "client/browser/operations/RenameRules.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "common/files/TXSupportFileManager.h"
#include "common/login/UserFiles.h"
#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/texts/QLLocalizedString.h"
#include "engine/controllers/RuvoDeleteController.h"
#include "support/EventLoopWait.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"

#include <QDir>

namespace {

class RecordingActivityView : public RemoteActivityView
{
public:
    void setSpinnerRunning(bool running) override { spinning = running; }
    void setOperationName(const QString &text) override { operationName = text; }
    void displayMessage(const QString &text) override { messages << text; }

    bool spinning = false;
    QString operationName;
    QStringList messages;
};

// The destination tree listed with folder Office/docs (and its file a.txt) and file Office/b.txt.
class OperationsGateTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        host.account.setUserName("ann");
        host.account.setRuvoUser(true);
        host.account.setISDefaultKey(true);
        operations.setView(&view);
        tree.refresh();
        ASSERT_TRUE(listing.finish("", {folderEntry("Office")}));
        tree.expandNode(*tree.nodeForPath("Office"));
        ASSERT_TRUE(listing.finish("Office", {folderEntry("docs"), fileEntry("b.txt")}));
        tree.expandNode(*tree.nodeForPath("Office/docs"));
        ASSERT_TRUE(listing.finish("Office/docs", {fileEntry("a.txt")}));
    }

    TreeViewNode *node(const QString &path) { return tree.nodeForPath(path); }

    FakeBrowserHost host;
    ScriptedAlerts alerts;
    ManualFolderListing listing;
    RemoteTreeController tree{listing, {}};
    RecordingWorkspace workspace;
    RecordingActivityView view;
    RemoteOperations operations{host, alerts, tree, workspace, RemoteOperationsServices{}};
};

TEST_F(OperationsGateTest, WhatListsTheIndexRefusesWhileItIsRebuilt)
{
    using RemoteMenuRules::Action;
    host.reIndexing = true;
    QStringList versions;
    QObject::connect(&operations, &RemoteOperations::versionHistoryRequested,
                     [&versions](const QString &path) { versions << path; });
    const struct
    {
        const char *name;
        std::function<void()> act;
    } gated[] = {
        {"refresh", [&] { operations.refresh(); }},
        {"refresh of a folder", [&] { operations.trigger(Action::Refresh, node("Office/docs")); }},
        {"versions", [&] { operations.trigger(Action::Versions, node("Office/b.txt")); }},
        {"search in a folder", [&] { operations.trigger(Action::SearchInFolder, node("Office/docs")); }},
    };
    for (const auto &c : gated) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        c.act();
        EXPECT_EQ(alerts.texts(), QStringList{IndexGate::kRebuildingText});
    }
    EXPECT_TRUE(listing.running.isEmpty());
    EXPECT_TRUE(host.searches.isEmpty());
    EXPECT_TRUE(versions.isEmpty());

    // The share link does not touch the index: a private-key account hears its own refusal.
    host.account.setISDefaultKey(false);
    alerts.shown.clear();
    operations.trigger(Action::Share, node("Office/b.txt"));
    EXPECT_EQ(alerts.texts(), QStringList{ShareOperation::kPrivateKeyText});
    // Re-index is not offered while one runs.
    EXPECT_FALSE(operations.isEnabled(Action::ReIndex, nullptr));
}

// Every operation on stored items asks the index gate where it acts, after its question or its
// typed name: while a writer of the index has rows waiting (or rebuilds it), a folder's size and
// every delete and rename are held with the gate's words, and nothing starts.
TEST_F(OperationsGateTest, OperationsOnStoredItemsAreHeldWhereTheyActWhileAWriterHasRowsWaiting)
{
    using RemoteMenuRules::Action;
    const struct
    {
        const char *name;
        bool *writer;
        QString text;
    } writers[] = {
        {"a rebuild", &host.reIndexing, IndexGate::kRebuildingText},
        {"a scheduled backup", &host.scheduledBackup, IndexGate::kScheduledBackupText},
        {"a Backup Now of the account", &host.backupNow, IndexGate::kBackupNowText},
        {"rows waiting for the index", &host.indexCatchingUp, IndexGate::kCatchingUpText},
    };
    const struct
    {
        const char *name;
        std::function<void()> act;
        QStringList askedFirst;
    } held[] = {
        {"folder size", [&] { operations.trigger(Action::FolderSize, node("Office/docs")); }, {}},
        {"delete of a file",
         [&] {
             alerts.answers = {1};
             operations.trigger(Action::Delete, node("Office/b.txt"));
         },
         {DeleteOperation::kQuestionText}},
        {"delete of a folder",
         [&] {
             alerts.answers = {1};
             operations.trigger(Action::Delete, node("Office/docs"));
         },
         {DeleteOperation::kQuestionText}},
        {"rename of a file",
         [&] {
             EXPECT_TRUE(operations.trigger(Action::Rename, node("Office/b.txt")));
             EXPECT_FALSE(operations.rename().renameItem(*node("Office/b.txt"), "c.txt"));
         },
         {}},
        {"rename of a folder",
         [&] { EXPECT_FALSE(operations.rename().renameItem(*node("Office/docs"), "docs3")); },
         {}},
    };
    for (const auto &writer : writers) {
        *writer.writer = true;
        for (const auto &operation : held) {
            SCOPED_TRACE(std::string(operation.name) + " during " + writer.name);
            alerts.shown.clear();
            operation.act();
            EXPECT_EQ(alerts.texts(), operation.askedFirst + QStringList{QLLocalizedString(writer.text)});
            EXPECT_FALSE(view.spinning);
            EXPECT_FALSE(operations.folderSize().isRunning());
            EXPECT_FALSE(operations.deletion().isRunning());
            EXPECT_FALSE(host.deletes.isRunning());
            EXPECT_FALSE(operations.rename().isRunning());
            EXPECT_EQ(node("Office/b.txt")->relativePath(), "b.txt");
        }
        *writer.writer = false;
    }
}

// A delete or a rename takes the marker that keeps the account's scheduled jobs from starting
// before it asks the gate. While the daemon claims a job, or another window a Backup Now, the change
// is held with the words of the backup the status names, or as a backup starting while none is named
// yet; a marker that cannot be taken holds it with the reason. Nothing starts either way.
TEST_F(OperationsGateTest, ChangesAreHeldWhileABackupIsClaimedOrTheirMarkerCannotBeTaken)
{
    using RemoteMenuRules::Action;
    const QString marker = UserFiles::path("StoredItemsChangeLockPath", host.indexAccount()) + ".lock";
    const auto claiming = [&] { return StoredItemsChangeLock::forJobStart(host.indexAccount()).lock; };
    const struct
    {
        const char *name;
        std::function<std::optional<SidecarLock>()> hold;
        bool *named;  // the writer the status names while the marker is held
        QString text;
    } markers[] = {
        {"a claim not yet named", claiming, nullptr, QLLocalizedString(PageHost::kBackupStartingText)},
        {"a job being claimed", claiming, &host.scheduledBackup, QLLocalizedString(IndexGate::kScheduledBackupText)},
        {"another window's Backup Now being claimed", claiming, &host.backupNow,
         QLLocalizedString(IndexGate::kBackupNowText)},
        {"a marker that cannot be taken",
         [&] {
             QFile::remove(marker);
             EXPECT_TRUE(QDir().mkpath(marker));  // a folder where the lock file belongs
             return std::optional<SidecarLock>();
         },
         nullptr, QLLocalizedString(PageHost::kChangeUntriedText).arg(marker + ": Is a directory")},
    };
    const struct
    {
        const char *name;
        std::function<void()> act;
        QStringList askedFirst;
    } changes[] = {
        {"delete of a file",
         [&] {
             alerts.answers = {1};
             operations.trigger(Action::Delete, node("Office/b.txt"));
         },
         {DeleteOperation::kQuestionText}},
        {"delete of a folder",
         [&] {
             alerts.answers = {1};
             operations.trigger(Action::Delete, node("Office/docs"));
         },
         {DeleteOperation::kQuestionText}},
        {"rename of a file", [&] { EXPECT_FALSE(operations.rename().renameItem(*node("Office/b.txt"), "c.txt")); }, {}},
        {"rename of a folder",
         [&] { EXPECT_FALSE(operations.rename().renameItem(*node("Office/docs"), "docs3")); },
         {}},
    };
    for (const auto &state : markers) {
        std::optional<SidecarLock> held = state.hold();
        if (state.named)
            *state.named = true;
        for (const auto &change : changes) {
            SCOPED_TRACE(std::string(change.name) + " during " + state.name);
            alerts.shown.clear();
            change.act();
            EXPECT_EQ(alerts.texts(), change.askedFirst + QStringList{state.text});
            EXPECT_FALSE(view.spinning);
            EXPECT_FALSE(operations.deletion().isRunning());
            EXPECT_FALSE(host.deletes.isRunning());
            EXPECT_FALSE(operations.rename().isRunning());
            EXPECT_EQ(node("Office/b.txt")->relativePath(), "b.txt");
        }
        if (state.named)
            *state.named = false;
    }
}

// A change reads the computer folder once, where it passes the gate, and acts in that folder: a
// file cut after that read does not send a delete or a rename to this computer's own folder.
TEST_F(OperationsGateTest, AChangeActsInTheComputerFolderItsGateReadThoughTheFileIsCutAfterwards)
{
    using RemoteMenuRules::Action;
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    files.setTarnixUserName("ann");
    bool changed = false;
    files.setDestinationDrive(host.volumeName, &changed);
    const QString dataRoot = volumes() + "/Drive/TarnixVidezud/ann";
    writeText(dataRoot + "/Office/b.txt", "b");
    QDir().mkpath(files.pathForApplicationFile(ApplicationFile::LDBFolder));  // as the first backup left it

    host.cutAfterRead = true;
    EXPECT_TRUE(operations.rename().renameItem(*node("Office/b.txt"), "c.txt"));
    EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(dataRoot + "/Office/c.txt")) << view.messages.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataRoot + "/Office/b.txt"));
    ASSERT_TRUE(waitUntil([&] { return !operations.rename().isRunning(); }, 20000));

    host.computerFolderCut = false;
    alerts.answers = {1};
    operations.trigger(Action::Delete, node("Office/c.txt"));
    EXPECT_EQ(alerts.texts(), QStringList{DeleteOperation::kQuestionText});
    ASSERT_TRUE(operations.deletion().isRunning());
    EXPECT_EQ(host.deletes.computerFolder(), "/Office");
    host.deletes.cancelDelete();
    ASSERT_TRUE(waitUntil([&] { return !operations.deletion().isRunning(); }, 20000));
}

TEST_F(OperationsGateTest, WithoutAnIndexRebuildTheHandOversAndChecksGoAhead)
{
    using RemoteMenuRules::Action;
    QStringList versions;
    QObject::connect(&operations, &RemoteOperations::versionHistoryRequested,
                     [&versions](const QString &path) { versions << path; });
    operations.trigger(Action::SearchInFolder, node("Office/docs"));
    EXPECT_EQ(host.searches, QStringList{"Office/docs"});
    operations.trigger(Action::Versions, node("Office/b.txt"));
    EXPECT_EQ(versions, QStringList{"Office/b.txt"});
    operations.trigger(Action::Refresh, nullptr);
    EXPECT_EQ(listing.running, QStringList{""});

    // Nothing checked: the delete says so and asks nothing; the share says so too.
    listing.finish("", {folderEntry("Office")});
    view.messages.clear();
    operations.deletion().deleteFileFromServer();
    EXPECT_EQ(view.messages, QStringList{DeleteOperation::kNothingCheckedText});
    EXPECT_TRUE(alerts.shown.isEmpty());
    operations.share().shareFile();
    EXPECT_EQ(alerts.texts(), QStringList{ShareOperation::kNothingToShareText});
    EXPECT_TRUE(workspace.openedAddresses.isEmpty());

    // "No" to the question starts no delete.
    alerts.shown.clear();
    alerts.answers = {0};
    operations.trigger(Action::Delete, node("Office"));
    EXPECT_EQ(alerts.texts(), QStringList{DeleteOperation::kQuestionText});
    EXPECT_FALSE(operations.deletion().isRunning());
    EXPECT_FALSE(host.deletes.isRunning());
}

TEST_F(OperationsGateTest, ARefusedNameIsExplainedAndTheUnchangedOneStartsNothing)
{
    EXPECT_FALSE(operations.rename().renameItem(*node("Office/b.txt"), "b.txt"));
    EXPECT_FALSE(operations.rename().renameItem(*node("Office/b.txt"), ""));
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_FALSE(operations.rename().renameItem(*node("Office/b.txt"), "../b.txt"));
    EXPECT_FALSE(operations.rename().renameItem(*node("Office/b.txt"), "docs"));
    EXPECT_EQ(alerts.texts(), (QStringList{RenameRules::kRefusedNameText, RenameRules::kTakenNameText.arg("docs")}));
    EXPECT_FALSE(operations.rename().isRunning());
    EXPECT_EQ(node("Office/b.txt")->relativePath(), "b.txt");
}

}  // namespace
