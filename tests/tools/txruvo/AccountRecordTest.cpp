#include "EngineHarness.h"

#include "support/OtherUser.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kVerdict = QStringLiteral("encryption verification failed");

class AccountRecordTest : public EngineHarness
{
protected:
    void SetUp() override
    {
        EngineHarness::SetUp();
        const QString a = source("/a.txt");
        writeText(a, "alpha");
        writeList({a});
    }

    QString brand() const { return QFileInfo(userRoot()).path(); }
    QString record(const QString &user = QStringLiteral("alice")) const
    {
        return userRoot() + "/.txruvo-account-" + user;
    }

    // A backup with the key; the list is written again, as each run of the client does.
    Run backUpWithKey(const QByteArray &key, const QString &user = QStringLiteral("alice"))
    {
        writeCredentials("secret", key);
        writeList({source("/a.txt")});
        QStringList vector = backupVector();
        vector.last().replace("alice@", user + "@");
        return run(vector);
    }

    QStringList quotaVector() const
    {
        const QString o = operation();
        return {engine(),   "--get-quota",          "--password-file=" + o + "/password", "--pvt-key=" + o + "/key",
                "--proxy=", "alice@10.0.0.1::home/"};
    }

    static uid_t ownerOf(const QString &path)
    {
        struct stat info
        {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
    }
    // A regular file's content, else its type and mode (a pipe is never read).
    static QByteArray snapshot(const QString &path)
    {
        return QFileInfo(path).isFile() ? stored(path) : QByteArray::number(modeOf(path), 8);
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat info
        {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode;
    }
};

// The record is consulted only when it is this user's own, readable, well
// formed file: anything else is the engine's own error naming the file and
// the reason, never a verdict on the key, and the record stays as it is.
TEST_F(AccountRecordTest, ARecordThatCannotBeConsultedIsTheEnginesOwnErrorNeverAVerdict)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString reason;
    };
    const Case cases[] = {
        {"a folder in its place", [this] { QDir().mkpath(record() + "/inside"); }, "a folder stands in its place"},
        {"not a record", [this] { writeText(record(), "password=1234\nkey=abc\n"); },
         "not an account record; deleted, it is made again by the account's next backup"},
        {"a pipe", [this] { ::mkfifo(QFile::encodeName(record()).constData(), 0600); }, "not a regular file"},
        {"another user's folder",
         [this] { ASSERT_EQ(::chown(QFile::encodeName(userRoot()).constData(), 4242, 4242), 0); },
         "account records cannot be kept in " + userRoot() + ": it belongs to another user"},
        {"a link in place of the user folder",
         [this] {
             ASSERT_TRUE(QFile::rename(userRoot(), userRoot() + "-real"));
             ASSERT_TRUE(QFile::link(userRoot() + "-real", userRoot()));
         },
         "account records cannot be kept in " + userRoot() + ": it is not a folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::lchown(QFile::encodeName(userRoot()).constData(), ::geteuid(), ::getegid()), 0);
        QDir(record()).removeRecursively();
        QFile::remove(record());
        c.arrange();
        const QByteArray before = snapshot(record());
        const Run result = backUpWithKey("k1");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.startsWith("txruvo error: ")) << qPrintable(result.errors);
        EXPECT_TRUE(result.errors.contains(c.reason)) << qPrintable(result.errors);
        EXPECT_TRUE(result.errors.contains(userRoot())) << "names the file or folder";
        EXPECT_FALSE(result.errors.contains(kVerdict));
        EXPECT_TRUE(result.lines().isEmpty());
        EXPECT_EQ(snapshot(record()), before) << "the record is kept as it was";
    }
    ASSERT_EQ(::chown(QFile::encodeName(userRoot()).constData(), ::geteuid(), ::getegid()), 0);
}

// A run killed as it named the record, on a drive where the name is claimed before the whole
// record is renamed onto it, leaves an empty file there: it holds no fingerprint, so the next run
// replaces it, and the record then holds the account as any does.
TEST_F(AccountRecordTest, AnEmptyRecordAKillLeftIsReplacedByTheNextRun)
{
    writeText(record(), "");
    const Run first = backUpWithKey("k1");
    EXPECT_EQ(first.exitCode, 0) << qPrintable(first.errors);
    EXPECT_TRUE(stored(record()).contains("\nkey=")) << stored(record()).constData();
    const Run refused = backUpWithKey("k2");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.startsWith(kVerdict)) << qPrintable(refused.errors);
}

