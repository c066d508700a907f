/*
 * Runs UninstallRun::execute over hand-built steps against RecordingRemovalServices, which records
 * removals and rights requests and can be set to fail, keep, stick or withhold rights, and checks
 * the Report it returns. The fixture writes files under the sandbox root and counts each progress
 * callback of a run. The tests check that administrator rights are asked for once, before any
 * step, and that without them nothing is stopped or removed. They also check that every step runs
 * and its failures are collected in order, that a partial removal leaves the receipt trimmed to
 * what stayed, and that programs and files shared by two brands' receipts go only with the last
 * receipt.
 */
#include "uninstaller/removal/UninstallRun.h"
#include "NamedProgram.h"
#include "RecordingRemovalServices.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

using namespace std::chrono_literals;
using Action = UninstallStep::Action;

constexpr UninstallerTimings kRunGrace{300ms, 20ms};

class UninstallRunTest : public SandboxFixture
{
protected:
    // Writes content, "x" unless given, at a path relative to the sandbox root and returns the
    // absolute path.
    QString file(const QString &relative, const QByteArray &content = "x")
    {
        const QString path = root() + '/' + relative;
        writeText(path, content);
        return path;
    }

    // The count is reset so that each run's number of progress advances stands alone.
    UninstallRun::Report run(const QList<UninstallStep> &steps)
    {
        mAdvances = 0;
        return UninstallRun(mServices, kRunGrace).execute(steps, [this] { ++mAdvances; });
    }

    // The services outlive single runs, so their records add up within a test: the rights test
    // expects a second request after its second run.
    RecordingRemovalServices mServices;
    int mAdvances = 0;
};

// The rights are asked for first, once, for what the user may not remove; without them nothing happens.
TEST_F(UninstallRunTest, WithoutTheRightsNothingIsStoppedOrRemoved)
{
    // A random eight-character suffix gives the running program a name of its own.
    const QString name = "txrun-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    NamedProgram client(root(), name, "/bin/sleep", {"30"});
    const QString own = file("data/Settings.plist");
    const QString rootsOwn = file("machine/Support.plist");
    // Only this path needs rights; the other is the user's own.
    mServices.rightsPaths = {rootsOwn};
    mServices.grantsRights = false;

    const UninstallRun::Report report = run({{Action::StopProgram, {client.path()}, true, {}, {}, {}},
                                             {Action::RemoveItems, {own, rootsOwn}, true, {}, {}, {}}});
    EXPECT_FALSE(report.authenticated);
    EXPECT_FALSE(report.succeeded());
    // The path that needed rights is named first, with its reason, before the user's own file that
    // was kept with it.
    EXPECT_EQ(report.leftInPlace, (QStringList{rootsOwn + " (needs administrator rights)", own}))
        << "what needed the rights first";
    // One request, holding only the path that needed the rights.
    EXPECT_EQ(mServices.rightsRequests, QList<QStringList>{{rootsOwn}});
    EXPECT_TRUE(client.isRunning());
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_TRUE(mServices.removed.isEmpty());
    // Not even the steps set to advance progress did so.
    EXPECT_EQ(mAdvances, 0);

    mServices.grantsRights = true;
    // With the rights granted, the user's own file goes through the services' removal, while the
    // root-owned one is gone from disk without appearing in that record.
    const UninstallRun::Report granted = run({{Action::RemoveItems, {own, rootsOwn}, true, {}, {}, {}}});
    EXPECT_TRUE(granted.succeeded()) << granted.failures.join('\n').toStdString();
    EXPECT_EQ(mServices.removed, QStringList{own});  // the user's own, with the user's own rights
    EXPECT_EQ(mServices.rightsRequests.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(rootsOwn));
}

