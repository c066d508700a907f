/*
 * Tests the restore side of the browser: RestoreRules' path and grouping functions, the text
 * RestoreSessionLog writes, RestoreController run against fakes, and the walk in RestoredXattrs.
 * RestoreControllerTest wires a RemoteTreeController on ManualFolderListing into a
 * RestoreController whose makeDriver service returns a FakeRestoreDriver and keeps its address in
 * driver. Scripted alerts and the folder chooser answer from queues, so each question the
 * controller asks uses up the next answer. The engine's side of a session is played by the test
 * calling operationDidStart, operationDidReceiveData and the end callbacks with that driver.
 */
#include "BrowserFakes.h"
#include "VersionFakes.h"

#include "client/browser/restore/RestoreController.h"
#include "client/browser/restore/RestoreDestinationStore.h"
#include "client/browser/restore/RestoreRules.h"
#include "client/browser/restore/RestoreSessionLog.h"
#include "client/browser/restore/RestoreView.h"
#include "client/browser/restore/RestoredXattrs.h"
#include "client/browser/search/SearchRestore.h"
#include "client/browser/search/SearchResults.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "client/browser/versions/VersionBrowser.h"
#include "client/common/progress/ProgressView.h"
#include "common/files/TXSupportFileManager.h"
#include "common/texts/QLLocalizedString.h"
#include "common/transfer/ProgressReport.h"
#include "common/utility/QLUtility.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using RestoreRules::CheckedItem;

// Each item pairs a path with whether it is a folder. Files are grouped under their parent folder
// in first-seen order, a top-level file under the empty key; contents lists folders first, then
// files group by group, so input A/x, B/z, C, A/y gives C, A/x, A/y, B/z. indexPathsOfFiles puts a
// slash before each file path.
TEST(RestoreRulesTest, TheGroupingWalk)
{
    const struct
    {
        QList<CheckedItem> items;
        QList<QPair<QString, QStringList>> fileSets;
        QStringList folders;
        QStringList contents;
        QStringList indexPaths;
    } cases[] = {
        {{{"A/x", false}, {"B/z", false}, {"C", true}, {"A/y", false}},
         {{"A", {"x", "y"}}, {"B", {"z"}}},
         {"C"},
         {"C", "A/x", "A/y", "B/z"},
         {"/A/x", "/A/y", "/B/z"}},
        {{{"C", true}, {"D/E", true}}, {}, {"C", "D/E"}, {"C", "D/E"}, {}},
        {{{"top.txt", false}, {"A/x", false}},
         {{"", {"top.txt"}}, {"A", {"x"}}},
         {},
         {"top.txt", "A/x"},
         {"/top.txt", "/A/x"}},
    };
    for (const auto &c : cases) {
        const RestoreRules::Selection selection = RestoreRules::groupSelection(c.items);
        EXPECT_EQ(selection.fileSets, c.fileSets);
        EXPECT_EQ(selection.folders, c.folders);
        EXPECT_EQ(selection.contents, c.contents);
        EXPECT_EQ(selection.indexPathsOfFiles(), c.indexPaths);
    }
}

// The computer folder is dropped only when it is the whole first component: "Officer/ann" keeps
// its prefix, an empty computer folder drops nothing, and a destination of "/" is joined without a
// doubled slash.
TEST(RestoreRulesTest, RestoredLocationDropsTheComputerFolderTheIndexNames)
{
    EXPECT_EQ(RestoreRules::restoredLocation("/dest", "Office/Users/ann/TM", "/Office"), "/dest/Users/ann/TM");
    EXPECT_EQ(RestoreRules::restoredLocation("/dest", "Office", "/Office"), "/dest");
    EXPECT_EQ(RestoreRules::restoredLocation("/dest", "Officer/ann", "/Office"), "/dest/Officer/ann");
    EXPECT_EQ(RestoreRules::restoredLocation("/dest", "Users/ann", ""), "/dest/Users/ann");
    EXPECT_EQ(RestoreRules::restoredLocation("/", "Office/home/ann/x", "/Office"), "/home/ann/x");
}

