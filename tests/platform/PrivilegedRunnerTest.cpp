/*
 * Checks that every privileged runner (direct, pkexec and fake) refuses any command the allow list
 * does not name, runs permitted ones, and turns exit codes into outcomes. An allow-list entry
 * pairs a tool's absolute path with its fixed leading options and the kind of operand it takes,
 * and a second list names the allowed paths. Before each test the fixture plants a victim file and
 * a removable folder under the sandbox root. A shell script stands in for pkexec: it records the
 * argument vector it receives, and recordedArguments reads that vector back.
 */
#include "platform/PrivilegedRunner.h"
#include "support/FakePrivilegedRunner.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>

namespace {

class PrivilegedRunnerTest : public SandboxFixture
{
protected:
    // inner.txt gives the folder some content, so a later check can tell whether rm actually ran.
    void SetUp() override
    {
        SandboxFixture::SetUp();
        writeText(victim(), "keep me");
        writeText(removable() + "/inner.txt", "remove me");
    }
    QString victim() const { return root() + "/victim.txt"; }
    QString removable() const { return root() + "/Product Folder"; }

    PrivilegedAllowList allowList() const
    {
        // "/" is listed so that refusing the root is tested even when it is listed.
        // "/no/such/tool" is listed so that a permitted command whose tool is missing gets past
        // the check and reaches the start. The odd path carries quotes, $(…) and ';' to show that
        // no shell ever reads it.
        return PrivilegedAllowList({{"/bin/rm", {"-rvf"}, PrivilegedVerb::Operand::AllowedPath},
                                    {"/bin/kill", {"-9"}, PrivilegedVerb::Operand::ProcessId},
                                    {"/bin/rm", {"-rf", "--"}, PrivilegedVerb::Operand::AllowedPaths},
                                    {"/no/such/tool", {}, PrivilegedVerb::Operand::AllowedPath}},
                                   {removable(), "/", root() + "/odd \"$(touch pwned)\"; name"});
    }

