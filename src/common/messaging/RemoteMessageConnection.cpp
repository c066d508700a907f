/*
 * Keeps one shared local connection to the named target and sends encoded messages over it under
 * one mutex, so target changes, sends and the connected check never overlap. send opens the
 * connection lazily through callOnce and drops it after any failed call. It repeats a message
 * once, and only when the connection came from an earlier send and the peer is reported to have
 * hung up. sendAlone opens its own connection and takes the lock only to copy the target.
 */
#include "common/messaging/RemoteMessageConnection.h"

#include "platform/LocalMessageConnection.h"

RemoteMessageConnection::RemoteMessageConnection(std::chrono::milliseconds requestTimeout,
                                                 std::chrono::milliseconds replyTimeout)
    : mRequestTimeout(requestTimeout)
    , mReplyTimeout(replyTimeout)
{}

RemoteMessageConnection::~RemoteMessageConnection() = default;

QString RemoteMessageConnection::target() const
{
    std::lock_guard lock(mSendLock);
    return mTarget;
}

void RemoteMessageConnection::setTarget(const QString &name)
{
    std::lock_guard lock(mSendLock);
    // Only a changed name drops the connection; setting the same name again keeps it open.
    if (name != mTarget)
        mConnection.reset();
    mTarget = name;
}

bool RemoteMessageConnection::send(const QByteArray &message, QString *error)
{
    std::lock_guard lock(mSendLock);
    // Made by an earlier send, the connection may lead to a program that has ended since.
    const bool madeEarlier = mConnection != nullptr;
    bool peerEnded = false;
    if (callOnce(message, error, &peerEnded))
        return true;
    // A connection opened by this very send, or a failure other than a hang-up, ends the send with
    // the first reason; only the retry can replace it.
    return madeEarlier && peerEnded && callOnce(message, error, &peerEnded);
}

bool RemoteMessageConnection::callOnce(const QByteArray &message, QString *error, bool *peerEnded)
{
    if (!mConnection)
        mConnection = LocalMessageConnection::open(mTarget, mRequestTimeout, error);
    if (!mConnection)
        return false;
    if (mConnection->call(message, mRequestTimeout, mReplyTimeout, error))
        return true;
    *peerEnded = mConnection->peerHungUp();
    mConnection.reset();
    return false;
}

bool RemoteMessageConnection::sendAlone(const QByteArray &message, QString *error) const
{
    // target() holds the lock only while copying the name, so this call can run while a send is
    // using the shared connection.
    const auto connection = LocalMessageConnection::open(target(), mRequestTimeout, error);
    return connection && connection->call(message, mRequestTimeout, mReplyTimeout, error);
}

bool RemoteMessageConnection::isConnected() const
{
    std::lock_guard lock(mSendLock);
    return mConnection != nullptr;
}