// View shows where the items landed: into "/" they went back to their own folders.
TEST(RestoreRulesTest, TheLandingFolderIsTheDestinationOrTheFolderHoldingEveryItemPutBack)
{
    // A destination other than "/" is the answer as it stands. Into "/", the answer is the deepest
    // folder holding every item's parent once the computer folder is dropped: "Users/ann/docs/x"
    // and "Users/bob/y" give "/Users", and "Users" with "Media/m" share only "/".
    const struct
    {
        QString destination;
        QStringList items;
        QString computerFolder;
        QString landed;
    } cases[] = {
        {"/dest", {"Users/ann/a.txt"}, "", "/dest"},
        {"/", {"Users/ann/a.txt"}, "", "/Users/ann"},
        {"/", {"Users/ann/a.txt", "Users/ann/docs"}, "", "/Users/ann"},
        {"/", {"Users/ann/docs/x", "Users/bob/y"}, "", "/Users"},
        {"/", {"Office/home/ann/x", "Office/home/ann/sub/y"}, "/Office", "/home/ann"},
        {"/", {"Users", "Media/m"}, "", "/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RestoreRules::landingFolder(c.destination, c.items, c.computerFolder), c.landed)
            << c.items.join(", ").toStdString();
}

// The log's lines without their dates.
QStringList linesOf(const QString &path)
{
    // A file that cannot be opened yields the single line "(missing)".
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"(missing)"};
    QString text = QString::fromUtf8(file.readAll());
    // Every "[...] " span is removed, not only a leading one; splitting after the final newline
    // leaves a last empty string, which is why each expected list ends with "".
    text.replace(QRegularExpression(R"(\[[^\]]*\] )"), "");
    return text.split('\n');
}

class RestoreSessionLogTest : public SandboxFixture
{
protected:
    // The log sits under the sandbox root; its summary is the same path with ".summary" added.
    QString path() const { return root() + "/Restore/12-01-2026-10-00-00"; }
    // The tests flush restoreLogger before reading the file, so the lines it holds are written out
    // first.
    QLBackupProgressLogger restoreLogger;
    QLBackupProgressLogger interactiveLogger;
};

TEST_F(RestoreSessionLogTest, TheFourEndsWriteTheirLinesInOrder)
{
    // Counts are files considered, files already present and files restored, as the summary lines
    // read back: {5, 2, 3} gives 5, 2 and 3.
    const RestoreSessionLog::Counts counts{5, 2, 3};
    const RestoreSessionLog::Counts partial{5, 2, 1};
    using Page = RestoreSessionLog::Page;
    const QString notice =
        "Some of the files are not transferred. For details check the 'Error:' in the log messages. ";
    // Each case names the page, the end written, the expected log and summary lines, and the sync
    // count the report must carry.
    const struct
    {
        Page page;
        const char *end;
        std::function<void(RestoreSessionLog &)> write;
        QStringList log;
        QStringList summary;
        int recordedSync;
    } cases[] = {
        {Page::Restore,
         "success",
         [&](RestoreSessionLog &log) { log.succeeded("END", counts); },
         {"End Time: END", " ", "Restored successfully ", QString(50, '-'), " ", ""},
         {"Files considered for restore: 5 ", "Files already present in the restore location: 2 ",
          "Files restored  now: 3 ", ""},
         2},
        {Page::Restore,
         "failure",
         [&](RestoreSessionLog &log) { log.failed("txruvo error: gone", "END", partial); },
         {"txruvo error: gone ",
          "Some of the files are not transferred. For details check the 'Error:' in the log messages. ",
          "End Time: END", " ", ""},
         {"Files considered for restore: 5 ", "Files already present in the restore location: 2 ",
          "Files restored  now: 1 ",
          "Some of the files are not transferred. For details check the 'Error:' in the log messages. ",
          "txruvo error: gone ", ""},
         2},
        // Refused before any file was listed: no file's 'Error:' to point at.
        {Page::Restore,
         "failure before any file",
         [&](RestoreSessionLog &log) { log.failed("The folder cannot be written", "END", {}); },
         {"The folder cannot be written ", "End Time: END", " ", ""},
         {"Files considered for restore: 0 ", "Files already present in the restore location: 0 ",
          "Files restored  now: 0 ", "The folder cannot be written ", ""},
         2},
        {Page::Restore,
         "cancel",
         [&](RestoreSessionLog &log) { log.cancelled("END", counts); },
         {"Restore operation cancelled ", "End time: END ", ""},
         {"Files considered for restore: 5 ", "Files already present in the restore location: 2 ",
          "Files restored  now: 3 ", ""},
         2},
        {Page::Restore,
         "over quota",
         [&](RestoreSessionLog &log) { log.overQuota("Quota exceeded", "END", 5); },
         {"End time: END ", ""},
         {"Quota exceeded ", "Files considered for restore: 5 ", ""},
         0},
        // A restore of search results words its ends its own way: one blank in "restored now" after a failure.
        {Page::Search,
         "search success",
         [&](RestoreSessionLog &log) { log.succeeded("END", counts); },
         {"End time: END", " ", "Restored successfully,", QString(50, '-'), " ", ""},
         {"Files considered for restore: 5 ", "Files already present in the restore location: 2 ",
          "Files restored  now: 3 ", ""},
         2},
        {Page::Search,
         "search failure",
         [&](RestoreSessionLog &log) { log.failed("txruvo error: gone", "END", partial); },
         {"txruvo error: gone ", notice, "End Time: END ", ""},
         {"txruvo error: gone ", notice, "Files considered for restore: 5 ",
          "Files already present in the restore location: 2 ", "Files restored now: 1 ", ""},
         2},
        {Page::Search,
         "search cancel",
         [&](RestoreSessionLog &log) { log.cancelled("END", counts); },
         {"End Time: END ", ""},
         {"(missing)"},
         2},
        {Page::Search,
         "search over quota",
         [&](RestoreSessionLog &log) { log.overQuota("Quota exceeded", "END", 5); },
         {"End Time: END ", ""},
         {"Quota exceeded ", ""},
         0},
    };
    // Both files are removed first so each case reads only what its own end wrote.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end);
        QFile::remove(path());
        QFile::remove(path() + ".summary");
        RestoreSessionLog log(path(), restoreLogger, c.page, interactiveLogger);
        c.write(log);
        restoreLogger.flushAll();
        EXPECT_EQ(linesOf(path()), c.log);
        EXPECT_EQ(linesOf(path() + ".summary"), c.summary);
        // The report is built from {5, 2, 3} every time: its total is always 5, and its sync count
        // matches the already-present 2 except after an over-quota end, where it is 0.
        const SessionLogReport report = log.report("12/01/2026 10:00:05 AM", counts);
        EXPECT_EQ(report.operation, "Restore");
        EXPECT_EQ(report.totalFileCount, 5);
        EXPECT_EQ(report.syncFileCount, c.recordedSync);
    }
}

