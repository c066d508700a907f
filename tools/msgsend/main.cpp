// msgsend: speaks the client's and the monitor's message connection.
//
//   msgsend send --from NAME --to NAME --type N [--text TEXT | --field KEY=VALUE ...]
//   msgsend listen --as NAME [--count N] [--wait SECONDS]
//
// See README.md next to this file.

#include "common/context/ProgramContext.h"
#include "common/messaging/IPCMessage.h"
#include "common/messaging/IPCMessageDelegate.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/messaging/RemoteMessageConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

// Returned for a wrong command line, apart from the 1 that a failed send or listen gives.
constexpr int kUsageError = 2;

// Prints to stderr with the program's prefix and hands back the status, so a caller can end with
// return fail(...).
int fail(const QString &text, int status = 1)
{
    std::fprintf(stderr, "msgsend: %s\n", qPrintable(text));
    return status;
}

// --text gives a text payload, --field KEY=VALUE (repeated) a dictionary; no payload is "".
QVariant payloadFrom(const QCommandLineParser &parser)
{
    const QStringList fields = parser.values(QStringLiteral("field"));
    // Any --field makes the payload a dictionary, and --text is then ignored.
    if (fields.isEmpty())
        return parser.value(QStringLiteral("text"));
    QVariantMap dictionary;
    for (const QString &field : fields)
        dictionary.insert(field.section('=', 0, 0), field.section('=', 1));
    return dictionary;
}

int sendOne(const QCommandLineParser &parser)
{
    bool typeIsNumber = false;
    // The ok flag tells an absent or non-numeric --type apart from a real 0.
    const int type = parser.value(QStringLiteral("type")).toInt(&typeIsNumber);
    const QString to = parser.value(QStringLiteral("to"));
    if (!typeIsNumber || to.isEmpty())
        return fail(QStringLiteral("send needs --to NAME and a numeric --type"), kUsageError);
    const std::optional<QVariantList> message =
        // Any number goes, so that a test can also send a type no program knows.
        IPCMessage::build(payloadFrom(parser), IPCMessageType(type), parser.value(QStringLiteral("from")), to);
    // Uses the messaging module's own timeouts, so a send here waits as the programs' own sends
    // do.
    RemoteMessageConnection connection(MessageSendingModule::kRequestTimeout, MessageSendingModule::kReplyTimeout);
    connection.setTarget(to);
    QString error;
    // A failed send prints the connection's reason and ends with status 1.
    if (!connection.send(IPCMessage::encode(*message), &error))
        return fail(error);
    return 0;
}

// Prints each message as a JSON array on a line of its own; quits after the wanted count.
class PrintingDelegate : public IPCMessageDelegate
{
public:
    explicit PrintingDelegate(int wanted)
        : mWanted(wanted)
    {}

    void didReceiveIPCMessage(const QVariantList &message) override
    {
        // Compact JSON keeps each message on exactly one output line, so a reader can take it line
        // by line.
        const QByteArray line = QJsonDocument(QJsonArray::fromVariantList(message)).toJson(QJsonDocument::Compact);
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
        // The quit is queued, so it runs only after this call returns to the event loop. The test
        // is equality, so it fires once, on the wanted message.
        if (++mReceived == mWanted)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    const int mWanted;
    std::atomic<int> mReceived{0};
};

int listen(const QCommandLineParser &parser)
{
    const QString name = parser.value(QStringLiteral("as"));
    // Defaults to "1" from the option list; a non-number gives 0 and is refused below.
    const int count = parser.value(QStringLiteral("count")).toInt();
    const int waitSeconds = parser.value(QStringLiteral("wait")).toInt();
    if (name.isEmpty() || count < 1)
        return fail(QStringLiteral("listen needs --as NAME and a --count of 1 or more"), kUsageError);
    PrintingDelegate delegate(count);
    MessageSendingModule module;
    module.setDelegate(&delegate);
    // With an empty second name the module is set up to receive under the given name.
    if (!module.setupConnection(name, QString()))
        return fail(QStringLiteral("cannot listen as %1").arg(name));
    // Printed and flushed only once the connection is set up, so a script can wait for this line
    // before it sends.
    std::printf("listening as %s\n", qPrintable(name));
    std::fflush(stdout);
    // A timeout ends with 1, while receiving the full count ends with the 0 of quit; 0 seconds
    // sets no timer and waits for ever.
    if (waitSeconds > 0)
        QTimer::singleShot(waitSeconds * 1000, [] { QCoreApplication::exit(1); });
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The messaging module reports a refused frame through the program's shared logger.
    if (!ProgramContext::textTableReadable())
        return 1;
    // Lives for the whole of main, so it outlasts both commands.
    ProgramContext program;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends or receives one message of the client-monitor connection."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("send or listen"));
    parser.addOptions({
        {QStringLiteral("from"), QStringLiteral("Sender's own name, item 3 of the message."), QStringLiteral("name")},
        {QStringLiteral("to"), QStringLiteral("Name to send to, item 4 of the message."), QStringLiteral("name")},
        {QStringLiteral("type"), QStringLiteral("Message type, a number."), QStringLiteral("number")},
        {QStringLiteral("text"), QStringLiteral("Text payload (default \"\")."), QStringLiteral("text")},
        {QStringLiteral("field"), QStringLiteral("Dictionary payload entry; repeat for more."),
         QStringLiteral("key=value")},
        {QStringLiteral("as"), QStringLiteral("Name to listen under."), QStringLiteral("name")},
        {QStringLiteral("count"), QStringLiteral("Messages to receive before ending."), QStringLiteral("number"),
         QStringLiteral("1")},
        {QStringLiteral("wait"), QStringLiteral("Seconds to wait before giving up (0: for ever)."),
         QStringLiteral("seconds"), QStringLiteral("0")},
    });
    parser.process(app);
    // With no positional argument value(0) is "", which falls through to the usage error.
    const QString command = parser.positionalArguments().value(0);
    if (command == QLatin1String("send"))
        return sendOne(parser);
    if (command == QLatin1String("listen"))
        return listen(parser);
    return fail(QStringLiteral("the command is send or listen"), kUsageError);
}