// The record keeps each value as a salted, slow hash that names its rounds: the product's 600,000
// where no test asks fewer, and never the same hash twice for one value. An older engine's plain
// SHA-256, or a hash of fewer rounds, still holds the account to its values, and the next run that
// carries the right ones keeps the current hash in its place; a wrong one leaves it as it was.
TEST_F(AccountRecordTest, TheRecordKeepsASaltedSlowHashAndTakesAnOlderFormOverAtTheRightValues)
{
    static const QRegularExpression kHashes(R"(^password=pbkdf2-sha256\$(\d+)\$[0-9a-f]{32}\$[0-9a-f]{64}\n)"
                                            R"(key=pbkdf2-sha256\$(\d+)\$[0-9a-f]{32}\$[0-9a-f]{64}\n$)");
    const auto roundsKept = [&] {
        const QRegularExpressionMatch kept = kHashes.match(QString::fromLatin1(stored(record())));
        return kept.hasMatch() && kept.captured(1) == kept.captured(2)
                   ? kept.captured(1)
                   : QStringLiteral("not kept: ") + QString::fromLatin1(stored(record()));
    };
    const char *const kRounds = "TXRUVO_ACCOUNT_HASH_ROUNDS";
    const QByteArray testRounds = qgetenv(kRounds);
    ASSERT_FALSE(testRounds.isEmpty()) << "the tests ask fewer rounds";
    const auto backUpWithRounds = [&](const QByteArray &rounds) {
        rounds.isEmpty() ? qunsetenv(kRounds) : qputenv(kRounds, rounds);
        const Run result = backUpWithKey("k1");
        qputenv(kRounds, testRounds);
        return result;
    };

    ASSERT_EQ(backUpWithRounds({}).exitCode, 0);
    EXPECT_EQ(roundsKept(), "600000");
    const QByteArray first = stored(record());
    ASSERT_TRUE(QFile::remove(record()));
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    EXPECT_EQ(roundsKept(), QString::fromLatin1(testRounds));
    const QList<QByteArray> firstLines = first.split('\n');
    for (const QByteArray &line : stored(record()).split('\n'))
        EXPECT_TRUE(line.isEmpty() || !firstLines.contains(line)) << "a salt of its own: " << line.constData();

    const auto plain = [](const QByteArray &kind, const QByteArray &value) {
        return kind +
               QCryptographicHash::hash("txruvo account alice\n" + kind + value, QCryptographicHash::Sha256).toHex() +
               '\n';
    };
    const struct
    {
        const char *name;
        std::function<void()> arrange;
    } olderForms[] = {
        {"an older engine's plain SHA-256",
         [&] { writeText(record(), plain("password=", "secret") + plain("key=", "k1")); }},
        {"a hash of fewer rounds",
         [&] {
             ASSERT_TRUE(QFile::remove(record()));
             ASSERT_EQ(backUpWithRounds("10").exitCode, 0);
             ASSERT_EQ(roundsKept(), "10");
         }},
    };
    for (const auto &older : olderForms) {
        SCOPED_TRACE(older.name);
        older.arrange();
        const QByteArray before = stored(record());
        const Run refused = backUpWithKey("k2");
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.errors.startsWith(kVerdict + " (private key is not this account's)"))
            << qPrintable(refused.errors);
        EXPECT_EQ(stored(record()), before) << "a wrong value changes nothing";
        const Run accepted = backUpWithKey("k1");
        EXPECT_EQ(accepted.exitCode, 0) << qPrintable(accepted.errors);
        EXPECT_EQ(roundsKept(), QString::fromLatin1(testRounds));
        EXPECT_TRUE(backUpWithKey("k2").errors.startsWith(kVerdict)) << "the current hash holds the account";
    }
}

