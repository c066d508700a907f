// An ordinary user uninstalls an installation that root owns: what the user
// may remove goes with the user's own rights, the rest in one request for
// administrator rights; when they cannot be had, nothing is removed and the
// window says so. Root (as CI runs) makes the fixture, then runs each test
// again as another user, who finds it through TX_TEST_SHARED.
#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "support/IsolatedRerun.h"
#include "support/OtherUser.h"
#include "support/SandboxFixture.h"
#include "uninstaller/removal/PlatformRemovalServices.h"
#include "uninstaller/removal/UninstallRun.h"
#include "uninstaller/views/UninstallerProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <unistd.h>

namespace {

using Action = UninstallStep::Action;

class RightsAsAnotherUserTest : public SandboxFixture
{
protected:
    // Root's: an installation and the brand's machine-wide folder, which the other user may read only.
    static void makeRootsOwn(const QString &shared)
    {
        const QString app = shared + "/prefix/lib/tarnixvidezud";
        writeText(app + "/bin/TarnixVidezud", "x");
        writeText(app + "/TarnixVidezud.receipt", "TarnixVidezud 0.1\n" + (app + "/bin/TarnixVidezud\n").toUtf8());
        writeText(shared + "/support/TarnixVidezud/Users/Times.plist", "x");
        OtherUser::openPathTo(shared + "/support/TarnixVidezud");
    }

    // Runs the test as the other user with root's fixture; true in root's process, which then returns.
    bool inRootsProcess()
    {
        if (::geteuid() != 0)
            return false;
        const QString shared = root() + "/shared";
        makeRootsOwn(shared);
        rerunAsAnotherUser({{"TX_TEST_SHARED", shared}});
        return true;
    }

    QString shared() const { return qEnvironmentVariable("TX_TEST_SHARED"); }
    QString app() const { return shared() + "/prefix/lib/tarnixvidezud"; }
    QString machineFolder() const { return shared() + "/support/TarnixVidezud"; }
    QString usersOwn() const { return home() + "/.local/share/TarnixVidezud"; }
    static bool exists(const QString &path) { return QFileInfo::exists(path); }

    // A pkexec stand-in that logs each request, one line each, and ends with the code (its rights are the user's).
    QString loggingPkexec(int exitCode) const
    {
        const QString path = root() + "/pkexec";
        writeText(path, QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexit %2\n").arg(log()).arg(exitCode).toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString log() const { return root() + "/pkexec.log"; }
};

// With a pkexec that logs: one request, for root's items alone; the user's own go directly.
TEST_F(RightsAsAnotherUserTest, OneRequestForRootsItemsOnly)
{
    if (inRootsProcess())
        return;
    ASSERT_FALSE(shared().isEmpty()) << "run as root: the test makes root's files, then runs as another user";
    writeText(usersOwn() + "/LoginInfo.plist", "x");
    const QString receipt = app() + "/TarnixVidezud.receipt";
    const QList<UninstallStep> steps = {{Action::RemoveInstall, {receipt}, true, {}, {}, {}},
                                        {Action::RemoveItems, {machineFolder()}, true, {}, {}, {}},
                                        {Action::RemoveItems, {usersOwn()}, true, {}, {}, {}}};
    PkexecPrivilegedRunner runner(QLAuthentication::allowListFor(steps), loggingPkexec(0));
    QLAuthentication authentication(runner);
    LoginItems loginItems;
    PlatformRemovalServices services(authentication, loginItems);

    const UninstallRun::Report report = UninstallRun(services).execute(steps, {});
    EXPECT_TRUE(report.authenticated);
    const QStringList rootsOwn = {app() + "/bin/TarnixVidezud", receipt, app() + "/bin", app(), machineFolder()};
    EXPECT_EQ(QString::fromUtf8(readText(log())), "/bin/rm -rf -- " + rootsOwn.join(' ') + "\n");
    EXPECT_FALSE(exists(usersOwn()));
    // The stand-in has no rights to remove them: each is reported as still there (the folders
    // that still hold them are not empty, and stay without a word).
    for (const QString &path : rootsOwn)
        EXPECT_TRUE(exists(path)) << path.toStdString();
    EXPECT_EQ(report.failures, (QStringList{app() + "/bin/TarnixVidezud could not be removed: it is still there",
                                            receipt + " could not be removed: it is still there",
                                            machineFolder() + " could not be removed: it is still there"}));
}

// Without an authentication agent (the real pkexec, as the program runs it): the window
// says so, lists what stays, and nothing is removed, neither root's nor the user's own.
TEST_F(RightsAsAnotherUserTest, WithoutAnAgentTheWindowSaysSoAndNothingIsRemoved)
{
    if (inRootsProcess())
        return;
    ASSERT_FALSE(shared().isEmpty()) << "run as root: the test makes root's files, then runs as another user";
    qputenv("TX_SUPPORT_ROOT", (shared() + "/support").toUtf8());
    writeText(usersOwn() + "/LoginInfo.plist", "x");

    UninstallerProgram program;
    program.start();
    QTimer::singleShot(0, [] { AlertPaneWindowController::current()->cancelButton()->click(); });  // "Yes"
    program.window().nextButton()->click();
    ASSERT_EQ(program.window().tabView()->currentIndex(), 1);
    program.window().nextButton()->click();

    EXPECT_EQ(program.window().tabView()->currentIndex(), 1);
    EXPECT_EQ(program.window().uninstallNoticeField()->text(),
              "Administrator rights could not be obtained. Nothing was removed.");
    const QString stays = program.window().uninstallItemsField()->text();
    // Root's folder, which needed the rights, is named first, with that reason.
    const qsizetype rootsFolder = stays.indexOf("• " + machineFolder() + " (needs administrator rights)");
    EXPECT_GE(rootsFolder, 0) << stays.toStdString();
    EXPECT_EQ(rootsFolder, stays.indexOf(QStringLiteral("• "))) << stays.toStdString();
    EXPECT_TRUE(stays.contains("• " + usersOwn())) << stays.toStdString();
    EXPECT_TRUE(exists(machineFolder() + "/Users/Times.plist"));
    EXPECT_TRUE(exists(usersOwn() + "/LoginInfo.plist"));
    EXPECT_TRUE(program.window().nextButton()->isEnabled());
}

}  // namespace
