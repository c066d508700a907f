#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// The types of the messages between the client, the monitor and the backup
// daemon: the second item of every message, as decimal text. The messaging
// module carries any type; what each one means is settled here, once, for
// every sender and receiver.
enum class IPCMessageType : int
{
    // Daemon -> monitor: a dictionary of notification fields (DesktopNotificationKeys).
    DesktopNotification = 1,
    // Daemon -> monitor: a text, the status item's tool tip.
    ToolTip = 2,
    // Client <-> monitor: "" greets the other program; each side answers a greeting.
    Hello = 3,
    // Daemon -> monitor: "Start" or "Terminate" of a backup run.
    ClientRunState = 4,
    // A text the monitor never runs: no program of this system sends these two.
    ShellCommand = 5,
    ShellCommandOther = 6,
    // Monitor -> client: the answer to a greeting (""), or the restore-destination
    // prompt state ("1" or "0") that shows or hides the client's browse button.
    HelloAnswer = 8,
};

namespace IPCMessage {

// The two payloads of ClientRunState.
inline const QString kRunStart = QStringLiteral("Start");
inline const QString kRunTerminate = QStringLiteral("Terminate");

// The type of a received message; none when it has no type item or that item is
// not a number. A number outside the table comes back as it is: receivers ignore it.
std::optional<IPCMessageType> typeOf(const QVariantList &message);

}  // namespace IPCMessage
