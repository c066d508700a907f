/*
 * Exercises the local message transport end to end within one process: a LocalMessageListener
 * serves a name on a Unix socket found through MessageEndpoints, while LocalMessageConnection or
 * raw sockets act as peers. ListenerRecord supplies the listener's two handlers, one judging and
 * storing each message and one storing log lines. It lets the test thread wait on both under a
 * mutex and condition variable, since the handlers may be called from threads other than the
 * test's. Tests cover where endpoints live and who may use them, stale or foreign files in a
 * socket's place, and peers that send too much, stall, never read or never write.
 */
#include "platform/LocalMessageConnection.h"
#include "platform/LocalMessageListener.h"
#include "platform/MessageEndpoints.h"
#include "platform/MessageFraming.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Short where a timeout is what a test is about, patient elsewhere: the machine may be busy.
constexpr std::chrono::milliseconds kShortTimeout = 300ms;
// Also the poll timeout in closedByListener and the bound on every ListenerRecord wait.
constexpr std::chrono::milliseconds kPatience = 5s;

// What a listener received and logged, for the test thread to wait on.
class ListenerRecord
{
public:
    // Messages are taken unless the judge gives a reason.
    LocalMessageListener::Handlers handlers(std::function<QString(const QByteArray &)> judge = {})
    {
        // The first handler returns the judge's reason, empty when the message is accepted. Only
        // accepted messages are stored, so a refused one shows up in the log alone.
        return {
            [this, judge](const QByteArray &message) {
                const QString refusal = judge ? judge(message) : QString();
                if (refusal.isEmpty())
                    record(mMessages, message);
                return refusal;
            },
            [this](const QString &reason) { record(mLog, reason); },
        };
    }

    bool waitForMessages(qsizetype count)
    {
        std::unique_lock lock(mMutex);
        // wait_for rechecks the count on every notify and returns false after kPatience if the
        // count never reaches the target. The target is a minimum, so extra messages still pass.
        return mChanged.wait_for(lock, kPatience, [&] { return mMessages.size() >= count; });
    }

    bool waitForLog(const QString &part)
    {
        std::unique_lock lock(mMutex);
        // A log line matches if it contains part anywhere, so tests pass only the stable piece of
        // a reason.
        return mChanged.wait_for(lock, kPatience, [&] {
            return std::any_of(mLog.begin(), mLog.end(), [&](const QString &line) { return line.contains(part); });
        });
    }

    // Copies the list under the lock, so the caller reads a snapshot while handlers may keep
    // appending.
    QList<QByteArray> messages() const
    {
        std::lock_guard lock(mMutex);
        return mMessages;
    }
    QStringList log() const
    {
        std::lock_guard lock(mMutex);
        return mLog;
    }

private:
    // Every append wakes all waiters, whichever list changed. Each waiter's predicate decides
    // whether the change was to its own list.
    template <typename List, typename Item>
    void record(List &list, const Item &item)
    {
        std::lock_guard lock(mMutex);
        list.append(item);
        mChanged.notify_all();
    }

    // Mutable so that the const snapshot getters can lock it.
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    QList<QByteArray> mMessages;
    QStringList mLog;
};

class LocalMessageTransportTest : public SandboxFixture
{
protected:
    // Both of the listener's timings are set to kShortTimeout, so stalls are caught within 0.3 s.
    static LocalMessageListener::Settings shortSettings() { return {kShortTimeout, kShortTimeout}; }

    std::unique_ptr<LocalMessageListener> listen(const QString &name,
                                                 const LocalMessageListener::Settings &settings = shortSettings(),
                                                 std::function<QString(const QByteArray &)> judge = {})
    {
        QString error;
        // A failed listen yields null with the reason in error. The EXPECT records that reason,
        // and the caller still gets the null to test.
        auto listener = LocalMessageListener::listen(name, settings, mRecord.handlers(std::move(judge)), &error);
        EXPECT_TRUE(listener) << qPrintable(error);
        return listener;
    }

    static bool sendOnce(const QString &name, const QByteArray &message, QString *error)
    {
        // Opens a fresh connection for a single call and drops it on return. The result is true
        // only if both the open and the answered call succeed.
        auto connection = LocalMessageConnection::open(name, kPatience, error);
        return connection && connection->call(message, kPatience, kPatience, error);
    }