// The two pages word the header apart: the Restore page quotes the location and writes "Restore
// Content:" with no trailing space, the search page leaves the location bare and adds one.
// Contents are one quoted path per line inside parentheses, with a comma after all but the last.
TEST_F(RestoreSessionLogTest, TheHeaderListsTheContents)
{
    RestoreSessionLog log(path(), restoreLogger, RestoreSessionLog::Page::Restore, interactiveLogger);
    log.started("ann", "START", "/home/ann/Restored", {"C", "A/x"});
    restoreLogger.flushAll();
    EXPECT_EQ(linesOf(path()), (QStringList{"Restore Operation ", "Username: ann ", "Start Time: START ",
                                            "Restore location: '/home/ann/Restored'", " ", "Restore Content:", "(",
                                            "    \"C\",", "    \"A/x\"", ")", " ", ""}));
    // The file is removed so the second header is read on its own.
    QFile::remove(path());
    RestoreSessionLog fromSearch(path(), restoreLogger, RestoreSessionLog::Page::Search, interactiveLogger);
    fromSearch.started("ann", "START", "/home/ann/Restored", {"A/x"});
    restoreLogger.flushAll();
    EXPECT_EQ(linesOf(path()), (QStringList{"Restore Operation ", "Username: ann ", "Start Time: START ",
                                            "Restore location: /home/ann/Restored", " ", "Restore Content: ", "(",
                                            "    \"A/x\"", ")", " ", ""}));
}

// Keeps the last request's target folder, folders and files, counts starts and cancels, and
// reports fixed file counts apart from considered, which a test sets to act out the session's
// listing.
class FakeRestoreDriver : public SessionDriver
{
public:
    void setuserInfo(const User &) override {}
    QString DestinationPath() const override { return destination; }
    void setExecutorPath(const QString &) override {}
    void startBackup(const BackupRequest &) override {}
    // A start marks the driver running, which the controller can see through isRunning.
    void startRestore(const RestoreRequest &request) override
    {
        source = request.localTarget;
        folders = request.folders;
        files = request.files;
        ++starts;
        running = true;
    }
    bool isRunning() const override { return running; }
    void setRunningState(bool state) override { running = state; }
    void pause(bool) override {}
    void CancelBackupProcess() override { ++cancels; }
    void removeTempFilePaths() override {}
    quint64 filesConsideredforOp() const override { return considered; }
    long succesFileCount() const override { return 3; }
    long incSuccessFileCount() const override { return 1; }
    long failureFileCount() const override { return 0; }
    bool isKeyRefused() const override { return false; }
    bool isExcludedFromBackupSet() const override { return false; }
    unsigned excludedFilesCount() const override { return 0; }
    QStringList notices() const override { return {}; }

    QString source;
    QString destination;
    QStringList folders;
    QStringList files;
    quint64 considered = 0;
    int starts = 0;
    bool running = false;
    int cancels = 0;
};

class FakeRestoreView : public RestoreView
{
public:
    void setRestoreButtonEnabled(bool enabled) override { restoreEnabled = enabled; }
    void setDestinationButtonEnabled(bool) override {}
    void setDestinationControlsHidden(bool hidden) override { controlsHidden = hidden; }
    void showRestoreDestination(const QString &path) override { shownDestination = path; }
    void setProgressPaneShown(bool shown) override { paneShown = shown; }

    // Starts true so that a disable by the controller shows.
    bool restoreEnabled = true;
    bool controlsHidden = false;
    QString shownDestination;
    bool paneShown = false;
};

// A pane that keeps what it was last told to show.
class ShownPane : public ProgressView
{
public:
    void showProgressState(const ProgressPaneState &state) override { shown = state; }
    ProgressPaneState shown;
};

class RestoreControllerTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        TXSupportFileManager::txFileManager().setTarnixUserName("ann");
        host.account.setUserName("ann");
        // The Drive volume is made before restoreInitialise so that the data root's drive is
        // attached when the controller builds its driver.
        QDir().mkpath(volumes() + "/Drive");
        tree = std::make_unique<RemoteTreeController>(listing, RemoteTreeController::Hooks{});
        RestoreController::Services services;
        services.makeDriver = [this](const SessionDriver::Setup &setup,
                                     RuvoBackupRestoreHandlerProtocol &) -> std::unique_ptr<SessionDriver> {
            auto made = std::make_unique<FakeRestoreDriver>();
            // The destination comes from setup.destinationPath, which the first controller test
            // expects to be the data root on the Drive volume.
            made->destination = setup.destinationPath;
            // Ownership passes to the controller through the returned unique_ptr; driver keeps
            // only the address for the tests.
            driver = made.get();
            return made;
        };
        // controller is declared after every member it is given, so they are built before it and
        // destroyed after it.
        controller = std::make_unique<RestoreController>(host, alerts, chooser, workspace, *tree, services);
        controller->setView(&view);
        controller->destination().setRestoreDestinationUI();
        controller->restoreInitialise();
    }

    // The root's computer folder listed; one of its files and its folder checked.
    void checkAFile()
    {
        // a.txt and docs end up checked while b.txt does not, leaving Office mixed, so the
        // selection is the file and the folder, not Office.
        tree->refresh();
        ASSERT_TRUE(listing.finish("", {folderEntry("Office")}));
        tree->expandNode(*tree->nodeForPath("Office"));
        ASSERT_TRUE(listing.finish("Office", {fileEntry("a.txt"), fileEntry("b.txt"), folderEntry("docs")}));
        tree->toggleCheckboxStateforNode(*tree->nodeForPath("Office/a.txt"));
        tree->toggleCheckboxStateforNode(*tree->nodeForPath("Office/docs"));
    }

    // A restore of the checked items into the default folder, started, its session listing the given
    // number of files so far; the end's alert is answered with its first button.
    void startRestoreListing(quint64 considered)
    {
        checkAFile();
        // The first answer confirms the restore and the second is kept for the alert at the end;
        // operationDidStart is called by hand because the fake driver makes no callbacks.
        alerts.answers = {1, 1};  // proceed; the end's first button
        controller->RstoreFileFromServer();
        controller->operationDidStart(driver);
        driver->considered = considered;
    }

    QString preferenceFile() const { return QLLocalizedString("MonitorPreferencePath"); }
    QString writable(const QString &name) const
    {
        // Makes the folder under the sandbox root before returning its path, so the chooser offers
        // an existing folder.
        QDir().mkpath(root() + "/" + name);
        return root() + "/" + name;
    }

    ManualFolderListing listing;
    FakeBrowserHost host;
    ScriptedAlerts alerts;
    ScriptedFolderChooser chooser;
    RecordingWorkspace workspace;
    FakeRestoreView view;
    std::unique_ptr<RemoteTreeController> tree;
    std::unique_ptr<RestoreController> controller;
    // Null until makeDriver runs.
    FakeRestoreDriver *driver = nullptr;
};

TEST_F(RestoreControllerTest, RestoresTheCheckedItemsIntoTheDefaultFolderAfterOneQuestion)
{
    // Traced: with nothing checked the controller only asks for a selection; answer 0 declines and
    // nothing starts; answer 1 starts one session. The question names where "Office/docs" lands,
    // with the computer folder dropped. Folders reach the driver as tree paths, files as index
    // paths with a leading slash, and the local target is the destination.
    EXPECT_EQ(view.shownDestination, home() + "/Tarnix Rizered Downloads");
    EXPECT_TRUE(QFileInfo(home() + "/Tarnix Rizered Downloads").isDir());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->destination, volumes() + "/Drive/TarnixVidezud/ann");

    controller->RstoreFileFromServer();
    EXPECT_EQ(alerts.texts(), QStringList{"Please select a file/folder that you wish to restore."});

    checkAFile();
    alerts.answers = {0};  // No
    controller->RstoreFileFromServer();
    EXPECT_EQ(driver->starts, 0);
    alerts.answers = {1};
    controller->RstoreFileFromServer();
    ASSERT_EQ(driver->starts, 1);
    EXPECT_TRUE(alerts.texts().last().startsWith("Selected files/ folders will be restored to '" + home()));
    // It says where they land: under their original paths, here without the computer folder.
    EXPECT_TRUE(alerts.texts().last().contains("'" + home() + "/Tarnix Rizered Downloads/docs'"))
        << alerts.texts().last().toStdString();
    EXPECT_EQ(driver->folders, QStringList{"Office/docs"});
    EXPECT_EQ(driver->files, QStringList{"/Office/a.txt"});
    EXPECT_EQ(driver->source, home() + "/Tarnix Rizered Downloads");
    EXPECT_TRUE(view.paneShown);

    // One restore at a time.
    controller->RstoreFileFromServer();
    EXPECT_EQ(driver->starts, 1);

    // Any other destination starts at once.
    controller->operationDidCancel(driver);
    EXPECT_FALSE(view.paneShown);
    // The cancel hides the pane and records one session report.
    ASSERT_EQ(host.reports.size(), 1);
    chooser.answers = {{writable("elsewhere"), {}}};
    controller->destination().openPanel();
    // The alert count is kept so the next step can show that no question was asked.
    const qsizetype asked = alerts.shown.size();
    controller->RstoreFileFromServer();
    EXPECT_EQ(driver->starts, 2);
    EXPECT_EQ(alerts.shown.size(), asked);
}

