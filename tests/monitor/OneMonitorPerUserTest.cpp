// One monitor per user: a second one started beside the first hands over to
// it and ends, and the first still answers the client.

#include "support/IPCMessageRecorder.h"
#include "support/SandboxFixture.h"

#include "common/messaging/IPCMessageType.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathStandardizer.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class OneMonitorPerUserTest : public SandboxFixture
{
protected:
    void TearDown() override
    {
        for (QProcess *monitor : {&mFirst, &mSecond})
            if (monitor->state() != QProcess::NotRunning) {
                monitor->terminate();
                if (!monitor->waitForFinished(10000))
                    monitor->kill();
                monitor->waitForFinished(5000);
            }
        mClient.reset();
        SandboxFixture::TearDown();
    }

    static void start(QProcess &monitor)
    {
        monitor.setProgram(qEnvironmentVariable("TX_BIN_DIR") + "/TarnixVidezudMonitor");
        monitor.setProcessChannelMode(QProcess::ForwardedChannels);
        monitor.start();
        ASSERT_TRUE(monitor.waitForStarted(10000));
    }

    // Listens in the client's place; the monitor greets it when it starts.
    void listenAsClient()
    {
        mClient = std::make_unique<MessageSendingModule>();
        mClient->setDelegate(&mMessages);
        const QString machine = QLUtility::machineID();
        ASSERT_TRUE(
            mClient->setupConnection(MessageSendingModule::clientName(machine, MessageSendingModule::loginName()),
                                     MessageSendingModule::monitorName(machine, MessageSendingModule::loginName())));
    }

    // Waits for one more message of the type than `seen`.
    bool waitForMessageOfType(IPCMessageType type, int seen)
    {
        for (int count = int(mMessages.messages().size()) + 1;; ++count) {
            if (typeCount(type) > seen)
                return true;
            if (!mMessages.waitForMessages(count, std::chrono::seconds(30)))
                return typeCount(type) > seen;
        }
    }
    int typeCount(IPCMessageType type) const
    {
        int count = 0;
        for (const QVariant &message : mMessages.messages())
            count += IPCMessage::typeOf(message.toList()) == type;
        return count;
    }

    QProcess mFirst;
    QProcess mSecond;
    IPCMessageRecorder mMessages;
    std::unique_ptr<MessageSendingModule> mClient;
};

TEST_F(OneMonitorPerUserTest, ASecondMonitorHandsOverAndEndsAndTheFirstStillAnswers)
{
    listenAsClient();
    start(mFirst);
    ASSERT_TRUE(waitForMessageOfType(IPCMessageType::Hello, 0)) << "the first monitor greets the client";
    // Its answer comes from its event loop, so the first monitor has done its start (and read
    // its own launch word) before the second's word is written.
    mClient->sendIPCMessage(QString(), IPCMessageType::Hello, false);
    ASSERT_TRUE(waitForMessageOfType(IPCMessageType::HelloAnswer, 0)) << "the first monitor answers";

    // The second hands its launch word over as the client's notification does; the bus carries it to every program.
    DistributedNotificationCenter bus;
    QStringList handedOver;
    QObject::connect(&bus, &DistributedNotificationCenter::notificationReceived,
                     [&handedOver](const QString &name, const QString &object) {
                         if (name == QLatin1String("TarnixPortableOpenPreferencesNotification"))
                             handedOver << object;
                     });
    const QString launchFile = PathStandardizer::standardizePath(QLLocalizedString("MonitorLaunchFilePath"));
    writeText(launchFile, "ViewExclude");
    start(mSecond);
    ASSERT_TRUE(mSecond.waitForFinished(30000)) << "a second monitor of the user ends";
    EXPECT_EQ(mSecond.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(mSecond.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(launchFile)) << "its launch word was taken";
    waitUntil([&] { return !handedOver.isEmpty(); }, 30000);
    EXPECT_EQ(handedOver, QStringList{"ViewExclude"}) << "and handed to the first";
    EXPECT_EQ(typeCount(IPCMessageType::Hello), 1) << "the second never took the monitor's name";

    ASSERT_EQ(mFirst.state(), QProcess::Running);
    mClient->sendIPCMessage(QString(), IPCMessageType::Hello, false);
    EXPECT_TRUE(waitForMessageOfType(IPCMessageType::HelloAnswer, 1)) << "the first monitor still answers";
}

}  // namespace
