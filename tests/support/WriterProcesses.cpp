/*
 * Runs this test program again as child processes, each filtered to one test. Role, marker-file
 * paths and the caller's environment are passed to each child through environment variables. A
 * start file that the parent creates only after launching every child releases them together. For
 * one reader and one writer, a "wrote" marker tells the parent that the first write is done, and a
 * "stop" marker ends the writer's loop. The parent waits for each child to exit and turns its exit
 * code and output into expectations of its own.
 */
#include "support/WriterProcesses.h"
#include "support/IsolatedRerun.h"
#include "support/TimeBound.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// Environment variables that carry the role and the marker-file paths to the children.
constexpr char kRole[] = "TX_WRITER_ROLE";
constexpr char kStart[] = "TX_WRITER_START";
// A lone writer's first write is done, and its reader is done.
constexpr char kWrote[] = "TX_WRITER_WROTE";
constexpr char kStop[] = "TX_WRITER_STOP";

using Writers = std::vector<std::unique_ptr<QProcess>>;

// Creates the file if it is missing. The result is false when it cannot be opened, for example for
// an empty path.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

void waitForFile(const QString &path)
{
    // An empty path returns at once, so a writer test run alone never waits. Otherwise it polls
    // every 5 ms with no time limit.
    while (!path.isEmpty() && !QFileInfo::exists(path))
        QThread::msleep(5);
}

// The writers, started and released together.
Writers startWriters(const QString &writerTest, const QStringList &roles, const QMap<QString, QString> &environment,
                     const QString &start)
{
    Writers writers;
    for (const QString &role : roles) {
        auto writer = std::make_unique<QProcess>();
        QProcessEnvironment settings = environmentForOneTest();
        settings.insert(QString::fromLatin1(kRole), role);
        settings.insert(QString::fromLatin1(kStart), start);
        for (auto entry = environment.cbegin(); entry != environment.cend(); ++entry)
            settings.insert(entry.key(), entry.value());
        writer->setProcessEnvironment(settings);
        writer->setProcessChannelMode(QProcess::MergedChannels);
        writer->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + writerTest});
        EXPECT_TRUE(writer->waitForStarted());
        writers.push_back(std::move(writer));
    }
    // Touched only after every child has started, so no writer begins before the last one is
    // launched.
    EXPECT_TRUE(touch(start));  // all begin together
    return writers;
}

void expectAllPassed(const Writers &writers)
{
    for (const std::unique_ptr<QProcess> &writer : writers) {
        // Waits with no time limit.
        EXPECT_TRUE(writer->waitForFinished(-1));
        const QString output = QString::fromUtf8(writer->readAll());
        EXPECT_EQ(writer->exitCode(), 0) << output.toStdString();
        // Also checks the gtest summary: a filter that matched no test still exits 0, but fails
        // here.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

}  // namespace

void runWritersTogether(const QString &writerTest, const QStringList &roles,
                        const QMap<QString, QString> &extraEnvironment)
{
    QTemporaryDir startFolder;
    // startFolder outlives the children, because they are waited for inside this statement.
    expectAllPassed(startWriters(writerTest, roles, extraEnvironment, startFolder.filePath(QStringLiteral("start"))));
}

std::unique_ptr<QProcess> startInRole(const QString &test, const QString &role,
                                      const QMap<QString, QString> &extraEnvironment)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment settings = environmentForOneTest();
    settings.insert(QString::fromLatin1(kRole), role);
    for (auto entry = extraEnvironment.cbegin(); entry != extraEnvironment.cend(); ++entry)
        settings.insert(entry.key(), entry.value());
    process->setProcessEnvironment(settings);
    // Its traces go where the caller's go: a pipe the caller reads only at the end must never fill.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Not waited for: the caller checks that it started.
    process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    return process;
}

QString writerRole() { return qEnvironmentVariable(kRole); }

void waitForTheStart() { waitForFile(qEnvironmentVariable(kStart)); }

void readWhileAnotherProcessWrites(const QString &writerTest, int reads, const std::function<void()> &read,
                                   const QMap<QString, QString> &extraEnvironment)
{
    QTemporaryDir markers;
    QMap<QString, QString> environment = extraEnvironment;
    const QString wrote = markers.filePath(QStringLiteral("wrote"));
    const QString stop = markers.filePath(QStringLiteral("stop"));
    environment.insert(QString::fromLatin1(kWrote), wrote);
    environment.insert(QString::fromLatin1(kStop), stop);
    const Writers writers =
        startWriters(writerTest, {QStringLiteral("writer")}, environment, markers.filePath(QStringLiteral("start")));
    // Stops waiting when the first write is marked, when the writer has exited, or when the scaled
    // bound runs out. Each waitForFinished(5) is a 5 ms poll.
    QDeadlineTimer patience(timeBound(60000));
    while (!QFileInfo::exists(wrote) && writers.front()->state() != QProcess::NotRunning && !patience.hasExpired())
        writers.front()->waitForFinished(5);
    EXPECT_TRUE(QFileInfo::exists(wrote)) << "the writer wrote nothing";
    // The reads run even if the writer ended early; expectAllPassed() then reports its failures.
    for (int i = 0; i < reads; ++i)
        read();
    EXPECT_TRUE(touch(stop));
    expectAllPassed(writers);
}

int writeUntilStopped(const std::function<void(int)> &write)
{
    waitForTheStart();
    const QString stop = qEnvironmentVariable(kStop);
    int writes = 0;
    // A do-while loop, so there is at least one write. When run alone, the empty stop path ends
    // the loop after write(0), and touching the empty "wrote" path just fails.
    do {
        write(writes++);
        if (writes == 1)
            touch(qEnvironmentVariable(kWrote));
    } while (!stop.isEmpty() && !QFileInfo::exists(stop));
    return writes;
}