// Group and other bits (every file on a drive without Unix modes shows them)
// are no verdict: the right key is accepted, another is refused.
TEST_F(AccountRecordTest, ModeBitsOnTheRecordAreNoVerdict)
{
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    ASSERT_EQ(ownerOf(record()), ::geteuid()) << "kept in the user folder";
    EXPECT_EQ(modeOf(record()) & 0777, 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(record()).constData(), 0777), 0);
    const QByteArray fingerprints = stored(record());

    EXPECT_EQ(backUpWithKey("k1").exitCode, 0);
    const Run refused = backUpWithKey("k2");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.startsWith(kVerdict + " (private key is not this account's)"))
        << qPrintable(refused.errors);
    EXPECT_EQ(stored(record()), fingerprints);
}

// A drive an earlier engine wrote keeps its record beside the user folders:
// this user's own still holds the account to its key and moves into the user
// folder; another user's is never trusted.
TEST_F(AccountRecordTest, AnOlderRecordBesideTheUserFoldersServesWhenItIsThisUsers)
{
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    const QString older = brand() + "/.txruvo-account-alice";
    ASSERT_TRUE(QFile::rename(record(), older));

    EXPECT_TRUE(backUpWithKey("k2").errors.startsWith(kVerdict)) << "the older record holds the account";
    EXPECT_EQ(backUpWithKey("k1").exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(record())) << "moved into the user folder";
    EXPECT_FALSE(QFileInfo::exists(older));
    EXPECT_TRUE(backUpWithKey("k2").errors.startsWith(kVerdict));

    ASSERT_TRUE(QFile::rename(record(), older));
    ASSERT_EQ(::chown(QFile::encodeName(older).constData(), 4242, 4242), 0);
    EXPECT_EQ(backUpWithKey("k2").exitCode, 0) << "another user's record is no record of this account";
    EXPECT_EQ(ownerOf(older), 4242u) << "and is left to its owner";
    EXPECT_TRUE(backUpWithKey("k1").errors.startsWith(kVerdict)) << "the account's record is this user's";
}

// Another local user plants links and files at every name the engine keeps
// for a user: the victim's files stay as they were, the victim's backup
// completes with its key recorded in its own folder, and the key still
// decides the next runs.
TEST_F(AccountRecordTest, LinksAndFilesAnotherUserPlantsAreNeverWrittenThroughNorTrusted)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString victim = root() + "/victim/LoginDetails.plist";
    writeText(victim, "the victim's login");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    // A brand folder all users share, and a user folder an earlier version left open.
    ASSERT_EQ(::chmod(QFile::encodeName(brand()).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(userRoot()).constData(), 0777), 0);
    OtherUser::openPathTo(userRoot());
    // "mapped" is a run user whose folder carries another name: its runs note the folder.
    for (const QString &name : QStringList{".txruvo-account-alice", ".txruvo-folder-alice", ".txruvo-account-mapped",
                                           ".txruvo-folder-mapped", ".txruvo-account-alice.1.draft"}) {
        ASSERT_EQ(OtherUser::run({"ln", "-s", victim, brand() + "/" + name}), 0) << qPrintable(name);
        ASSERT_EQ(OtherUser::run({"ln", "-s", victim, userRoot() + "/" + name}), 0) << qPrintable(name);
    }
    ASSERT_TRUE(QFile::remove(record("mapped")));
    ASSERT_EQ(OtherUser::run({"touch", record("mapped")}), 0);  // an empty file before the first backup

    for (const QString &user : QStringList{"alice", "mapped"}) {
        SCOPED_TRACE(qPrintable(user));
        const Run result = backUpWithKey("k1", user);
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.errors);
        EXPECT_EQ(result.completed().size(), 1);
        EXPECT_EQ(ownerOf(record(user)), ::geteuid());
        EXPECT_TRUE(S_ISREG(modeOf(record(user))));
    }
    EXPECT_EQ(stored(victim), "the victim's login");
    EXPECT_EQ(modeOf(victim) & 07777, 0600u);
    EXPECT_EQ(modeOf(userRoot()) & 07777, 0755u) << "the user folder is narrowed";
    EXPECT_TRUE(S_ISREG(modeOf(userRoot() + "/.txruvo-folder-mapped")));
    EXPECT_TRUE(S_ISLNK(modeOf(brand() + "/.txruvo-account-alice"))) << "another user's name in the brand folder";
    EXPECT_EQ(ownerOf(brand() + "/.txruvo-account-alice"), OtherUser::kUid) << "is left as it is";

    for (const QString &user : QStringList{"alice", "mapped"}) {
        const Run refused = backUpWithKey("k2", user);
        EXPECT_TRUE(refused.errors.startsWith(kVerdict)) << qPrintable(user) << ": " << qPrintable(refused.errors);
    }
}

