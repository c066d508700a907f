/*
 * Tests MessageSendingModule, and the IPC message pieces beneath it, by pairing two modules inside
 * one process: one listens under the monitor name and one under the client name, each sending to
 * the other. Received messages are gathered by an IPCMessageRecorder set as the delegate, and
 * tests wait on that recorder. Failures that are not returned to the caller are read from the
 * trace file named by the InteractiveTraceFilePath text, which waitForTrace polls. Each message
 * travels as a four-item list (payload, type number as text, sender name, receiver name), which
 * message() builds for comparisons. Some tests go below the module to send raw bytes through
 * RemoteMessageConnection or LocalMessageConnection.
 */
#include "common/messaging/MessageSendingModule.h"
#include "common/messaging/IPCMessage.h"
#include "common/messaging/RemoteMessageConnection.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/LocalMessageConnection.h"
#include "platform/PathStandardizer.h"
#include "platform/PropertyList.h"
#include "support/IPCMessageRecorder.h"
#include "support/SandboxFixture.h"

#include <QElapsedTimer>
#include <QThread>

using namespace std::chrono_literals;

namespace {

// Short where a timeout is what a test is about, patient elsewhere: the machine may be busy.
constexpr std::chrono::milliseconds kShortTimeout = 300ms;
// Both timeouts of every module made by module() use this value.
constexpr std::chrono::milliseconds kPatientTimeout = 5s;
// A fixed machine id, so the names derived from it are predictable.
const QString kMachine = QStringLiteral("C02XYZ");

class MessageSendingModuleTest : public SandboxFixture
{
protected:
    // A module listening under own and sending to other.
    static std::unique_ptr<MessageSendingModule> module(const QString &own, const QString &other,
                                                        IPCMessageDelegate *delegate = nullptr)
    {
        auto result = std::make_unique<MessageSendingModule>(kPatientTimeout, kPatientTimeout);
        result->setDelegate(delegate);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
        // return void; a failure is recorded and the module is returned anyway.
        EXPECT_TRUE(result->setupConnection(own, other));
        return result;
    }

    static QString traceText()
    {
        // The key's value goes through standardizePath before the file is read.
        return QString::fromUtf8(
            readText(PathStandardizer::standardizePath(QLLocalizedString(QStringLiteral("InteractiveTraceFilePath")))));
    }