TEST_F(RestoreControllerTest, WithTheVersionPaneOpenRestoreTakesTheSelectedVersionElseTheCheckedItems)
{
    // A version is restored through the runner, not the session driver, so driver->starts stays at
    // 1 in the last step; the version request carries the version page's destination rather than
    // the controller's, while the driver keeps the folder of the earlier restore.
    RecordingVersionPage page;
    ManualVersionSource source;
    RecordingVersionRunner runner;
    VersionBrowser versions({host, page, alerts, workspace, source, runner});
    controller->setVersionBrowser(&versions);
    versions.showVersionHistory(StoredFileIdentity{"/Office/a.txt", "f1", "61", "/Office"});
    // Answers the version listing the browser started with two rows; setSelectedRows({1}) later
    // picks the second, version "2".
    source.listAnswers.last()({true, {versionRow("1", 13, "d1"), versionRow("2", 23, "d2")}, {}});
    const QString elsewhere = writable("elsewhere");
    controller->destination().setRestoreDestination(elsewhere);

    // Nothing checked and no version selected: no empty restore.
    controller->RstoreFileFromServer();
    EXPECT_EQ(alerts.texts(), QStringList{"Please select a file/folder that you wish to restore."});
    EXPECT_TRUE(runner.requests.isEmpty());
    EXPECT_EQ(driver->starts, 0);

    // No version selected: the checked items, and the pane goes.
    checkAFile();
    controller->RstoreFileFromServer();
    EXPECT_EQ(driver->starts, 1);
    EXPECT_EQ(driver->files, QStringList{"/Office/a.txt"});
    EXPECT_TRUE(runner.requests.isEmpty());
    // Restoring checked items closes the version page.
    EXPECT_FALSE(page.shown);
    controller->operationDidCancel(driver);

    // A version selected in the open pane: that version, into the destination, and no session.
    page.shown = true;
    versions.versionViewController().setSelectedRows({1});
    controller->RstoreFileFromServer();
    EXPECT_EQ(driver->starts, 1);
    ASSERT_EQ(runner.requests.size(), 1);
    EXPECT_EQ(runner.requests.first().version.version(), "2");
    EXPECT_EQ(runner.requests.first().restoreDestination, "/restore/here");
    EXPECT_EQ(driver->source, elsewhere);
}

// A restore reads the computer folder once, at its entry: with the file cut after that read, its
// question, its items and a version's place still follow the folder it read, never another.
TEST_F(RestoreControllerTest, ARestoreActsInTheComputerFolderItReadAtItsEntryThoughTheFileIsCutAfterwards)
{
    RecordingVersionPage page;
    ManualVersionSource source;
    RecordingVersionRunner runner;
    VersionBrowser versions({host, page, alerts, workspace, source, runner});
    controller->setVersionBrowser(&versions);

    // With host.cutAfterRead set, the question still names "docs" under the destination and the
    // index path stays "/Office/a.txt". In the second part, a version of "/Office/Users/ann/a.txt"
    // put back into "/" goes to "/Users/ann": "/Office" is dropped along with the file name.
    checkAFile();
    host.cutAfterRead = true;
    alerts.answers = {1};
    controller->RstoreFileFromServer();
    ASSERT_EQ(driver->starts, 1) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(alerts.texts().last().contains("'" + home() + "/Tarnix Rizered Downloads/docs'"))
        << alerts.texts().last().toStdString();
    EXPECT_EQ(driver->files, QStringList{"/Office/a.txt"});
    controller->operationDidCancel(driver);

    // A version put back where the file was: into its folder below the computer folder.
    versions.showVersionHistory(StoredFileIdentity{"/Office/Users/ann/a.txt", "f1", "61", "/Office"});
    source.listAnswers.last()({true, {versionRow("1", 13, "d1")}, {}});
    page.destination = "/";
    versions.versionViewController().setSelectedRows({0});
    host.computerFolderCut = false;
    alerts.answers = {1};
    controller->RstoreFileFromServer();
    ASSERT_EQ(runner.requests.size(), 1) << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(runner.requests.first().restoreDestination, "/Users/ann");
}

TEST_F(RestoreControllerTest, TheChooserKeepsTheDestinationOnCancelAndAsksAgainForAnUnwritableFolder)
{
    // A cancelled chooser keeps the destination and writes no saved-path file. An unwritable
    // folder brings one "Permission denied!" alert and the chooser opens again, three openings in
    // all; the folder accepted then is kept and saved.
    const QString before = controller->restoreDestination();
    chooser.answers = {{std::nullopt, {}}};
    controller->destination().openPanel();
    EXPECT_EQ(controller->restoreDestination(), before);
    EXPECT_FALSE(QFileInfo::exists(RestoreDestinationStore::restorePathFile()));

    const QString locked = writable("locked");
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QLUtility::isWritableFileAtPath(locked))
        chooser.answers = {{locked, {}}, {writable("open"), {}}};
    else  // as root every folder is writable: a missing one stands in
        chooser.answers = {{root() + "/missing", {}}, {writable("open"), {}}};
    controller->destination().openPanel();
    EXPECT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].title, "Permission denied!");
    EXPECT_EQ(chooser.starts.size(), 3);
    EXPECT_EQ(controller->restoreDestination(), root() + "/open");
    EXPECT_EQ(RestoreDestinationStore::loadDestination(), root() + "/open");
    // Write permission is given back so the folder can be removed afterwards.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(RestoreControllerTest, CancellingThePromptAfterTickingTheBoxKeepsPromptingAndTheControlsHidden)
{
    // With the prompt preference on, a restore asks for a folder first. Cancelling with the box
    // ticked starts nothing, keeps the stored preference true and leaves the destination controls
    // hidden.
    host.preferences = {{"PromptRestoreDestinationPanel", true}};
    checkAFile();
    chooser.answers = {{std::nullopt, {true}}};
    controller->RstoreFileFromServer();
    EXPECT_EQ(chooser.prompts, 1);
    EXPECT_EQ(driver->starts, 0);
    const QVariantMap stored = PropertyList::readDictionary(preferenceFile()).value("ann").toMap();
    EXPECT_EQ(stored.value("PromptRestoreDestinationPanel"), QVariant(true));
    EXPECT_TRUE(view.controlsHidden);

    // A ticked box with a folder: the restore starts there and the preference stops the prompt.
    chooser.answers = {{writable("chosen"), {true}}};
    controller->RstoreFileFromServer();
    EXPECT_EQ(driver->starts, 1);
    EXPECT_EQ(driver->source, root() + "/chosen");
    EXPECT_EQ(
        PropertyList::readDictionary(preferenceFile()).value("ann").toMap().value("PromptRestoreDestinationPanel"),
        QVariant(false));
    EXPECT_FALSE(view.controlsHidden);
}

