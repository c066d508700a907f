/*
 * Reruns the current gtest test in a child process, either as uid 65534 under setpriv with a
 * session bus of its own, or inside a new user and mount namespace under unshare. It then folds
 * the child's result into this process's expectations. Both paths go through rerunThisTest, which
 * filters the child to this one test by name and strips the sharding variables. The namespace
 * child recognizes itself by an environment marker, which stops it from rerunning again.
 */
#include "support/IsolatedRerun.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Set only in the child's environment; when rerunInMountNamespace finds it, it knows it already
// runs inside the namespace and does not recurse.
constexpr char kInNamespace[] = "TX_TEST_IN_MOUNT_NAMESPACE";

// Runs this test again through the wrapper's arguments and reports its failures here.
void rerunThisTest(const QString &wrapper, QStringList arguments,
                   QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        QStringLiteral("%1.%2").arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    // The wrapper's own arguments come first, then this program and a filter naming exactly this
    // test, such as "--gtest_filter=Suite.Case".
    arguments << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_filter=") + name;
    QProcess child;
    child.setProcessEnvironment(environmentForOneTest(environment));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(wrapper, arguments);
    EXPECT_TRUE(child.waitForFinished(180000)) << "the test in its child process did not end";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 alone does not pass: the output must also report one passed test, so a child
    // whose filter matched nothing and printed "0 tests" fails here.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// The environment as this process was started, before any fixture changed it.
QProcessEnvironment startEnvironment()
{
    QProcessEnvironment environment;
    // /proc/self/environ holds the environment given at exec, which later qputenv calls leave
    // unchanged. If it cannot be read, the current environment is used instead.
    QFile given(QStringLiteral("/proc/self/environ"));
    if (!given.open(QIODevice::ReadOnly))
        return QProcessEnvironment::systemEnvironment();
    for (const QByteArray &entry : given.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        // Entries are NUL-separated "name=value"; a piece with no '=' or one starting with it is
        // skipped, including the empty piece after the final NUL.
        if (equals > 0)
            environment.insert(QString::fromLocal8Bit(entry.left(equals)),
                               QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return environment;
}

}  // namespace

QProcessEnvironment environmentForOneTest(QProcessEnvironment environment)
{
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    return environment;
}

bool rerunAsAnotherUser(const QMap<QString, QString> &extraEnvironment)
{
    if (::geteuid() != 0)
        return false;
    // The child makes its own sandbox and session bus: it starts from the environment this
    // process was given, not the roots a fixture moved into folders only root may enter, and
    // root's session bus refuses another user.
    QProcessEnvironment environment = startEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    // Applied after the removal and HOME above, so a caller's entry for HOME or the bus address
    // wins.
    for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
        environment.insert(it.key(), it.value());
    // setpriv drops to uid and gid 65534 with no supplementary groups; dbus-run-session then
    // starts the test program under a session bus of its own.
    rerunThisTest(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                   QStringLiteral("--"), QStringLiteral("dbus-run-session"), QStringLiteral("--")},
                  environment);
    return true;
}

MountNamespace rerunInMountNamespace()
{
    if (qEnvironmentVariableIsSet(kInNamespace))
        return MountNamespace::Child;
    const QStringList unshare{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                              QStringLiteral("--")};
    // A trial run of "true" checks that the machine allows the namespace. Any nonzero result,
    // including unshare failing to start, returns CannotMount without running the test.
    if (QProcess::execute(QStringLiteral("unshare"), unshare + QStringList{QStringLiteral("true")}) != 0)
        return MountNamespace::CannotMount;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInNamespace), QStringLiteral("1"));
    // The same unshare arguments as the trial, with the test program placed after "--".
    rerunThisTest(QStringLiteral("unshare"), unshare, environment);
    return MountNamespace::Parent;
}