    // A plain socket connected to the name, for peers that misbehave.
    static UniqueFd rawPeer(const QString &name)
    {
        QString error;
        // If the name has no path, the empty address makes connect fail and the expectation
        // reports it. The error text itself is not inspected.
        const std::optional<QString> path = MessageEndpoints::socketPath(name, &error);
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_un address = MessageEndpoints::socketAddress(path.value_or(QString()));
        EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
        return fd;
    }

    static void writeRaw(const UniqueFd &fd, const QByteArray &bytes)
    {
        // MSG_NOSIGNAL stops a peer that the listener already closed from raising SIGPIPE. The
        // whole buffer must go out in one send.
        ASSERT_EQ(::send(fd.get(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
    }

    // True when the listener closes the connection (end of file) within the patience.
    static bool closedByListener(const UniqueFd &fd)
    {
        // Being readable within kPatience and then a zero-byte recv together mean end of file.
        // Data or a timeout both count as not closed.
        pollfd entry{fd.get(), POLLIN, 0};
        char byte;
        return ::poll(&entry, 1, int(std::chrono::milliseconds(kPatience).count())) == 1 &&
               ::recv(fd.get(), &byte, 1, MSG_DONTWAIT) == 0;
    }

    static QString socketFile(const QString &name)
    {
        QString error;
        return MessageEndpoints::socketPath(name, &error).value_or(QString());
    }

    // Shared by every listener a test starts, so messages and log lines from all of them land in
    // one record.
    ListenerRecord mRecord;
};

// An empty message and one of 100000 bytes travel like a short one. Each is answered before the
// next call, and none leaves a log line.
TEST_F(LocalMessageTransportTest, DeliversMessagesOverOneConnectionAndAnswersEach)
{
    auto listener = listen(QStringLiteral("alpha"));
    QString error;
    auto connection = LocalMessageConnection::open(QStringLiteral("alpha"), kPatience, &error);
    ASSERT_TRUE(connection) << qPrintable(error);
    EXPECT_TRUE(connection->call("first", kPatience, kPatience, &error)) << qPrintable(error);
    EXPECT_TRUE(connection->call(QByteArray(), kPatience, kPatience, &error)) << qPrintable(error);
    EXPECT_TRUE(connection->call(QByteArray(100000, 'x'), kPatience, kPatience, &error)) << qPrintable(error);
    EXPECT_EQ(mRecord.messages(), (QList<QByteArray>{"first", QByteArray(), QByteArray(100000, 'x')}));
    EXPECT_TRUE(mRecord.log().isEmpty()) << qPrintable(mRecord.log().join('\n'));
}

TEST_F(LocalMessageTransportTest, EndpointsLiveInAPrivateFolderAndAreWithdrawnAtTheEnd)
{
    QDir().mkpath(MessageEndpoints::folder());
    // Qt's 0x7755 gives group and others read and search on the folder, and the listener must
    // narrow it to 0700 before serving.
    QFile::setPermissions(MessageEndpoints::folder(), QFileDevice::Permissions(0x7755));  // too open: made private
    auto listener = listen(QStringLiteral("alpha"));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(MessageEndpoints::folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(socketFile("alpha")).exists());
    // Destroying the listener removes its socket file, so a later sender fails to reach the name
    // instead of waiting.
    listener.reset();
    EXPECT_FALSE(QFileInfo(socketFile("alpha")).exists());
    QString error;
    EXPECT_FALSE(sendOnce(QStringLiteral("alpha"), "late", &error));
    EXPECT_TRUE(error.contains("cannot reach alpha")) << qPrintable(error);
}

TEST_F(LocalMessageTransportTest, AnyNameBecomesAShortFileNameButFoldersOthersCanWriteAreRefused)
{
    QString error;
    // An empty name makes no endpoint and gives a reason.
    EXPECT_FALSE(LocalMessageListener::listen(QString(), shortSettings(), mRecord.handlers(), &error));
    EXPECT_FALSE(error.isEmpty());
    // A 32-character login name, and names no file could carry, still make an endpoint.
    const QString machine = QStringLiteral("C02XK1ABJGH5");
    // A long name, a slash, a parent-folder name and 500 non-ASCII characters each map to a file
    // directly in the endpoints folder, and the round trip shows each mapped name works.
    for (const QString &name : {QStringLiteral("TarnixPortableAM") + machine + QString(32, 'n'), QStringLiteral("a/b"),
                                QStringLiteral(".."), QString(500, QChar(0x00E9))}) {
        auto listener = listen(name);
        ASSERT_TRUE(listener) << qPrintable(name.left(40));
        EXPECT_TRUE(sendOnce(name, "hello", &error)) << qPrintable(error);
        EXPECT_EQ(QFileInfo(socketFile(name)).dir().absolutePath(), QDir(MessageEndpoints::folder()).absolutePath());
    }
    // A runtime root that others may write to could have its endpoints swapped.
    QFile::setPermissions(root() + "/runtime", QFileDevice::Permissions(0x7777));
    // Once the runtime root under root() is open to all (0x7777 in Qt's flags), no socket path is
    // handed out.
    EXPECT_FALSE(MessageEndpoints::socketPath(QStringLiteral("alpha"), &error));
    EXPECT_TRUE(error.contains("may be written by other users")) << qPrintable(error);
}

TEST_F(LocalMessageTransportTest, WithoutASystemRuntimeFolderAHomeOfFortyCharactersStillCarriesMessages)
{
    // The fallback runtime root lies in the home's cache folder, so the home's length counts.
    QTemporaryDir base(QStringLiteral("/tmp/h-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    // The base path, a slash and 39 minus the base's length in padding make exactly 40 characters.
    const QString home = base.path() + '/' + QString(39 - base.path().size(), 'h');
    ASSERT_EQ(home.size(), 40);
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", home.toUtf8());
    qunsetenv("XDG_CACHE_HOME");
    // With both variables unset, endpoints fall back to the home's .cache folder, as the final
    // expectation checks.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString name = QStringLiteral("TarnixPortableMAC02XK1ABJGH5") + QString(32, 'n');
    auto listener = listen(name);
    ASSERT_TRUE(listener);
    QString error;
    EXPECT_TRUE(sendOnce(name, "hello", &error)) << qPrintable(error);
    EXPECT_TRUE(socketFile(name).startsWith(home + "/.cache/")) << qPrintable(socketFile(name));
}

TEST_F(LocalMessageTransportTest, WithoutASystemRuntimeFolderAHomeOfAnyLengthCarriesMessagesPrivately)
{
    // 200 characters: far beyond what a socket address holds below it.
    QTemporaryDir base(QStringLiteral("/tmp/h-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    // Same arithmetic as before: the base, a slash and 199 minus its length in padding make 200
    // characters.
    const QString home = base.path() + '/' + QString(199 - base.path().size(), 'h');
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("HOME", home.toUtf8());
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString name = QStringLiteral("TarnixPortableMAC02XK1ABJGH5") + QString(32, 'n');
    auto listener = listen(name);
    ASSERT_TRUE(listener);
    QString error;
    EXPECT_TRUE(sendOnce(name, "hello", &error)) << qPrintable(error);
    const QString folder = QFileInfo(socketFile(name)).absolutePath();
    // A home this long moves the endpoints to a folder under /tmp, which must be a real directory,
    // private and owned by this user. lstat is used, so a link in its place fails the S_ISDIR
    // check.
    EXPECT_TRUE(folder.startsWith("/tmp/txv-")) << qPrintable(folder);
    struct stat info
    {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // Another home has a folder of its own; the same home finds the same one.
    qputenv("HOME", (home + "2").toUtf8());
    // A different HOME gives a different folder, and restoring HOME finds the first one again, so
    // the folder follows from the home.
    const QString otherFolder = QFileInfo(socketFile(name)).absolutePath();
    EXPECT_NE(otherFolder, folder);
    qputenv("HOME", home.toUtf8());
    EXPECT_EQ(QFileInfo(socketFile(name)).absolutePath(), folder);
    listener.reset();
    // Removed by hand, since both folders lie outside the sandbox.
    QDir(folder).removeRecursively();
    QDir(otherFolder).removeRecursively();
}

TEST_F(LocalMessageTransportTest, ANameServedByARunningListenerCannotBeTaken)
{
    auto first = listen(QStringLiteral("alpha"));
    QString error;
    // While the first listener lives, a second listen on its name fails and the first keeps
    // serving. Once it is reset, the name can be listened on again.
    EXPECT_FALSE(LocalMessageListener::listen(QStringLiteral("alpha"), shortSettings(), mRecord.handlers(), &error));
    EXPECT_TRUE(error.contains("served by a running program")) << qPrintable(error);
    EXPECT_TRUE(sendOnce(QStringLiteral("alpha"), "still served", &error)) << qPrintable(error);
    first.reset();
    EXPECT_TRUE(listen(QStringLiteral("alpha")));
}

TEST_F(LocalMessageTransportTest, ASocketFileLeftByAProgramThatEndedIsReplaced)
{
    QString error;
    // value() requires that a path exists. A stale socket is then made there by bind without
    // listen, and UniqueFd closes it at the end of the block.
    const QString path = MessageEndpoints::socketPath(QStringLiteral("alpha"), &error).value();
    {
        // Bound and closed without removing the file, as after a crash.
        UniqueFd crashed(::socket(AF_UNIX, SOCK_STREAM, 0));
        const sockaddr_un address = MessageEndpoints::socketAddress(path);
        ASSERT_EQ(::bind(crashed.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    }
    // The socket file outlives its descriptor, which is the stale state the listener must
    // recognise and replace.
    ASSERT_TRUE(QFileInfo::exists(path));
    auto listener = listen(QStringLiteral("alpha"));
    ASSERT_TRUE(listener);
    EXPECT_TRUE(sendOnce(QStringLiteral("alpha"), "after the crash", &error)) << qPrintable(error);

    // Anything else in the socket's place is not ours to remove.
    writeText(socketFile(QStringLiteral("beta")), "not a socket");
    // A regular file at beta's path is refused and left where it is.
    EXPECT_FALSE(LocalMessageListener::listen(QStringLiteral("beta"), shortSettings(), mRecord.handlers(), &error));
    EXPECT_TRUE(error.contains("is not a socket")) << qPrintable(error);
}

TEST_F(LocalMessageTransportTest, MisbehavingPeersAreClosedWithAReasonAndOthersStillServed)
{
    // The judge refuses only poison, so a handler's refusal can be told apart from the transport's
    // own refusals.
    auto listener = listen(QStringLiteral("alpha"), shortSettings(), [](const QByteArray &message) {
        return message == "poison" ? QStringLiteral("it is poison") : QString();
    });
    // Connected first and never written to; at the end it must still be open.
    const UniqueFd silent = rawPeer(QStringLiteral("alpha"));

    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *logged;
    };
    // The first four bytes of an empty message's frame are replaced by 0x00100001, claiming
    // 1048577 bytes as the logged reason shows. The stalled frame keeps only 9 bytes and waits out
    // the 0.3 s timeout.
    const Case cases[] = {
        {"oversized", MessageFraming::frame({}).replace(0, 4, QByteArray::fromHex("00100001")),
         "refused a message of 1048577 bytes"},
        {"refused by its handler", MessageFraming::frame("poison"), "refused a message: it is poison"},
        {"stalled in the middle", MessageFraming::frame("half a message").left(9), "not complete within 0.3 s"},
    };
    for (const Case &c : cases) {
        const UniqueFd peer = rawPeer(QStringLiteral("alpha"));
        writeRaw(peer, c.bytes);
        // Each bad peer must be logged and closed, and a well-behaved sender must still be
        // answered right after it.
        EXPECT_TRUE(mRecord.waitForLog(c.logged)) << c.what << ": " << qPrintable(mRecord.log().join('\n'));
        EXPECT_TRUE(closedByListener(peer)) << c.what;
        QString error;
        EXPECT_TRUE(sendOnce(QStringLiteral("alpha"), c.what, &error)) << c.what << ": " << qPrintable(error);
    }
    // Three messages: the sendOnce after each case, carrying the case's name. The refused poison
    // is never stored.
    EXPECT_EQ(mRecord.messages().size(), 3);
    // The peer that never wrote is neither served nor thrown out.
    pollfd entry{silent.get(), POLLIN, 0};
    // With a zero timeout, poll returning 0 means neither data nor end of file, so the silent peer
    // was kept.
    EXPECT_EQ(::poll(&entry, 1, 0), 0);
}

TEST_F(LocalMessageTransportTest, APeerOfAnotherUserIsRefusedBeforeItsMessageIsRead)
{
    LocalMessageListener::Settings settings = shortSettings();
    // Any uid other than the process's own, so the test's own connection now comes from a
    // stranger.
    settings.acceptedUser = ::geteuid() + 1;
    auto listener = listen(QStringLiteral("alpha"), settings);
    QString error;
    EXPECT_FALSE(sendOnce(QStringLiteral("alpha"), "from a stranger", &error));
    // The log names the peer's actual uid, and its message was never stored.
    EXPECT_TRUE(mRecord.waitForLog(QStringLiteral("refused a connection from user %1").arg(::geteuid())));
    EXPECT_TRUE(mRecord.messages().isEmpty());
}

TEST_F(LocalMessageTransportTest, AHandlerSlowerThanTheReplyTimeoutFailsTheCall)
{
    // The first message is answered only once its sender has given up and gone.
    std::atomic<bool> first = true;
    // The first message's handler blocks until the sender is gone or kPatience passes. Later
    // messages return at once.
    std::atomic<bool> senderGone = false;
    auto listener = listen(QStringLiteral("alpha"), shortSettings(), [&](const QByteArray &) {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        if (first.exchange(false))
            while (!senderGone && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(5ms);
        return QString();
    });
    QString error;
    auto connection = LocalMessageConnection::open(QStringLiteral("alpha"), kPatience, &error);
    ASSERT_TRUE(connection);
    // The reply timeout is kShortTimeout, so the call gives up while the handler is still waiting.
    const bool answered = connection->call("slow", kPatience, kShortTimeout, &error);
    // The connection closes before senderGone is set, so the handler's answer finds its peer
    // already gone.
    connection.reset();
    senderGone = true;
    EXPECT_FALSE(answered);
    EXPECT_EQ(error, "no answer in time");
    // Its answer goes to a sender that has gone; the listener carries on.
    EXPECT_TRUE(mRecord.waitForLog("could not answer a message"));
    EXPECT_TRUE(sendOnce(QStringLiteral("alpha"), "quick", &error)) << qPrintable(error);
}

TEST_F(LocalMessageTransportTest, ThousandsOfIdlePeersNeverExhaustTheListenersDescriptors)
{
    // With room for the test's own 2,000 peers but not for the listener to hold them all too.
    rlimit saved{};
    // The listener runs in this process and shares its descriptor limit. The 2000 test-side
    // sockets plus 2000 accepted ones would need about 4000, above 2300.
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 2300)
        GTEST_SKIP() << "the hard descriptor limit is below 2,300";
    rlimit tight = saved;
    // Only the soft limit is lowered, and the saved limits are restored at the end.
    tight.rlim_cur = 2300;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    auto listener = listen(QStringLiteral("alpha"));
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 2000; ++i)
        idle.push_back(rawPeer(QStringLiteral("alpha")));
    QString error;
    EXPECT_TRUE(sendOnce(QStringLiteral("alpha"), "still served", &error)) << qPrintable(error);
    EXPECT_TRUE(mRecord.waitForMessages(1));
    // The listener logs that it let go of the peers idle longest, and the first peer connected
    // must be among those closed.
    EXPECT_TRUE(mRecord.waitForLog("idle longest"));
    // The oldest idle peers were let go.
    EXPECT_TRUE(closedByListener(idle.front()));
    idle.clear();
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

TEST_F(LocalMessageTransportTest, APeerThatNeverReadsItsAnswersHoldsNobodyUp)
{
    auto listener = listen(QStringLiteral("alpha"));
    const UniqueFd deaf = rawPeer(QStringLiteral("alpha"));
    // Far more answers than a socket buffer takes; the peer reads none of them.
    std::thread flood([&] {
        // Each of the 40000 empty frames gets an answer. With the peer reading none, the answers
        // fill its receive buffer.
        const QByteArray frames = MessageFraming::frame({}).repeated(40000);
        ::send(deaf.get(), frames.constData(), size_t(frames.size()), MSG_NOSIGNAL);
    });
    QString error;
    // Another sender is answered while the flood thread may still be sending.
    EXPECT_TRUE(sendOnce(QStringLiteral("alpha"), "served in time", &error)) << qPrintable(error);
    // join returns only once the flood's send has finished, which needs the listener to keep
    // reading from or close the deaf peer.
    flood.join();
    EXPECT_TRUE(mRecord.waitForLog("does not read its answers"));
    EXPECT_TRUE(sendOnce(QStringLiteral("alpha"), "and after", &error)) << qPrintable(error);
}

TEST_F(LocalMessageTransportTest, AFloodOfBadFramesIsTracedAtABoundedRate)
{
    // Every message is refused, so each of the 200 peers produces one refusal to trace.
    auto listener = listen(QStringLiteral("alpha"), shortSettings(),
                           [](const QByteArray &) { return QStringLiteral("always refused"); });
    for (int i = 0; i < 200; ++i) {
        const UniqueFd peer = rawPeer(QStringLiteral("alpha"));
        writeRaw(peer, MessageFraming::frame("bad"));
        // Its result is ignored: the wait only paces the loop, so each peer is dealt with before
        // the next.
        closedByListener(peer);
    }
    const QStringList log = mRecord.log();
    EXPECT_GE(log.size(), 1);
    // 200 refusals may leave at most 21 log lines, so the listener logs only a bounded share of
    // them.
    EXPECT_LE(log.size(), 21) << qPrintable(log.join('\n'));
}

}  // namespace