TEST_F(RestoreControllerTest, ASavedDestinationOnADriveThatIsNotAttachedGivesWayToTheDefault)
{
    // loadDestination accepts a saved path under the volumes folder only while its drive is
    // attached, and makes the folder when it accepts; a path elsewhere is made as saved, and an
    // empty or relative path gives way to the default folder, which is made too.
    const QString file = RestoreDestinationStore::restorePathFile();
    const struct
    {
        QString saved;
        QString shown;
    } cases[] = {
        {volumes() + "/Gone/Restored", home() + "/Tarnix Rizered Downloads"},
        {volumes() + "/Drive/Restored", volumes() + "/Drive/Restored"},
        {root() + "/new/folder", root() + "/new/folder"},
        {"", home() + "/Tarnix Rizered Downloads"},
        {"relative/path", home() + "/Tarnix Rizered Downloads"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved.toStdString());
        writeText(file, c.saved.toUtf8());
        EXPECT_EQ(RestoreDestinationStore::loadDestination(), c.shown);
        EXPECT_TRUE(QFileInfo(c.shown).isDir());
        EXPECT_FALSE(QFileInfo::exists(volumes() + "/Gone")) << "nothing is made where the drive was";
    }
}

TEST_F(RestoreControllerTest, ThePreferenceIsWrittenIntoTheWholeFileAndACorruptFileIsLeftAlone)
{
    // writePromptPreference reads the whole plist, changes only this user's entry and writes it
    // back, so "bob" survives; on a file it cannot read it returns false and leaves the bytes
    // unchanged.
    QDir().mkpath(QFileInfo(preferenceFile()).absolutePath());
    ASSERT_TRUE(PropertyList::write(preferenceFile(), QVariantMap{{"bob", QVariantMap{{"x", 1}}}}));
    ASSERT_TRUE(RestoreDestinationStore::writePromptPreference(preferenceFile(), "ann", true));
    const QVariantMap all = PropertyList::readDictionary(preferenceFile());
    EXPECT_EQ(all.value("bob").toMap().value("x"), QVariant(1));
    EXPECT_EQ(all.value("ann").toMap().value("PromptRestoreDestinationPanel"), QVariant(true));

    writeText(preferenceFile(), "not a plist");
    EXPECT_FALSE(RestoreDestinationStore::writePromptPreference(preferenceFile(), "ann", false));
    EXPECT_EQ(readText(preferenceFile()), "not a plist");
}

TEST_F(RestoreControllerTest, NoDriveNoRestoreAndAVersionRestoreBlocksAndIsStoppedFirst)
{
    // With no volume name, or one whose drive is not attached, restoreInitialise leaves no restore
    // manager and a restore shows kNoDataRootText. A running version restore blocks a new one
    // after its question, and stopProcess then cancels the version restore, not the driver.
    host.volumeName.clear();
    controller->restoreInitialise();
    EXPECT_EQ(controller->mRestoreManager(), nullptr);
    checkAFile();
    controller->RstoreFileFromServer();
    EXPECT_EQ(alerts.texts(), QStringList{RestoreController::kNoDataRootText});

    host.volumeName = "Gone";  // chosen, but not attached
    controller->restoreInitialise();
    EXPECT_EQ(controller->mRestoreManager(), nullptr);

    host.volumeName = "Drive";
    controller->restoreInitialise();
    host.versionRestoring = true;
    alerts.answers = {1};
    controller->RstoreFileFromServer();
    EXPECT_EQ(driver->starts, 0);
    controller->stopProcess(controller->progressViewController());
    EXPECT_EQ(host.versionCancels, 1);
    EXPECT_EQ(driver->cancels, 0);

    // The index gate is asked once the questions are answered.
    host.versionRestoring = false;
    host.reIndexing = true;
    alerts.answers = {1};
    controller->RstoreFileFromServer();
    EXPECT_EQ(alerts.texts().last(), "Unable to proceed as database re-indexing is underway.");
    EXPECT_EQ(driver->starts, 0);
}

TEST_F(RestoreControllerTest, ProgressAndASuccessfulEndWithItsRecordAndView)
{
    // The mini percentage starts at "0 %" and follows the reported "40". A successful end ends the
    // operation, hides the mini progress, enables Restore, leaves the driver not running, records
    // one report of 4 files whose session log has a summary beside it, and the "View" answer opens
    // the destination.
    startRestoreListing(4);  // "View" at the end
    EXPECT_EQ(host.miniPercentage, "0 %");
    EXPECT_TRUE(host.isOperationActive());
    EXPECT_FALSE(view.restoreEnabled);
    controller->operationDidReceiveData({{ProgressReport::Percentage, "40"},
                                         {ProgressReport::TansferMode, "Sync"},
                                         {ProgressReport::Filename, "/a.txt"},
                                         {ProgressReport::Filesize, "10 B"},
                                         {ProgressReport::TotalFileCount, "4"},
                                         {ProgressReport::FileTransferedStatus, "Done"}},
                                        driver);
    const ProgressPaneState &pane = controller->progressViewController().state();
    // The path text has a leading space and two spaces before the parenthesised size.
    EXPECT_EQ(pane.filePath, " /a.txt  (10 B)");
    EXPECT_EQ(pane.status, "Restore progress");
    EXPECT_EQ(host.miniPercentage, "40 %");

    controller->operationDidFinishSuccessfully(driver);
    EXPECT_FALSE(host.isOperationActive());
    EXPECT_TRUE(host.miniProgressHidden);
    EXPECT_TRUE(view.restoreEnabled);
    EXPECT_FALSE(driver->isRunning());
    ASSERT_EQ(host.reports.size(), 1);
    EXPECT_EQ(host.reports[0].totalFileCount, 4);
    EXPECT_EQ(host.reports[0].syncFileCount, 1);
    EXPECT_TRUE(host.reports[0].sessionLogFilePath.contains("/Restore/"));
    EXPECT_TRUE(QFileInfo::exists(host.reports[0].sessionLogFilePath + ".summary"));
    EXPECT_EQ(workspace.opened, QStringList{controller->restoreDestination()});
}

