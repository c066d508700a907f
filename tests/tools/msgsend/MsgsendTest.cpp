/*
 * Runs the msgsend tool as a second process and checks it against MessageSendingModule endpoints
 * set up in the test. "send" delivers a message to a module and exits 1 when the recipient cannot
 * be reached. "listen" prints a "listening as" line, then one JSON line per message received.
 * Tests wait for that first line before sending, so nothing is sent before the listener exists.
 * Every wait on the process is bounded by one shared patience.
 */
#include "common/messaging/MessageSendingModule.h"
#include "platform/LocalMessageConnection.h"
#include "support/IPCMessageRecorder.h"
#include "support/SandboxFixture.h"

#include <QJsonDocument>
#include <QProcess>

namespace {

// Bound on each start, finish and read wait, so a hung tool fails the test instead of stalling it.
constexpr int kProcessPatienceMs = 10000;

// The tool runs as a second process of the same user, in the test's sandbox.
class MsgsendTest : public SandboxFixture
{
protected:
    // The tool is looked up in the folder the TX_BIN_DIR environment variable names.
    static QString tool() { return qEnvironmentVariable("TX_BIN_DIR") + "/msgsend"; }

    static void start(QProcess &process, const QStringList &arguments)
    {
        process.start(tool(), arguments);
        EXPECT_TRUE(process.waitForStarted(kProcessPatienceMs)) << qPrintable(process.errorString());
    }

    // Waits for the tool to finish and returns its exit code. Standard error is collected only
    // when a buffer is passed in.
    static int run(const QStringList &arguments, QByteArray *errorOutput = nullptr)
    {
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(kProcessPatienceMs));
        if (errorOutput)
            *errorOutput = process.readAllStandardError();
        return process.exitCode();
    }

    // Waits until a whole line is buffered. On timeout it returns an empty array, which the
    // callers' comparisons then fail on.
    static QByteArray readLine(QProcess &process)
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(kProcessPatienceMs))
                return {};
        }
        return process.readLine().trimmed();
    }

    // Both names come from the same serial and user, so the tool and the module address one
    // another.
    const QString mClient = MessageSendingModule::clientName("SERIAL", "alice");
    const QString mMonitor = MessageSendingModule::monitorName("SERIAL", "alice");
};

TEST_F(MsgsendTest, SendsAMessageToAModuleOfAnotherProcess)
{
    IPCMessageRecorder atClient;
    MessageSendingModule client;
    client.setDelegate(&atClient);
    ASSERT_TRUE(client.setupConnection(mClient, mMonitor));

    // The recorder lists text, type, sender and recipient, in that order.
    EXPECT_EQ(run({"send", "--from", mMonitor, "--to", mClient, "--type", "8", "--text", "1"}), 0);
    ASSERT_TRUE(atClient.waitForMessages(1));
    EXPECT_EQ(atClient.messages(), (QVariantList{QVariantList{"1", "8", mMonitor, mClient}}));
}

TEST_F(MsgsendTest, ReportsAMessageNobodyReceives)
{
    QByteArray errorOutput;
    // No module is set up under mClient, so the send fails with exit code 1 and names that client.
    EXPECT_EQ(run({"send", "--from", mMonitor, "--to", mClient, "--type", "3"}, &errorOutput), 1);
    EXPECT_TRUE(errorOutput.contains("cannot reach " + mClient.toUtf8())) << errorOutput.constData();
}

TEST_F(MsgsendTest, ReceivesWhatAModuleSends)
{
    QProcess listener;
    start(listener, {"listen", "--as", mMonitor, "--count", "1", "--wait", "10"});
    ASSERT_EQ(readLine(listener), "listening as " + mMonitor.toUtf8());

    MessageSendingModule client;
    client.setupConnection(mClient, mMonitor);
    client.sendIPCMessage(QVariantMap{{"AccountType", "Business"}}, IPCMessageType::DesktopNotification, true);

    // Each line holds the payload, the type as a string, the sender and the recipient.
    const QJsonDocument received = QJsonDocument::fromJson(readLine(listener));
    EXPECT_EQ(received.toVariant(),
              QVariant(QVariantList{QVariantMap{{"AccountType", "Business"}}, "1", mClient, mMonitor}));
    EXPECT_TRUE(listener.waitForFinished(kProcessPatienceMs));
    EXPECT_EQ(listener.exitCode(), 0);
}

TEST_F(MsgsendTest, AListenerRefusesAFrameItCannotReadAndGoesOn)
{
    QProcess listener;
    start(listener, {"listen", "--as", mMonitor, "--count", "1", "--wait", "10"});
    ASSERT_EQ(readLine(listener), "listening as " + mMonitor.toUtf8());

    // A frame whose body is no message: refused, and the listener keeps serving.
    QString error;
    // A raw connection skips MessageSendingModule so that it can send a body that is not a
    // message. The call's outcome is not checked; what matters is what the listener does next.
    auto raw = LocalMessageConnection::open(mMonitor, std::chrono::milliseconds(kProcessPatienceMs), &error);
    ASSERT_TRUE(raw) << qPrintable(error);
    raw->call("not a message", std::chrono::milliseconds(kProcessPatienceMs),
              std::chrono::milliseconds(kProcessPatienceMs), &error);

    MessageSendingModule client;
    client.setupConnection(mClient, mMonitor);
    // The bad frame does not use up the listener's count of 1: this message is still received, and
    // the listener then exits normally with code 0.
    client.sendIPCMessage(QStringLiteral("after"), IPCMessageType::Hello, true);
    const QJsonDocument received = QJsonDocument::fromJson(readLine(listener));
    EXPECT_EQ(received.toVariant(), QVariant(QVariantList{"after", "3", mClient, mMonitor}));
    EXPECT_TRUE(listener.waitForFinished(kProcessPatienceMs));
    EXPECT_EQ(listener.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(listener.exitCode(), 0);
}

}  // namespace
