/*
 * Length-prefixed framing over non-blocking local sockets, with every transfer bound to a
 * deadline. Each send or recv uses MSG_DONTWAIT. When a call would block, readyAgain() polls until
 * the socket is ready or the deadline passes, and the loop then goes on from the bytes already
 * moved. An answer is a bare header whose length is zero. The file also reads the peer's user id,
 * formats durations and turns off SIGPIPE for the process.
 */
#include "platform/MessageFraming.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <csignal>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace MessageFraming {
namespace {

// Waits until the socket is ready for the events; false at the deadline.
bool waitUntilReady(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // Rounding up keeps a sliver of time usable: 0.3 ms left becomes a 1 ms poll, where
        // rounding down would give 0 and report late too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, events, 0};
        // When poll times out it returns 0, and the loop recomputes the time left, which is then
        // at most zero. An error or hang-up also counts as ready, so the next recv or send reports
        // it.
        const int ready = ::poll(&entry, 1, int(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// After a call on the socket that moved nothing: whether to try again, as the call was interrupted or
// the socket became ready before the deadline; false with the reason told otherwise.
bool readyAgain(int fd, short events, Clock::time_point deadline, const QString &lateText, QString *error)
{
    // Reads errno from the call that just failed, so nothing may run between that call and this
    // one.
    if (errno == EINTR)
        return true;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        *error = systemError();
        return false;
    }
    if (!waitUntilReady(fd, events, deadline)) {
        *error = lateText;
        return false;
    }
    return true;
}

bool readExactly(int fd, char *data, qsizetype size, Clock::time_point deadline, QString *error)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t count = ::recv(fd, data + done, size_t(size - done), MSG_DONTWAIT);
        if (count > 0) {
            done += count;
            continue;
        }
        // A zero return is an orderly close before all bytes arrived, even when it comes in the
        // middle of the header.
        if (count == 0) {
            *error = QStringLiteral("the other side closed the connection");
            return false;
        }
        if (!readyAgain(fd, POLLIN, deadline, QStringLiteral("no answer in time"), error))
            return false;
    }
    return true;
}

}  // namespace

QByteArray frame(const QByteArray &body)
{
    QByteArray bytes(kHeaderBytes, Qt::Uninitialized);
    // The body's size goes first as a big-endian 32-bit number: "hi" gets 00 00 00 02 in front of
    // its two bytes.
    qToBigEndian(quint32(body.size()), bytes.data());
    return bytes + body;
}

std::optional<quint32> announcedLength(const QByteArray &buffer)
{
    // Gives nothing until a whole header has arrived.
    if (buffer.size() < kHeaderBytes)
        return std::nullopt;
    return qFromBigEndian<quint32>(buffer.constData());
}

bool writeAll(int fd, const QByteArray &bytes, Clock::time_point deadline, QString *error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer show up as an EPIPE error here rather than as a signal.
        const ssize_t count =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count >= 0) {
            done += count;
            continue;
        }
        if (!readyAgain(fd, POLLOUT, deadline, QStringLiteral("the message could not be delivered in time"), error))
            return false;
    }
    return true;
}

bool readAnswer(int fd, Clock::time_point deadline, QString *error)
{
    char header[kHeaderBytes];
    if (!readExactly(fd, header, kHeaderBytes, deadline, error))
        return false;
    // No body is read: any header other than zero is refused.
    if (qFromBigEndian<quint32>(header) != 0) {
        *error = QStringLiteral("the other side gave an unexpected answer");
        return false;
    }
    return true;
}

std::optional<uid_t> peerUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // The size check refuses a credentials structure shorter than expected.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return std::nullopt;
    return credentials.uid;
}

QString secondsText(std::chrono::milliseconds duration)
{
    // One decimal place: 1500 ms gives "1.5 s" and 2000 ms gives "2.0 s".
    return QStringLiteral("%1 s").arg(double(duration.count()) / 1000.0, 0, 'f', 1);
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Affects the whole process: any write to a closed peer then fails with EPIPE instead of ending
// the program.
void ignoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace MessageFraming