// The end counts every file the session listed, not those it had listed when the engines last
// told of a file: the picks are listed one after another, and an engine may end on the first
// before the last is listed.
TEST_F(RestoreControllerTest, TheEndCountsEveryFileTheSessionListedThoughTheLastReportCameBefore)
{
    startRestoreListing(4);  // "OK" at the end
    controller->operationDidReceiveData({{ProgressReport::Filename, "/a.txt"},
                                         {ProgressReport::TotalFileCount, "4"},
                                         {ProgressReport::FileTransferedStatus, "Done"}},
                                        driver);
    // Traced: the alert starts with kUnfinishedText filled with 4, the count from the last report,
    // and 6, the session's count at the failure; the report records 6.
    driver->considered = 6;
    alerts.shown.clear();
    controller->operationDidFailWithError("2 file(s) could not be restored.", driver);
    ASSERT_EQ(alerts.shown.size(), 1) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(alerts.texts().first().startsWith(RestoreController::kUnfinishedText.arg(4).arg(6)))
        << alerts.texts().first().toStdString();
    ASSERT_EQ(host.reports.size(), 1);
    EXPECT_EQ(host.reports[0].totalFileCount, 6);
}

// A restore's pane never shows the last one's end, whichever page starts it: the pane it is
// handed starts afresh at once, before the session says it has started.
TEST_F(RestoreControllerTest, ANewRestoresPaneStartsAfreshOnEitherPage)
{
    // The first restore ends with the pane showing success. The search restore's pane is already
    // reset when DownloadButton returns, with operationDidStart never called for it: status
    // "Preparing file list...", empty path and time, level 0.
    ShownPane restorePane;
    ShownPane searchPane;
    FakeRestoreView searchView;
    controller->setView(&view, &restorePane);
    controller->setSearchView(&searchView, &searchPane);
    checkAFile();
    alerts.answers = {1, 1};  // proceed; "View" at the end
    controller->RstoreFileFromServer();
    controller->operationDidStart(driver);
    controller->operationDidReceiveData(
        {{ProgressReport::Percentage, "100"}, {ProgressReport::Filename, "/a.txt"}, {ProgressReport::Filesize, "10 B"}},
        driver);
    controller->operationDidFinishSuccessfully(driver);
    ASSERT_EQ(controller->progressViewController().state().status, "Restore completed successfully");

    SearchResults results;
    SearchRestore restore(results, *controller);
    results.append({searchRow("/Office/a/x.txt")});
    results.toggleCheckBoxState(0);
    alerts.answers = {1};  // proceed into the default folder
    restore.DownloadButton();
    ASSERT_EQ(driver->starts, 2);
    EXPECT_EQ(searchPane.shown.status, "Preparing file list...");
    EXPECT_EQ(searchPane.shown.filePath, "");
    EXPECT_EQ(searchPane.shown.elapsedTime, "");
    EXPECT_EQ(searchPane.shown.level, 0);
}

// No estimate from the first bytes alone; "View" without a file viewer shows the folder's path.
TEST_F(RestoreControllerTest, TheEstimateWaitsForARateAndViewWithoutAViewerShowsThePath)
{
    // The first report has percentage 0 and no speed, and the estimate stays blank; the second
    // brings a speed and the estimate appears. With workspace.opens false, the "View" answer leads
    // to a second alert, kNoFileViewerText with the destination.
    checkAFile();
    alerts.answers = {1, 1};  // proceed; "View" at the end
    controller->RstoreFileFromServer();
    controller->operationDidStart(driver);
    const ProgressPaneState &pane = controller->progressViewController().state();
    controller->operationDidReceiveData(
        {{ProgressReport::Percentage, "0"}, {ProgressReport::EstimatedTime, "08:42:28"}}, driver);
    EXPECT_TRUE(pane.estimatedTime.isEmpty()) << pane.estimatedTime.toStdString();
    controller->operationDidReceiveData({{ProgressReport::Percentage, "40"},
                                         {ProgressReport::Speed, "8 Kb/s"},
                                         {ProgressReport::EstimatedTime, "00:00:03"}},
                                        driver);
    EXPECT_EQ(pane.estimatedTime, "Estimated Time: 00:00:03");

    workspace.opens = false;
    alerts.shown.clear();
    controller->operationDidFinishSuccessfully(driver);
    ASSERT_EQ(alerts.shown.size(), 2) << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(alerts.texts()[1], Workspace::kNoFileViewerText.arg(controller->restoreDestination()));
}

