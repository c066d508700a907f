/*
 * Ties the messaging pieces of one process together. setupConnection stores the own and remote
 * names and starts a LocalMessageListener whose handlers feed receive and trace. receive decodes
 * the bytes and hands the message to the delegate on the listening thread. sendIPCMessage builds
 * the message at call time and runs its send on one of two pools; each send encodes the list and
 * passes it to mRemoteConnection. The own name sits in a Guarded value and the delegate in an
 * atomic, because the listening thread and the sending threads read them while the owner may set
 * them.
 */
#include "common/messaging/MessageSendingModule.h"

#include "common/logging/QLBackupProgressLogger.h"
#include "common/messaging/IPCMessage.h"
#include "common/messaging/IPCMessageDelegate.h"
#include "platform/LocalMessageListener.h"
#include "platform/MessageFraming.h"
#include "platform/PathTemplate.h"

#include <QDir>

#include <exception>

namespace {

// Enough threads that a message sent on a thread of its own starts at once,
// whatever else is being sent.
constexpr int kMaxMessageThreads = 64;

}  // namespace

// The client and monitor names differ only in the "AM"/"MA" marker, so each side can derive the
// other's name from the same machine ID and login name.
QString MessageSendingModule::clientName(const QString &machineID, const QString &loginName)
{
    return PathTemplate::fillTemplate(QStringLiteral("TarnixPortableAM%@%@"), {machineID, loginName});
}

QString MessageSendingModule::monitorName(const QString &machineID, const QString &loginName)
{
    return PathTemplate::fillTemplate(QStringLiteral("TarnixPortableMA%@%@"), {machineID, loginName});
}

QString MessageSendingModule::loginName()
{
    // When USER is unset or empty, the last component of the home directory path is used instead.
    const QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? QDir::home().dirName() : name;
}

MessageSendingModule::MessageSendingModule(std::chrono::milliseconds requestTimeout,
                                           std::chrono::milliseconds replyTimeout)
    : mRequestTimeout(requestTimeout)
    , mReplyTimeout(replyTimeout)
    , mRemoteConnection(requestTimeout, replyTimeout)
{
    // With one thread and no expiry, queued sends go strictly in order, and that thread stays
    // alive between sends.
    mSenderThread.setMaxThreadCount(1);
    mSenderThread.setExpiryTimeout(-1);
    // Up to 64 messages can each run on their own thread at the same time.
    mMessageThreads.setMaxThreadCount(kMaxMessageThreads);
}

MessageSendingModule::~MessageSendingModule()
{
    // Queued sends that have not started are dropped; only the running ones are waited for. The
    // listener is reset last, which stops calls into receive, whose handlers hold this pointer.
    mSenderThread.clear();
    mSenderThread.waitForDone();
    mMessageThreads.waitForDone();
    mLocalConnection.reset();
}

bool MessageSendingModule::setupConnection(const QString &localName, const QString &remoteName)
{
    MessageFraming::ignoreBrokenPipeSignal();
    setLocalHost(localName);
    setRemoteHost(remoteName);
    // The old listener is dropped before the new one listens, so a repeated call does not have to
    // compete with its own previous listener.
    mLocalConnection.reset();
    const LocalMessageListener::Settings settings{mRequestTimeout, mReplyTimeout};
    // The first handler returns "" when the bytes were taken and a decode reason otherwise; the
    // second traces the listener's own problems.
    LocalMessageListener::Handlers handlers{
        [this](const QByteArray &bytes) { return receive(bytes); },
        [this](const QString &reason) { trace(reason); },
    };
    QString error;
    mLocalConnection = LocalMessageListener::listen(localName, settings, std::move(handlers), &error);
    if (!mLocalConnection)
        trace(QStringLiteral("cannot listen: %1").arg(error));
    return mLocalConnection != nullptr;
}

void MessageSendingModule::setDelegate(IPCMessageDelegate *delegate) { mDelegate = delegate; }

IPCMessageDelegate *MessageSendingModule::delegate() const { return mDelegate; }

void MessageSendingModule::sendIPCMessage(const QVariant &payload, IPCMessageType type, bool runInThread,
                                          Delivered delivered)
{
    // The own and remote names are read now, when the message is built, not later when the queued
    // send runs.
    const std::optional<QVariantList> message = IPCMessage::build(payload, type, getLocalHost(), getRemoteHost());
    if (!message) {
        trace(QStringLiteral("nothing sent: the payload of a message of type %1 is neither a text nor a dictionary")
                  .arg(int(type)));
        return;
    }
    // The same flag later picks sendAlone, so a message on its own thread also travels on its own
    // connection, while queued messages use the module's shared connection.
    QThreadPool &thread = runInThread ? mMessageThreads : mSenderThread;
    // The lambda holds a copy of the message, and delivered runs on the pool thread, not on the
    // caller's thread.
    thread.start([this, message = *message, runInThread, delivered = std::move(delivered)] {
        const bool sent = sendMessageInternal(message, runInThread);
        if (delivered)
            delivered(sent);
    });
}

void MessageSendingModule::finishSends()
{
    // Unlike the destructor, this drops nothing: it waits for queued sends as well as running
    // ones.
    mSenderThread.waitForDone();
    mMessageThreads.waitForDone();
}

void MessageSendingModule::didReceiveDataFromOtherProcess(const QVariantList &message)
{
    // The atomic is loaded once into a local, so a setDelegate(nullptr) made at the same time
    // cannot leave a null pointer between the check and the call.
    if (IPCMessageDelegate *delegate = mDelegate)
        delegate->didReceiveIPCMessage(message);
}

QString MessageSendingModule::getLocalHost() const { return mLocalhost.get(); }

void MessageSendingModule::setLocalHost(const QString &name) { mLocalhost.set(name); }

QString MessageSendingModule::getRemoteHost() const { return mRemoteConnection.target(); }

void MessageSendingModule::setRemoteHost(const QString &name) { mRemoteConnection.setTarget(name); }

QString MessageSendingModule::receive(const QByteArray &bytes)
{
    QString reason;
    const std::optional<QVariantList> message = IPCMessage::decode(bytes, &reason);
    // The reason goes back to the listener; the delegate never sees bytes that did not decode.
    if (!message)
        return reason;
    // A failing handler must not take the listening thread down with it.
    try {
        didReceiveDataFromOtherProcess(*message);
    } catch (const std::exception &error) {
        // After decode, value(1) is always the type text, because the shape check guaranteed four
        // items.
        trace(QStringLiteral("the handler of a message of type %1 failed: %2")
                  .arg(message->value(1).toString(), QString::fromLocal8Bit(error.what())));
    } catch (...) {
        trace(QStringLiteral("the handler of a message of type %1 failed").arg(message->value(1).toString()));
    }
    // A message whose handler threw still counts as taken, so the listener gets an empty reason.
    return {};
}

bool MessageSendingModule::sendMessageInternal(const QVariantList &message, bool alone)
{
    QString error;
    const QByteArray bytes = IPCMessage::encode(message);
    const bool sent = alone ? mRemoteConnection.sendAlone(bytes, &error) : mRemoteConnection.send(bytes, &error);
    // A failed send is only traced; nothing retries it.
    if (!sent)
        trace(QStringLiteral("message of type %1 lost: %2").arg(message.value(1).toString(), error));
    return sent;
}

void MessageSendingModule::trace(const QString &text) const
{
    // Every trace line starts with this process's own name, which tells the client's lines apart
    // from the monitor's in the shared log.
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(
        QStringLiteral("Messaging %1: %2").arg(getLocalHost(), text), true);
}