TEST_F(UninstallRunTest, EveryStepRunsAndWhatFailedIsReported)
{
    const QString removable = file("data/Removable.plist");
    const QString refused = file("data/Refused.plist");
    const QString kept = file("data/KeptQuietly.plist");
    const QString missing = root() + "/data/NeverThere.plist";
    // One path fails with an error, one is kept without an error, and one of two login items and
    // the named item stay stuck.
    mServices.failingPaths = {refused};
    mServices.silentlyKeptPaths = {kept};
    mServices.loginItems = {"/opt/tx/bin/Client", "/opt/tx/bin/Monitor"};
    mServices.stuckLoginItems = {"/opt/tx/bin/Monitor"};
    mServices.stuckNamedLoginItems = {"TarnixVidezudMonitor"};

    const UninstallRun::Report report = run({
        {Action::RemoveItems, {removable, refused}, true, {}, {}, {}},
        {Action::RemoveItems, {}, true, {"LoginInfo has no value"}, {}, {}},
        {Action::RemoveItems, {kept, missing}, false, {}, {}, {}},
        {Action::RemoveLoginItems, {"/opt/tx/bin/Client", "/opt/tx/bin/Monitor"}, true, {}, {}, {}},
        {Action::RemoveNamedLoginItems, {"TarnixVidezudMonitor"}, false, {}, {}, {}},
    });
    EXPECT_TRUE(report.authenticated);
    EXPECT_FALSE(report.succeeded());
    // Three steps advance progress, including the failing first step and the step that has only a
    // refusal.
    EXPECT_EQ(mAdvances, 3);
    EXPECT_TRUE(mServices.rightsRequests.isEmpty());  // none was needed
    // The missing file is still handed to the removal and gives no failure.
    EXPECT_EQ(mServices.removed, (QStringList{removable, refused, kept, missing}));
    EXPECT_FALSE(QFileInfo::exists(removable));
    // Failures follow step order: a step's refusals are reported as failures, and a file still
    // present after its removal is named as such.
    EXPECT_EQ(report.failures, (QStringList{refused + " could not be removed: Operation not permitted",
                                            "LoginInfo has no value", kept + " could not be removed: it is still there",
                                            "The login item of /opt/tx/bin/Monitor could not be removed",
                                            "/autostart/TarnixVidezudMonitor.desktop could not be removed"}));
}

// A removal that leaves files of the installation: each is named once, though two steps
// name it, and the receipt stays, listing what stayed, though a later step names it too
// (as the brand's plan does), so that a second run finds and removes them, and the
// receipt with them.
TEST_F(UninstallRunTest, APartialRemovalKeepsTheReceiptTrimmedAndNamesEachLeftoverOnce)
{
    const QString client = file("app/bin/Client");
    const QString monitor = file("app/bin/Monitor");
    const QString entry = file("app/share/Entry.desktop");
    // The receipt is a header line followed by one listed path per line.
    const QString receipt =
        file("app/Tarnix.receipt", ("Tarnix 0.1\n" + QStringList{client, monitor, entry}.join('\n') + '\n').toUtf8());
    // The receipt is also named by a later RemoveItems step, and the entry by a third step.
    const QList<UninstallStep> steps = {{Action::RemoveInstall, {receipt}, true, {}, {}, {}},
                                        {Action::RemoveItems, {receipt}, true, {}, {}, {}},
                                        {Action::RemoveItems, {entry}, false, {}, {}, {}}};
    mServices.failingPaths = {monitor, entry};

    const UninstallRun::Report partial = run(steps);
    // The entry fails in two steps but is named once.
    EXPECT_EQ(partial.failures, (QStringList{monitor + " could not be removed: Operation not permitted",
                                             entry + " could not be removed: Operation not permitted"}));
    EXPECT_FALSE(QFileInfo::exists(client));
    // The receipt survives the step that names it and keeps its header and only the two paths
    // left.
    EXPECT_EQ(readText(receipt), "Tarnix 0.1\n" + (monitor + '\n' + entry + '\n').toUtf8());

    mServices.failingPaths.clear();
    // With nothing failing, the second run removes the leftovers, the receipt and the folders they
    // leave empty.
    const UninstallRun::Report second = run(steps);
    EXPECT_TRUE(second.succeeded()) << second.failures.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(root() + "/app")) << "the files, the receipt and their folders";
}