// The engine run by another local user against a user folder root holds (a
// destination that user cannot write) names the folder, not the key.
TEST_F(AccountRecordTest, AnotherUsersRunOnThisUsersFolderNamesTheFolder)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    for (const QString &name : QDir(operation()).entryList(QDir::Files))
        ASSERT_EQ(::chown(QFile::encodeName(operation() + "/" + name).constData(), OtherUser::kUid, OtherUser::kUid),
                  0);
    ASSERT_EQ(::chown(QFile::encodeName(operation()).constData(), OtherUser::kUid, OtherUser::kUid), 0);
    OtherUser::openPathTo(operation());
    OtherUser::openPathTo(drive());
    OtherUser::openPathTo(engine());
    const QByteArray fingerprints = stored(record());

    EXPECT_EQ(OtherUser::run(backupVector()), 1);
    const QString errors = QString::fromUtf8(stored(operation() + "/ErrorData_0.txt"));
    EXPECT_EQ(errors,
              "txruvo error: account records cannot be kept in " + userRoot() + ": it belongs to another user\n");
    EXPECT_EQ(stored(record()), fingerprints);
}

// A run whose user folder carries another name notes the folder in it, and
// the quota of that user counts it; an earlier engine's note beside the user
// folders counts while it is this user's, and moves into the folder.
TEST_F(AccountRecordTest, AFolderNotedForAUserCountsInItsQuota)
{
    QStringList quota = quotaVector();
    quota.last().replace("alice@", "mapped@");
    const auto files = [&] { return QString::fromUtf8(run(quota).stdOut).section("filecount=\"", 1).left(1); };
    EXPECT_EQ(files(), "0");
    ASSERT_EQ(backUpWithKey("k1", "mapped").exitCode, 0);
    const QString note = userRoot() + "/.txruvo-folder-mapped";
    EXPECT_EQ(stored(note), "alice");
    EXPECT_EQ(files(), "1");

    const QString older = brand() + "/.txruvo-folder-mapped";
    ASSERT_TRUE(QFile::rename(note, older));
    EXPECT_EQ(files(), "1");
    ASSERT_EQ(backUpWithKey("k1", "mapped").exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(note));
    EXPECT_FALSE(QFileInfo::exists(older));

    ASSERT_EQ(::chown(QFile::encodeName(note).constData(), 4242, 4242), 0);
    EXPECT_EQ(files(), "0") << "another user's note is no note of this user's";
}

// A run that names no drive checks only this user's records of the account:
// another local user's record of the same account name on their own drive
// refuses nothing, while this user's own does.
TEST_F(AccountRecordTest, AQuotaIsCheckedAgainstThisUsersRecordsAlone)
{
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    const QString stick = volumes() + "/Stick/TarnixVidezud/alice";
    ASSERT_TRUE(QDir().mkpath(stick));
    ASSERT_TRUE(QFile::copy(record(), stick + "/.txruvo-account-alice"));
    ASSERT_EQ(::chown(QFile::encodeName(stick + "/.txruvo-account-alice").constData(), 4242, 4242), 0);
    ASSERT_EQ(::chown(QFile::encodeName(stick).constData(), 4242, 4242), 0);
    const QByteArray theirs = stored(stick + "/.txruvo-account-alice");

    writeCredentials("secret", "k1");
    EXPECT_EQ(run(quotaVector()).exitCode, 0);
    ASSERT_TRUE(QFile::remove(record()));
    writeCredentials("secret", "k2");
    const Run otherKey = run(quotaVector());
    EXPECT_EQ(otherKey.exitCode, 0) << otherKey.stdErr.toStdString();
    EXPECT_EQ(stored(stick + "/.txruvo-account-alice"), theirs);
    EXPECT_FALSE(QFileInfo::exists(record())) << "a quota records nothing";

    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    writeCredentials("secret", "k2");
    EXPECT_TRUE(QString::fromUtf8(run(quotaVector()).stdErr).startsWith(kVerdict));
}

}  // namespace