    // A pkexec stand-in that records the argument vector it got, NUL-separated, and exits with the code.
    QString pkexecStandIn(int exitCode) const
    {
        const QString path = root() + "/pkexec";
        // printf '%s\0' "$@" writes each argument followed by a NUL, so the arguments {"a","b"}
        // are recorded as "a\0b\0".
        writeText(path, QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1'\nexit %2\n")
                            .arg(recordPath())
                            .arg(exitCode)
                            .toUtf8());
        // Only owner read, write and execute are set, which is enough for the runner to start the
        // script as this user.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString recordPath() const { return root() + "/pkexec-argv"; }
    QStringList recordedArguments() const
    {
        QByteArray bytes = readText(recordPath());
        // Dropping the final NUL keeps split from yielding an empty last element: "a\0b\0" becomes
        // "a\0b", which splits into {"a","b"}.
        bytes.chop(1);
        QStringList arguments;
        for (const QByteArray &argument : bytes.split('\0'))
            arguments.append(QString::fromUtf8(argument));
        return arguments;
    }
};

TEST_F(PrivilegedRunnerTest, ACommandOutsideTheAllowListRunsNothing)
{
    const QString outside = victim();
    const struct
    {
        QString tool;
        QStringList arguments;
    } refused[] = {
        {"/bin/chmod", {"777", outside}},                       // a verb not listed
        {"/bin/rm", {"-rvf", outside}},                         // a path not listed
        {"/bin/rm", {"-rvf", removable() + "/../victim.txt"}},  // a listed folder, climbed out of
        {"/bin/rm", {"-rvf", removable() + "/"}},               // not the clean form of the listed path
        {"/bin/rm", {"-rvf", "Product Folder"}},                // relative
        {"/bin/rm", {"-rvf", "/"}},                             // the root, even when listed
        {"/bin/rm", {"-rvf", removable(), outside}},            // one operand too many
        {"/bin/rm", {"-rf", outside}},                          // other options
        {"/bin/rm", {removable()}},                             // the options left out
        {"rm", {"-rvf", removable()}},                          // the tool not by its absolute path
        {"/bin/kill", {"-9", "-1"}},                            // every process
        {"/bin/kill", {"-9", "0"}},                             // the own process group
        {"/bin/kill", {"-9", "12; rm -rf /"}},
        {"/bin/kill", {"-9", "+12"}},
        {"/bin/rm", {"-rf", "--"}},                            // no operand at all
        {"/bin/rm", {"-rf", "--", removable(), outside}},      // one of several not listed
        {"/bin/rm", {"-rf", "--", removable(), removable()}},  // one twice
        {"/bin/rm", {"-rf", "--", "-rf", removable()}},        // an option among them
    };
    // Every refused command goes to all three runners. The checks after the loop show that none of
    // them acted: both planted files survive, no record file exists, and the fake logged no
    // command.
    DirectPrivilegedRunner direct(allowList());
    PkexecPrivilegedRunner pkexec(allowList(), pkexecStandIn(0));
    FakePrivilegedRunner fake(allowList());
    for (const auto &r : refused) {
        for (PrivilegedRunner *runner : std::initializer_list<PrivilegedRunner *>{&direct, &pkexec, &fake})
            EXPECT_EQ(runner->run(r.tool, r.arguments).outcome, PrivilegedRunner::Outcome::Refused)
                << r.tool.toStdString() << " " << r.arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(QFile::exists(victim()));
    EXPECT_TRUE(QFile::exists(removable() + "/inner.txt"));
    EXPECT_FALSE(QFile::exists(recordPath()));  // pkexec was never started
    EXPECT_TRUE(fake.commands.isEmpty());
}

TEST_F(PrivilegedRunnerTest, TheDirectRunnerRunsAPermittedCommandAndReportsItsExit)
{
    DirectPrivilegedRunner runner(allowList());
    const PrivilegedRunner::Result removed = runner.run("/bin/rm", {"-rvf", removable()});
    EXPECT_TRUE(removed.succeeded());
    EXPECT_FALSE(QFile::exists(removable()));
    EXPECT_TRUE(QFile::exists(victim()));

    // A process id that names no process: kill runs, fails, and the failure is reported.
    const PrivilegedRunner::Result killed = runner.run("/bin/kill", {"-9", "999999999"});
    // Finished but not succeeded means the tool started and returned a nonzero exit.
    EXPECT_EQ(killed.outcome, PrivilegedRunner::Outcome::Finished);
    EXPECT_FALSE(killed.succeeded());

    // The tool is on the list, so the runner does not refuse it; it only fails at start.
    EXPECT_EQ(runner.run("/no/such/tool", {removable()}).outcome, PrivilegedRunner::Outcome::NotStarted);
}

TEST_F(PrivilegedRunnerTest, PkexecGetsTheArgumentVectorUnchangedAndNoShellSeesIt)
{
    // If a shell ever expanded this path, it would create a file named pwned and split the word at
    // ';'.
    const QString odd = root() + "/odd \"$(touch pwned)\"; name";
    PkexecPrivilegedRunner runner(allowList(), pkexecStandIn(0));
    EXPECT_TRUE(runner.run("/bin/rm", {"-rvf", odd}).succeeded());
    // An exact match shows that the path reached pkexec as a single, unchanged argument after the
    // tool and its options.
    EXPECT_EQ(recordedArguments(), (QStringList{"/bin/rm", "-rvf", odd}));
    // Several listed paths go in one request.
    EXPECT_TRUE(runner.run("/bin/rm", {"-rf", "--", odd, removable()}).succeeded());
    EXPECT_EQ(recordedArguments(), (QStringList{"/bin/rm", "-rf", "--", odd, removable()}));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/pwned"));
    EXPECT_FALSE(QFile::exists(root() + "/pwned"));
}

TEST_F(PrivilegedRunnerTest, RightsRefusedThroughPkexecAreNotAuthorised)
{
    // The runner is expected to read these two pkexec exit codes as a refusal of rights rather
    // than as the tool's own exit.
    for (int code : {126, 127}) {
        PkexecPrivilegedRunner runner(allowList(), pkexecStandIn(code));
        const PrivilegedRunner::Result result = runner.run("/bin/rm", {"-rvf", removable()});
        EXPECT_EQ(result.outcome, PrivilegedRunner::Outcome::NotAuthorised) << code;
        EXPECT_FALSE(result.succeeded());
    }
    PkexecPrivilegedRunner failing(allowList(), pkexecStandIn(1));  // the tool ran and failed
    EXPECT_EQ(failing.run("/bin/rm", {"-rvf", removable()}).outcome, PrivilegedRunner::Outcome::Finished);
    // When no pkexec exists at the given path, the request never starts.
    PkexecPrivilegedRunner missing(allowList(), root() + "/no-pkexec");
    EXPECT_EQ(missing.run("/bin/rm", {"-rvf", removable()}).outcome, PrivilegedRunner::Outcome::NotStarted);
}

}  // namespace