// What both brands share runs until the last of them goes, and only the installed
// program is stopped: one of the same name elsewhere (a developer's build) runs on.
TEST_F(UninstallRunTest, SharedProgramsStopWithTheLastBrandAndOnlyTheInstalledOnes)
{
    const QString app = root() + "/prefix/lib/tarnixvidezud";
    QDir().mkpath(app + "/bin");
    QDir().mkpath(root() + "/dev");
    NamedProgram engine(app + "/bin", "txruvo", "/bin/sleep", {"60"});
    NamedProgram daemon(app + "/bin", "txdaemon", "/bin/sleep", {"60"});
    NamedProgram developersEngine(root() + "/dev", "txruvo", "/bin/sleep", {"60"});
    const QString tarnixReceipt = app + "/TarnixVidezud.receipt";
    const QString quellonReceipt = app + "/QuellonVidezud.receipt";
    // Both receipts list the engine; neither lists the daemon.
    writeText(tarnixReceipt, ("TarnixVidezud 0.1\n" + engine.path() + "\n").toUtf8());
    writeText(quellonReceipt, ("QuellonVidezud 0.1\n" + engine.path() + "\n").toUtf8());
    // The stop steps carry the receipt; the install removal runs between them.
    const auto brandSteps = [&](const QString &receipt) {
        return QList<UninstallStep>{{Action::StopProgram, {daemon.path()}, false, {}, {}, receipt},
                                    {Action::RemoveInstall, {receipt}, true, {}, {}, {}},
                                    {Action::StopProgram, {engine.path()}, false, {}, {}, receipt}};
    };

    // While the other brand's receipt stays beside it, neither program is stopped and the shared
    // engine's file stays.
    EXPECT_TRUE(run(brandSteps(tarnixReceipt)).succeeded());
    EXPECT_TRUE(engine.isRunning());
    EXPECT_TRUE(daemon.isRunning());
    EXPECT_TRUE(QFileInfo::exists(engine.path()));

    // The last receipt's run stops both and removes the engine, while the same-named program in
    // another folder keeps running.
    const UninstallRun::Report last = run(brandSteps(quellonReceipt));
    EXPECT_TRUE(last.succeeded()) << last.failures.join('\n').toStdString();
    EXPECT_TRUE(engine.endsWithin(10000));
    EXPECT_TRUE(daemon.endsWithin(10000));
    EXPECT_FALSE(QFileInfo::exists(engine.path()));
    EXPECT_TRUE(developersEngine.isRunning());
}

// Only what the receipt lists goes, and of that only what no other installation
// beside it still lists: the second brand keeps its programs and the shared engine.
TEST_F(UninstallRunTest, TheInstallationIsWhatItsReceiptListsAndNoOtherNeeds)
{
    const QString app = root() + "/prefix/lib/tarnixvidezud";
    const QString tarnixEntry = file("prefix/share/applications/TarnixVidezud.desktop");
    const QString tarnix = file("prefix/lib/tarnixvidezud/bin/TarnixVidezud");
    const QString tarnixTexts = file("prefix/lib/tarnixvidezud/resources/Tarnix/Localizable.plist");
    const QString quellon = file("prefix/lib/tarnixvidezud/bin/QuellonVidezud");
    const QString engine = file("prefix/lib/tarnixvidezud/bin/txruvo");
    const QString outside = file("prefix/etc/passwd");
    const QString tarnixReceipt = app + "/TarnixVidezud.receipt";
    const QString quellonReceipt = app + "/QuellonVidezud.receipt";
    // Besides its own files, the shared engine, the entry and itself, this receipt lists a
    // relative path, a path climbing out by "..", and "/".
    writeText(tarnixReceipt,
              ("TarnixVidezud 0.1\n" + QStringList{tarnix, tarnixTexts, engine, tarnixEntry, tarnixReceipt}.join('\n') +
               "\nbin/TarnixVidezud\n" + app + "/../../etc/passwd\n/\n")
                  .toUtf8());
    // The Quellon receipt lists its program, the shared engine and itself, with no final newline.
    writeText(quellonReceipt,
              ("QuellonVidezud 0.1\n" + QStringList{quellon, engine, quellonReceipt}.join('\n')).toUtf8());

    // The desktop entry is given in the step as well as in the receipt.
    const UninstallRun::Report report = run({{Action::RemoveInstall, {tarnixReceipt}, true, {}, tarnixEntry, {}}});
    // The resources folder is gone once its only file is removed.
    for (const QString &gone : {tarnix, app + "/resources", tarnixEntry, tarnixReceipt})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    // What the Quellon receipt still lists stays, as does the file outside reached only by "..".
    for (const QString &kept : {quellon, engine, quellonReceipt, outside})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    // Each refused line of the receipt becomes a failure, in receipt order.
    EXPECT_EQ(report.failures, (QStringList{"bin/TarnixVidezud is not an absolute path",
                                            app + "/../../etc/passwd leads out of its folder",
                                            "/ holds more than this program's files"}));

    const UninstallRun::Report last = run({{Action::RemoveInstall, {quellonReceipt}, true, {}, {}, {}}});
    EXPECT_TRUE(last.failures.isEmpty()) << last.failures.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(app));  // emptied, so removed
    EXPECT_TRUE(QFileInfo::exists(outside));

    // With the receipt gone, a further run reports one failure instead of removing anything.
    const UninstallRun::Report again = run({{Action::RemoveInstall, {quellonReceipt}, true, {}, {}, {}}});
    ASSERT_EQ(again.failures.size(), 1);
    EXPECT_TRUE(again.failures[0].startsWith("No installation was found here")) << again.failures[0].toStdString();
}

}  // namespace
