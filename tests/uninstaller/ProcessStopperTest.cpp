/*
 * Tests ProcessStopper against real processes started by NamedProgram, which runs copies of system
 * programs under fresh names in the sandbox. Each stopper is built with a flag for administrator
 * rights and the short timings in kStopGrace. stopProcessesRunning(path) reports how many
 * processes it found running that exact file, how many it had to kill, and how many remain.
 */
#include "uninstaller/removal/ProcessStopper.h"
#include "NamedProgram.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace {

using namespace std::chrono_literals;

constexpr UninstallerTimings kStopGrace{1000ms, 20ms};

// The first eight hex digits of a fresh UUID, so names differ between cases, between runs and from
// leftover processes.
QString uniqueName() { return "txstop-" + QUuid::createUuid().toString(QUuid::Id128).left(8); }

// The copies must be reachable by another user for the foreign-owner case.
QString sharedFolder(const QString &root)
{
    // The sandbox root and the programs folder get owner rwx and others r-x, so uid 65534 can
    // reach the copies and run them.
    const QString folder = root + "/programs";
    QDir().mkpath(folder);
    for (const QString &path : {root, folder})
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::ExeOther);
    return folder;
}

class ProcessStopperTest : public SandboxFixture
{};

TEST_F(ProcessStopperTest, AsksFirstAndForcesOnlyWhatOutlivesTheGrace)
{
    const QString folder = sharedFolder(root());
    struct Case
    {
        const char *what;
        QString original;
        QStringList arguments;
        int killed;
    };
    // The shell waits with a built-in: a child it forked would run the same program for a moment.
    const QString ignoresTerm = "trap '' TERM; echo trapped; while :; do read -r -t 60 _; done";
    const Case cases[] = {
        {"ends when asked", "/bin/sleep", {"30"}, 0},
        {"ignores the request", "/bin/bash", {"-c", ignoresTerm}, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        const QString name = uniqueName();
        NamedProgram target(folder, name, test.original, test.arguments);
        if (test.killed > 0) {
            // Waiting for "trapped" makes the stop request arrive after the trap is set. Otherwise
            // the shell could end on TERM, and killed would be 0 instead of 1.
            ASSERT_TRUE(target.waitForOutput("trapped"));
        }
        // Each case finds its single process and leaves none behind; only the case that ignores
        // the request needs a kill.
        const ProcessStopper::Result result = ProcessStopper(false, kStopGrace).stopProcessesRunning(target.path());
        EXPECT_EQ(result.found, 1);
        EXPECT_EQ(result.killed, test.killed);
        EXPECT_EQ(result.remaining, 0);
        EXPECT_TRUE(target.endsWithin(10000));
    }
}

TEST_F(ProcessStopperTest, LeavesLookAlikesAndNamesInArgumentsAlone)
{
    const QString folder = sharedFolder(root());
    const QString name = uniqueName();
    NamedProgram target(folder, name, "/bin/sleep", {"30"});
    // The look-alikes are a name one character longer, a program that names the target in its
    // arguments, and the same name in another folder. None of them runs the target's file.
    NamedProgram longer(folder, name + "x", "/bin/sleep", {"30"});
    NamedProgram mention(folder, uniqueName(), "/usr/bin/tail", {"-f", target.path()});
    QDir().mkpath(root() + "/elsewhere");
    NamedProgram sameName(root() + "/elsewhere", name, "/bin/sleep", {"30"});

    const ProcessStopper::Result result = ProcessStopper(false, kStopGrace).stopProcessesRunning(target.path());
    EXPECT_EQ(result.found, 1);
    EXPECT_TRUE(target.endsWithin(10000));
    EXPECT_TRUE(longer.isRunning());
    EXPECT_TRUE(mention.isRunning());
    EXPECT_TRUE(sameName.isRunning());
    // A path that nothing runs finds no process.
    EXPECT_EQ(ProcessStopper(false, kStopGrace).stopProcessesRunning(folder + '/' + uniqueName()).found, 0);
}

// Another user's copy is stopped only with administrator rights (the tests run as root).
TEST_F(ProcessStopperTest, AnotherUsersProgramIsStoppedOnlyWithAdministratorRights)
{
    // Starting a process as uid 65534 needs root, so the case stops at once without it.
    ASSERT_EQ(::geteuid(), 0u) << "this case needs administrator rights to start a process as another user";
    const QString folder = sharedFolder(root());
    const QString name = uniqueName();
    NamedProgram foreign(folder, name, "/bin/sleep", {"30"},
                         {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    ASSERT_TRUE(foreign.waitUntilNamed());  // setpriv has become the program

    // Without the rights flag, another user's process is not even counted as found, and it keeps
    // running.
    EXPECT_EQ(ProcessStopper(false, kStopGrace).stopProcessesRunning(foreign.path()).found, 0);
    EXPECT_TRUE(foreign.isRunning());
    // With the rights flag, the same process is found, stopped and not left remaining.
    const ProcessStopper::Result result = ProcessStopper(true, kStopGrace).stopProcessesRunning(foreign.path());
    EXPECT_EQ(result.found, 1);
    EXPECT_EQ(result.remaining, 0);
    EXPECT_TRUE(foreign.endsWithin(10000));
}

}  // namespace
