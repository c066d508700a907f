/*
 * Tests PlatformRemovalServices inside a sandbox. Removal that needs rights goes through
 * QLAuthentication to a FakePrivilegedRunner, which records each command and answers with a chosen
 * outcome; its allow-list is built from the uninstall steps. Login items live in a LoginItems
 * store whose entries appear as .desktop files under the sandbox's autostart folder, where the
 * test checks for them.
 */
#include "uninstaller/removal/PlatformRemovalServices.h"
#include "support/FakePrivilegedRunner.h"
#include "support/SandboxFixture.h"

#include <QFile>

namespace {

using Action = UninstallStep::Action;

class PlatformRemovalServicesTest : public SandboxFixture
{
protected:
    QString autostart() const { return home() + "/.config/autostart"; }
};

// The runner may remove the planned paths and what the receipt lists, all in one request, and nothing else.
TEST_F(PlatformRemovalServicesTest, OnlyThePlannedPathsMayBeRemovedWithRightsInOneRequest)
{
    const QString planned = home() + "/.local/share/TarnixVidezud";
    const QString receipt = root() + "/app/TarnixVidezud.receipt";
    const QString program = root() + "/app/bin/TarnixVidezud";
    // The receipt lists the installed program after its first line. The program may therefore be
    // removed even though no step names it directly.
    writeText(receipt, ("TarnixVidezud 0.1\n" + program + "\n").toUtf8());
    const QList<UninstallStep> steps = {{Action::RemoveInstall, {receipt}, true, {}, {}, {}},
                                        {Action::RemoveItems, {planned}, true, {}, {}, {}},
                                        {Action::StopProgram, {"TarnixVidezud"}, true, {}, {}, {}}};
    // The runner accepts only what the allow-list built from these steps permits, so the services
    // are checked against the same rules the real plan would produce.
    FakePrivilegedRunner runner(QLAuthentication::allowListFor(steps));
    QLAuthentication authentication(runner);
    LoginItems loginItems;
    PlatformRemovalServices services(authentication, loginItems);
    QString problem;

    // Along with the program, the receipt and the planned folder, the receipt's parent folders
    // root/app/bin and root/app are allowed.
    const QStringList everyPlanned = {program, receipt, root() + "/app/bin", root() + "/app", planned};
    EXPECT_EQ(services.removeWithRights(everyPlanned, problem), RemovalServices::Rights::Used);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(runner.commands.size(), 1);
    // All paths go to a single "rm -rf --" call, and "--" stops any path from being read as an
    // option.
    EXPECT_EQ(runner.commands.first(), QStringList({"/bin/rm", "-rf", "--"}) + everyPlanned);
    // The parent home, a ".." path, a bare name and an unplanned child are each refused. Because
    // planned travels alongside them, this shows that one bad path refuses the whole request.
    for (const QString &path : {home(), planned + "/..", QString("TarnixVidezud"), planned + "/Other"})
        EXPECT_EQ(services.removeWithRights({planned, path}, problem), RemovalServices::Rights::NotObtained)
            << path.toStdString();
    EXPECT_EQ(runner.commands.size(), 1);  // a refused request runs nothing

    runner.answer = {PrivilegedRunner::Outcome::Finished, 1};
    EXPECT_EQ(services.removeWithRights({planned}, problem), RemovalServices::Rights::Used);
    // An exit status of 1 still counts as rights used, but the status is reported as the problem.
    EXPECT_EQ(problem, "/bin/rm ended with status 1");
    for (const PrivilegedRunner::Outcome outcome :
         {PrivilegedRunner::Outcome::NotAuthorised, PrivilegedRunner::Outcome::NotStarted}) {
        runner.answer = {outcome, 127};
        // When the runner was not authorised or never started, rights were not obtained, whatever
        // the status code.
        EXPECT_EQ(services.removeWithRights({planned}, problem), RemovalServices::Rights::NotObtained);
    }
}

// Login items are matched by the program they start: the same file under
// another path, or by path once the program is gone.
TEST_F(PlatformRemovalServicesTest, LoginItemsAreFoundByTheProgramTheyStart)
{
    const QString program = root() + "/app/bin/TarnixVidezudMonitor";
    const QString link = root() + "/link";
    writeText(program, "x");
    ASSERT_TRUE(QFile::link(root() + "/app", link));
    LoginItems loginItems;
    // The item is added through a symbolic link to the app folder, yet it must still match the
    // program's real path.
    ASSERT_TRUE(loginItems.add("TarnixVidezudMonitor", link + "/bin/TarnixVidezudMonitor"));
    ASSERT_TRUE(loginItems.add("Other", "/usr/bin/other"));
    FakePrivilegedRunner runner(QLAuthentication::allowListFor({}));
    QLAuthentication authentication(runner);
    PlatformRemovalServices services(authentication, loginItems);

    // A different program in the same folder does not match.
    EXPECT_FALSE(services.removeLoginItemWithPath(root() + "/app/bin/Elsewhere"));
    EXPECT_TRUE(services.hasLoginItemWithPath(program));
    EXPECT_TRUE(services.removeLoginItemWithPath(program));
    EXPECT_FALSE(services.hasLoginItemWithPath(program));

    ASSERT_TRUE(loginItems.add("TarnixVidezudMonitor", program));
    QFile::remove(program);
    // With the file gone, the item is still matched by its path.
    EXPECT_TRUE(services.hasLoginItemWithPath(program));  // listed though its program is gone
    EXPECT_TRUE(services.removeLoginItemWithPath(program));
    // Only the "Other" item is left.
    EXPECT_EQ(loginItems.list().size(), 1);
    EXPECT_TRUE(QFile::exists(autostart() + "/Other.desktop"));

    // The brand's own entry goes by its name, whatever program it starts.
    ASSERT_TRUE(loginItems.add("TarnixVidezudMonitor", "/somewhere/else/TarnixVidezudMonitor"));
    // An empty string means no problem.
    EXPECT_EQ(services.removeLoginItemNamed("TarnixVidezudMonitor"), "");
    EXPECT_FALSE(loginItems.exists("TarnixVidezudMonitor"));
    EXPECT_EQ(services.removeLoginItemNamed("TarnixVidezudMonitor"), "");  // none is no failure
    EXPECT_TRUE(QFile::exists(autostart() + "/Other.desktop"));
}

}  // namespace
