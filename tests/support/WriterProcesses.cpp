#include "support/WriterProcesses.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

namespace {

constexpr char kRole[] = "TX_WRITER_ROLE";
constexpr char kStart[] = "TX_WRITER_START";

}  // namespace

void runWritersTogether(const QString &writerTest, const QStringList &roles,
                        const QMap<QString, QString> &extraEnvironment)
{
    QTemporaryDir startFolder;
    const QString start = startFolder.filePath(QStringLiteral("start"));
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString &role : roles) {
        auto writer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kRole), role);
        environment.insert(QString::fromLatin1(kStart), start);
        for (auto entry = extraEnvironment.cbegin(); entry != extraEnvironment.cend(); ++entry)
            environment.insert(entry.key(), entry.value());
        writer->setProcessEnvironment(environment);
        writer->setProcessChannelMode(QProcess::MergedChannels);
        writer->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + writerTest});
        ASSERT_TRUE(writer->waitForStarted());
        writers.push_back(std::move(writer));
    }
    QFile released(start);
    ASSERT_TRUE(released.open(QIODevice::WriteOnly));  // all begin together
    released.close();
    for (const std::unique_ptr<QProcess> &writer : writers) {
        EXPECT_TRUE(writer->waitForFinished(-1));
        const QString output = QString::fromUtf8(writer->readAll());
        EXPECT_EQ(writer->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}

QString writerRole() { return qEnvironmentVariable(kRole); }

void waitForTheStart()
{
    const QString start = qEnvironmentVariable(kStart);
    while (!start.isEmpty() && !QFileInfo::exists(start))
        QThread::msleep(5);
}
