#include "support/SandboxFixture.h"

#include <QDir>
#include <QProcess>

// A program whose text table cannot be read stops with an error before it makes
// or removes anything: without the table every folder it names is its key, a
// path relative to the working folder.
namespace {

using MissingTextTableTest = SandboxFixture;

TEST_F(MissingTextTableTest, EachProgramStopsWithAnErrorAndTouchesNothing)
{
    const QString working = root() + "/working";
    const QString noResources = root() + "/no resources";
    QDir().mkpath(working);
    QDir().mkpath(noResources);
    writeText(working + "/keep.txt", "x");

    for (const char *program : {"TarnixVidezud", "TarnixVidezudMonitor", "TarnixVidezudUninstaller"}) {
        SCOPED_TRACE(program);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TX_RESOURCES", noResources);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(working);
        run.start(qEnvironmentVariable("TX_BIN_DIR") + '/' + program, {});
        ASSERT_TRUE(run.waitForFinished(60000)) << "it did not stop";
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 1);
        EXPECT_TRUE(run.readAllStandardError().contains("its text table could not be read"));
        EXPECT_EQ(QDir(working).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"keep.txt"});
    }
}

}  // namespace