    static bool waitForTrace(const QString &part)
    {
        // Rereads the whole file every 10 ms until the text appears; returns false once
        // IPCMessageRecorder::kPatience has passed.
        QElapsedTimer clock;
        clock.start();
        while (!traceText().contains(part)) {
            if (clock.elapsed() > std::chrono::milliseconds(IPCMessageRecorder::kPatience).count())
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    static QVariantList message(const QVariant &payload, const QString &type, const QString &from, const QString &to)
    {
        // Item order matches the list as it travels.
        return {payload, type, from, to};
    }

    const QString mClient = MessageSendingModule::clientName(kMachine, QStringLiteral("alice"));
    const QString mMonitor = MessageSendingModule::monitorName(kMachine, QStringLiteral("alice"));
};

TEST_F(MessageSendingModuleTest, NamesFollowThePairOfTheMachineAndLogin)
{
    EXPECT_EQ(mClient, "TarnixPortableAMC02XYZalice");
    EXPECT_EQ(mMonitor, "TarnixPortableMAC02XYZalice");
}

TEST(IPCMessageType, EveryTypeTravelsAsItsNumberAndIsReadBack)
{
    const struct
    {
        IPCMessageType type;
        const char *wire;
    } cases[] = {
        {IPCMessageType::DesktopNotification, "1"},
        {IPCMessageType::ToolTip, "2"},
        {IPCMessageType::Hello, "3"},
        {IPCMessageType::ClientRunState, "4"},
        {IPCMessageType::ShellCommand, "5"},
        {IPCMessageType::ShellCommandOther, "6"},
        {IPCMessageType::HelloAnswer, "8"},
    };
    for (const auto &c : cases) {
        // build returns an optional list whose item 1 is the type as decimal text.
        const std::optional<QVariantList> built = IPCMessage::build(QString(), c.type, "me", "you");
        ASSERT_TRUE(built);
        EXPECT_EQ(built->at(1), QString(c.wire));
        EXPECT_EQ(IPCMessage::typeOf(*built), c.type) << c.wire;
    }
    // 7 names no type listed above, yet typeOf still returns it as a type rather than failing.
    EXPECT_EQ(IPCMessage::typeOf({QString(), "7"}), IPCMessageType(7))
        << "an unknown number is the receiver's to ignore";
    // Text that is not a number, or a list too short to hold a type, gives an empty optional.
    EXPECT_FALSE(IPCMessage::typeOf({QString(), "hello"}));
    EXPECT_FALSE(IPCMessage::typeOf({QString()}));
}

TEST_F(MessageSendingModuleTest, AMessageArrivesAsFourItemsWithTheSendersNames)
{
    IPCMessageRecorder atMonitor;
    auto monitor = module(mMonitor, mClient, &atMonitor);
    auto client = module(mClient, mMonitor);
    const QVariantMap notification{{"SessionLogPath", "/logs/a b.txt"}, {"AccountType", "Business"}};
    client->sendIPCMessage(QStringLiteral("1"), IPCMessageType::HelloAnswer, true);
    // Each send is waited for before the next, so the two messages are compared in a known order.
    ASSERT_TRUE(atMonitor.waitForMessages(1));
    client->sendIPCMessage(notification, IPCMessageType::DesktopNotification, false);
    ASSERT_TRUE(atMonitor.waitForMessages(2));
    // A map payload arrives unchanged, and the module has added the sender and receiver names.
    EXPECT_EQ(atMonitor.messages(),
              (QVariantList{message("1", "8", mClient, mMonitor), message(notification, "1", mClient, mMonitor)}));
}

TEST_F(MessageSendingModuleTest, MessagesOnTheSenderThreadArriveInTheOrderSent)
{
    IPCMessageRecorder atMonitor;
    auto monitor = module(mMonitor, mClient, &atMonitor);
    auto client = module(mClient, mMonitor);
    // Five sends in a row from one thread, with no waiting between them.
    for (int i = 0; i < 5; ++i)
        client->sendIPCMessage(QString::number(i), IPCMessageType::ToolTip, false);
    ASSERT_TRUE(atMonitor.waitForMessages(5));
    QStringList payloads;
    for (const QVariant &received : atMonitor.messages())
        payloads << received.toList().first().toString();
    EXPECT_EQ(payloads, (QStringList{"0", "1", "2", "3", "4"}));
}

TEST_F(MessageSendingModuleTest, AGreetingToAProgramNotRunningIsLostAndTheNextSendReachesIt)
{
    auto client = module(mClient, mMonitor);
    // No monitor is listening yet: the send fails without an error to the caller and leaves only a
    // trace naming type 3 and the target.
    client->sendIPCMessage(QString(), IPCMessageType::Hello, false);
    ASSERT_TRUE(waitForTrace("message of type 3 lost: cannot reach " + mMonitor));
    IPCMessageRecorder atMonitor;
    auto monitor = module(mMonitor, mClient, &atMonitor);
    // The same client reaches the monitor started after its failed send, with no further setup.
    client->sendIPCMessage(QString(), IPCMessageType::Hello, false);
    ASSERT_TRUE(atMonitor.waitForMessages(1));
    EXPECT_EQ(atMonitor.messages(), (QVariantList{message("", "3", mClient, mMonitor)}));
}

// The connection of the sends before leads to the program that ended: the first send after its restart goes
// once more on a new connection, and each message reaches the program listening now once, in order.
TEST_F(MessageSendingModuleTest, AfterTheOtherProgramRestartsEveryMessageReachesTheNewProgramOnce)
{
    IPCMessageRecorder beforeRestart;
    auto monitor = module(mMonitor, mClient, &beforeRestart);
    auto client = module(mClient, mMonitor);
    client->sendIPCMessage(QStringLiteral("before"), IPCMessageType::ToolTip, false);
    ASSERT_TRUE(beforeRestart.waitForMessages(1));

    // Destroys the first monitor; a new one then listens under the same name with its own
    // recorder.
    monitor.reset();
    IPCMessageRecorder afterRestart;
    monitor = module(mMonitor, mClient, &afterRestart);
    client->sendIPCMessage(QStringLiteral("first"), IPCMessageType::ToolTip, false);
    client->sendIPCMessage(QStringLiteral("second"), IPCMessageType::ToolTip, false);
    // The check below reads the messages without waiting, so it relies on finishSends having
    // completed both sends.
    client->finishSends();
    EXPECT_EQ(afterRestart.messages(),
              (QVariantList{message("first", "2", mClient, mMonitor), message("second", "2", mClient, mMonitor)}));
    // The retry on a new connection is not traced as a loss.
    EXPECT_FALSE(traceText().contains("lost")) << qPrintable(traceText());
    // The old recorder saw only "before".
    EXPECT_EQ(beforeRestart.messages().size(), 1);
}

TEST_F(MessageSendingModuleTest, AHandlerSlowerThanTheReplyTimeoutMakesTheSenderDropItsConnection)
{
    IPCMessageRecorder atMonitor;
    // The recorder will not answer until letGo is called.
    atMonitor.hold();  // the handler answers only once the sender has given up
    auto monitor = module(mMonitor, mClient, &atMonitor);
    // A bare connection with kShortTimeout as its second timeout, so the held handler outlasts it.
    RemoteMessageConnection toMonitor(kPatientTimeout, kShortTimeout);
    toMonitor.setTarget(mMonitor);
    const QByteArray greeting = IPCMessage::encode(message("", "3", mClient, mMonitor));
    QString error;
    // Blocks until the short timeout runs out; letGo comes only afterwards, so the answer is late.
    const bool sent = toMonitor.send(greeting, &error);
    atMonitor.letGo();
    EXPECT_FALSE(sent);
    EXPECT_EQ(error, "no answer in time");
    EXPECT_FALSE(toMonitor.isConnected());

    ASSERT_TRUE(atMonitor.waitForMessages(1));  // the slow handler did get it
    // The dropped connection is opened afresh for this send.
    EXPECT_TRUE(toMonitor.send(greeting, &error)) << qPrintable(error);
    EXPECT_TRUE(toMonitor.isConnected());
    // One copy per send: the first, late-answered send was not repeated.
    EXPECT_EQ(atMonitor.messages().size(), 2) << "a handler that was only slow gets no second copy";
}

TEST_F(MessageSendingModuleTest, TwoUsersPairsNeverReceiveEachOthersMessages)
{
    const QString bobClient = MessageSendingModule::clientName(kMachine, QStringLiteral("bob"));
    const QString bobMonitor = MessageSendingModule::monitorName(kMachine, QStringLiteral("bob"));
    // Two pairs on the same machine whose names differ only in the login.
    IPCMessageRecorder aliceMonitorGot, bobMonitorGot;
    auto aliceMonitor = module(mMonitor, mClient, &aliceMonitorGot);
    auto bobMonitorModule = module(bobMonitor, bobClient, &bobMonitorGot);
    auto aliceClient = module(mClient, mMonitor);
    auto bobClientModule = module(bobClient, bobMonitor);
    aliceClient->sendIPCMessage(QStringLiteral("for alice"), IPCMessageType::ToolTip, false);
    bobClientModule->sendIPCMessage(QStringLiteral("for bob"), IPCMessageType::ToolTip, false);
    ASSERT_TRUE(aliceMonitorGot.waitForMessages(1));
    ASSERT_TRUE(bobMonitorGot.waitForMessages(1));
    aliceClient.reset();  // waits for its sends; none may still be under way
    bobClientModule.reset();
    EXPECT_EQ(aliceMonitorGot.messages(), (QVariantList{message("for alice", "2", mClient, mMonitor)}));
    EXPECT_EQ(bobMonitorGot.messages(), (QVariantList{message("for bob", "2", bobClient, bobMonitor)}));
}

TEST_F(MessageSendingModuleTest, MalformedMessagesAreRefusedWithATracedReasonAndListeningGoesOn)
{
    IPCMessageRecorder atMonitor;
    auto monitor = module(mMonitor, mClient, &atMonitor);
    // Encodes a value as a binary property list, the form the monitor accepts.
    const auto binary = [](const QVariant &value) { return PropertyList::toData(value, PropertyList::Format::Binary); };
    const QVariantList good = message("", "3", mClient, mMonitor);
    struct Case
    {
        QByteArray bytes;
        const char *reason;
    };
    // Each case pairs the bytes to send with the reason the trace must give after "refused a
    // message: ". The checks get deeper one at a time: plain text, an XML property list, a binary
    // header with an unreadable body, a map, three items, a number as payload, a list as item 4,
    // and a type that is not a number.
    const Case cases[] = {
        {"just some text", "it is not a binary property list"},
        {PropertyList::toData(good, PropertyList::Format::Xml), "it is not a binary property list"},
        {QByteArray("bplist00") + QByteArray(40, '\xff'), "it cannot be read"},
        {binary(QVariantMap{{"a", "b"}}), "it is not a list"},
        {binary(good.mid(0, 3)), "it holds 3 items instead of 4"},
        {binary(QVariantList{qint64(5), "3", mClient, mMonitor}), "its payload is neither a text nor a dictionary"},
        {binary(QVariantList{"", "3", mClient, QVariantList{}}), "its item 4 is not a text"},
        {binary(QVariantList{"rm -rf ~", "five", mClient, mMonitor}), "its type \"five\" is not a number"},
    };
    for (const Case &c : cases) {
        QString error;
        // Each case opens its own connection straight to the monitor name, so the bytes skip the
        // module's encoding.
        auto connection = LocalMessageConnection::open(mMonitor, kPatientTimeout, &error);
        ASSERT_TRUE(connection) << qPrintable(error);
        // call fails, as the monitor gives no normal answer to a refused message.
        EXPECT_FALSE(connection->call(c.bytes, kPatientTimeout, kPatientTimeout, &error)) << c.reason;
        EXPECT_TRUE(waitForTrace(QStringLiteral("refused a message: ") + c.reason)) << c.reason;
    }
    auto client = module(mClient, mMonitor);
    client->sendIPCMessage(QString(), IPCMessageType::Hello, false);
    ASSERT_TRUE(atMonitor.waitForMessages(1));
    // After every refusal the monitor still receives the good message, and its recorder holds that
    // message alone.
    EXPECT_EQ(atMonitor.messages(), (QVariantList{good}));
}

TEST_F(MessageSendingModuleTest, AHandlerThatThrowsIsTracedAndListeningGoesOn)
{
    struct ThrowingOnce : IPCMessageRecorder
    {
        // exchange(false) returns true only on the first call, so exactly one message throws.
        std::atomic<bool> mThrow = true;
        void didReceiveIPCMessage(const QVariantList &message) override
        {
            if (mThrow.exchange(false))
                throw std::runtime_error("no such window");
            IPCMessageRecorder::didReceiveIPCMessage(message);
        }
    } atMonitor;
    auto monitor = module(mMonitor, mClient, &atMonitor);
    auto client = module(mClient, mMonitor);
    client->sendIPCMessage(QStringLiteral("first"), IPCMessageType::ToolTip, false);
    client->sendIPCMessage(QStringLiteral("second"), IPCMessageType::ToolTip, false);
    ASSERT_TRUE(atMonitor.waitForMessages(1));
    // The first message was thrown away before it was recorded; only the second was kept.
    EXPECT_EQ(atMonitor.messages(), (QVariantList{message("second", "2", mClient, mMonitor)}));
    // The trace names the type and the exception's what() text.
    EXPECT_TRUE(traceText().contains("the handler of a message of type 2 failed: no such window"));
}

TEST_F(MessageSendingModuleTest, APayloadThatIsNeitherTextNorDictionarySendsNothing)
{
    IPCMessageRecorder atMonitor;
    auto monitor = module(mMonitor, mClient, &atMonitor);
    auto client = module(mClient, mMonitor);
    // An empty QVariant and an int are neither text nor a map, so neither is sent; each leaves a
    // trace instead.
    client->sendIPCMessage(QVariant(), IPCMessageType::ClientRunState, true);
    client->sendIPCMessage(QVariant(42), IPCMessageType::ClientRunState, true);
    EXPECT_TRUE(traceText().contains("nothing sent: the payload of a message of type 4")) << qPrintable(traceText());
    client->sendIPCMessage(QStringLiteral("Start"), IPCMessageType::ClientRunState, false);
    ASSERT_TRUE(atMonitor.waitForMessages(1));
    // Resetting waits for the client's sends, so the check below sees all that arrived: only
    // "Start".
    client.reset();
    EXPECT_EQ(atMonitor.messages(), (QVariantList{message("Start", "4", mClient, mMonitor)}));
}

TEST_F(MessageSendingModuleTest, ASecondModuleCannotListenUnderANameInUse)
{
    auto first = module(mClient, mMonitor);
    MessageSendingModule second;
    // mClient is already served by the module named first, so this default-built module cannot
    // listen under it.
    EXPECT_FALSE(second.setupConnection(mClient, mMonitor));
    EXPECT_TRUE(traceText().contains("cannot listen: the name " + mClient + " is served by a running program"))
        << qPrintable(traceText());
}

}  // namespace
