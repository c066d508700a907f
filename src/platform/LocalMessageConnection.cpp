/*
 * Connects a sender to a named endpoint and carries one framed message at a time. It opens a
 * non-blocking local stream socket to the path derived from the name and retries the connect while
 * the listener's backlog is full, until the request deadline. It then keeps the connection only
 * when the peer runs as this process's effective user. call() writes the framed message, then
 * waits for the other side's empty answer. peerHungUp() looks at the socket without waiting.
 */
#include "platform/LocalMessageConnection.h"

#include "platform/MessageEndpoints.h"
#include "platform/MessageFraming.h"

#include <cerrno>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using MessageFraming::Clock;

namespace {

// A listener's full backlog makes a non-blocking connect fail at once; it is
// tried again until the deadline.
constexpr std::chrono::milliseconds kBusyListenerRetry{5};

bool connectBefore(int fd, const QString &socketPath, Clock::time_point deadline, QString *error)
{
    const sockaddr_un address = MessageEndpoints::socketAddress(socketPath);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Only a full backlog (EAGAIN) is retried, every 5 ms; any other error, or EAGAIN once the
        // deadline has passed, ends the attempt.
        if (errno != EAGAIN || Clock::now() >= deadline) {
            *error = errno == EAGAIN ? QStringLiteral("the listener is busy") : MessageFraming::systemError();
            return false;
        }
        std::this_thread::sleep_for(kBusyListenerRetry);
    }
}

}  // namespace

std::unique_ptr<LocalMessageConnection>
LocalMessageConnection::open(const QString &name, std::chrono::milliseconds requestTimeout, QString *error)
{
    const std::optional<QString> socketPath = MessageEndpoints::socketPath(name, error);
    if (!socketPath)
        return nullptr;
    UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    QString reason;
    // When socket() itself failed, errno still holds its reason, so systemError() gives it.
    if (!socket.isValid() || !connectBefore(socket.get(), *socketPath, Clock::now() + requestTimeout, &reason)) {
        *error =
            QStringLiteral("cannot reach %1: %2").arg(name, socket.isValid() ? reason : MessageFraming::systemError());
        return nullptr;
    }
    // Messages may carry commands; only a listener of this same user gets them.
    const std::optional<uid_t> user = MessageFraming::peerUser(socket.get());
    // A peer whose credentials cannot be read gives an empty optional, which never equals a user
    // id, so it is refused as well.
    if (user != ::geteuid()) {
        *error = QStringLiteral("the listener of %1 belongs to another user").arg(name);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<LocalMessageConnection>(new LocalMessageConnection(std::move(socket)));
}

bool LocalMessageConnection::call(const QByteArray &message, std::chrono::milliseconds requestTimeout,
                                  std::chrono::milliseconds replyTimeout, QString *error)
{
    if (quint64(message.size()) > MessageFraming::kMaxMessageBytes) {
        *error = QStringLiteral("a message of %1 bytes is over the limit of %2 bytes")
                     .arg(message.size())
                     .arg(MessageFraming::kMaxMessageBytes);
        return false;
    }
    // The && makes the reply deadline start only once the whole message is written: with a request
    // timeout of 2 s and a reply timeout of 30 s, writing may take up to 2 s and the answer then
    // has 30 s from that moment.
    return MessageFraming::writeAll(mSocket.get(), MessageFraming::frame(message), Clock::now() + requestTimeout,
                                    error) &&
           MessageFraming::readAnswer(mSocket.get(), Clock::now() + replyTimeout, error);
}

bool LocalMessageConnection::peerHungUp() const
{
    pollfd entry{mSocket.get(), POLLRDHUP, 0};
    // A zero timeout makes this a check that never blocks; POLLHUP and POLLERR are reported even
    // though only POLLRDHUP is asked for.
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}
