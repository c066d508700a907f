#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

class LocalMessageConnection;

// The sending side of a messaging module: one connection to the other
// process's name, made at the first send and made again at the send after a
// failure. A message the connection could not carry because the program at its
// other end has ended (the other program quit and started again) goes once more,
// on a new connection to the program listening now. Sends run one at a time,
// connecting included.
class RemoteMessageConnection
{
public:
    RemoteMessageConnection(std::chrono::milliseconds requestTimeout, std::chrono::milliseconds replyTimeout);
    ~RemoteMessageConnection();

    QString target() const;
    // A new name drops the connection to the old one.
    void setTarget(const QString &name);

    // Sends the encoded message and waits for the other side's handler. On
    // failure the connection is dropped and the message is lost; the reason
    // is given. A handler that does not answer in time gets no second copy.
    bool send(const QByteArray &message, QString *error);
    // The same on a connection of its own, made and closed for this message:
    // it never waits for a send under way on the shared connection.
    bool sendAlone(const QByteArray &message, QString *error) const;

    bool isConnected() const;

private:
    // Under mSendLock: one call on the shared connection, made when there is none.
    bool callOnce(const QByteArray &message, QString *error, bool *peerEnded);

    const std::chrono::milliseconds mRequestTimeout;
    const std::chrono::milliseconds mReplyTimeout;
    mutable std::mutex mSendLock;
    QString mTarget;
    std::unique_ptr<LocalMessageConnection> mConnection;
};