// The search results restore through the same driver and destination, with the
// search page's log wording; one restore runs at a time on both pages.
TEST_F(RestoreControllerTest, SearchResultsRestoreThroughTheOneDriverOnceAtATime)
{
    // Traced: with nothing checked the search asks for a file; while re-indexing it shows
    // kRebuildingText after the confirming question; then the three checked results go as files in
    // list order. Both pages disable Restore while it runs, and the Restore page's pane stays
    // hidden.
    FakeRestoreView searchView;
    controller->setSearchView(&searchView, nullptr);
    SearchResults results;
    SearchRestore restore(results, *controller);
    results.append({searchRow("/Office/a/x.txt"), searchRow("/Office/b/y.txt"), searchRow("/Office/a/z.txt")});

    restore.DownloadButton();
    EXPECT_EQ(alerts.texts(), QStringList{"Please select a file that you wish to restore."});
    results.toggleCheckBoxState(0);
    results.toggleCheckBoxState(1);
    results.toggleCheckBoxState(2);
    host.reIndexing = true;
    alerts.answers = {1};
    restore.DownloadButton();
    EXPECT_EQ(alerts.texts().last(), IndexGate::kRebuildingText);
    EXPECT_EQ(driver->starts, 0);
    host.reIndexing = false;

    alerts.answers = {1};  // proceed into the default folder
    restore.DownloadButton();
    ASSERT_EQ(driver->starts, 1);
    EXPECT_EQ(driver->files, (QStringList{"/Office/a/x.txt", "/Office/b/y.txt", "/Office/a/z.txt"}));
    EXPECT_FALSE(view.restoreEnabled) << "the Restore page waits too";
    EXPECT_FALSE(searchView.restoreEnabled);
    EXPECT_FALSE(view.paneShown) << "the pane of the page that started it";
    EXPECT_FALSE(host.miniProgressHidden);
    // The session's log can be read while the restore runs; its header writes the location
    // unquoted, as on the search page.
    const QByteArray header = readText(controller->mRestoreSessionFilePath());
    EXPECT_TRUE(header.contains("Restore location: " + home().toUtf8() + "/Tarnix Rizered Downloads\n"))
        << header.constData();

    // Neither page starts another: the search says why, the Restore page waits quietly.
    const qsizetype shown = alerts.shown.size();
    restore.DownloadFileMenu(0);
    ASSERT_EQ(alerts.shown.size(), shown + 1);
    EXPECT_EQ(alerts.shown.last().title, "Restore in progress");
    EXPECT_EQ(alerts.texts().last(), RestoreController::kRestoreRunningText);
    // The Restore page's attempt is dropped without an alert, so the alert count rises by one,
    // from the search's attempt only.
    checkAFile();
    controller->RstoreFileFromServer();
    EXPECT_EQ(driver->starts, 1);
    EXPECT_EQ(alerts.shown.size(), shown + 1);

    // A cancel gives both pages their controls back.
    controller->operationDidCancel(driver);
    EXPECT_TRUE(view.restoreEnabled);
    EXPECT_TRUE(searchView.restoreEnabled);
    // The cancel writes the log's end line.
    EXPECT_TRUE(readText(controller->mRestoreSessionFilePath()).contains("End Time: "));

    // A running version restore blocks the search's restore as well.
    host.versionRestoring = true;
    restore.DownloadFileMenu(2);
    EXPECT_EQ(driver->starts, 1);
    EXPECT_EQ(alerts.shown.last().title, "Restore in progress");
    host.versionRestoring = false;
    alerts.answers = {1};
    restore.DownloadFileMenu(2);
    ASSERT_EQ(driver->starts, 2);
    EXPECT_EQ(driver->files, QStringList{"/Office/a/z.txt"});
}

TEST(RestoredXattrsTest, DatabasesInTheRestoredItemsAreResetDownToTheDepthLimit)
{
    // searchXattributesIn gets pairs of restored and stored paths and calls back for each
    // Backups.backupdb folder it reaches, whether a pair's folder is one or one lies below it,
    // extending the stored path by the same relative part. The one six levels below "Deep" and the
    // one under ".hidden" are not reported, while "Docs/a/Backups.backupdb" two levels down is;
    // results follow the order of the pairs.
    QTemporaryDir dir;
    const QString top = dir.path();
    for (const char *folder : {"TM/Backups.backupdb/x", "Docs/a/Backups.backupdb", "Deep/1/2/3/4/5/Backups.backupdb",
                               "Docs/.hidden/Backups.backupdb"})
        QDir().mkpath(top + "/restored/" + QString(folder));
    QStringList resets;
    RestoredXattrs::searchXattributesIn(
        {{top + "/restored/TM/Backups.backupdb", "/drive/TM/Backups.backupdb"},
         {top + "/restored/Docs", "/drive/Docs"},
         {top + "/restored/Deep", "/drive/Deep"}},
        [&](const QString &restored, const QString &stored) { resets << restored.mid(top.size()) + " <- " + stored; });
    EXPECT_EQ(resets, (QStringList{"/restored/TM/Backups.backupdb <- /drive/TM/Backups.backupdb",
                                   "/restored/Docs/a/Backups.backupdb <- /drive/Docs/a/Backups.backupdb"}));
}

}  // namespace
