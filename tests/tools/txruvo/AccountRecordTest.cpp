#include "EngineHarness.h"

#include "support/OtherUser.h"

#include "txruvo/account/AccountProofs.h"
#include "txruvo/account/SlowHash.h"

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

    // The hash the record keeps of one kind of value ("password" or "key").
    QString hashOf(const QString &kind) const
    {
        for (const QString &line : QString::fromLatin1(stored(record())).split(u'\n'))
            if (line.startsWith(kind + u'='))
                return line.mid(kind.size() + 1);
        return {};
    }
    QString proofs() const { return root() + "/runtime/txruvo-account-proofs"; }
    // The proofs kept for this user's session (every file of the folder but its secret).
    int proofCount() const
    {
        return int(QDir(proofs()).entryList(QDir::Files | QDir::Hidden).size()) -
               int(QFileInfo::exists(proofs() + "/secret"));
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
        // The product's own hash asks 600,000; a record asking rounds past the bound would hold every run for
        // minutes, and none asks none.
        {"a hash asking too many rounds",
         [this] {
             writeText(record(),
                       "password=pbkdf2-sha256$100000000$" + QByteArray(32, 'a') + "$" + QByteArray(64, 'b') + "\n");
         },
         "its password hash asks rounds beyond the 1 to 3000000 a record may ask; deleted, it is made again"},
        {"a hash asking rounds past any number",
         [this] {
             writeText(record(), "key=pbkdf2-sha256$123456789012345678901234567890$" + QByteArray(32, 'a') + "$" +
                                     QByteArray(64, 'b') + "\n");
         },
         "its key hash asks rounds beyond the 1 to 3000000"},
        {"a hash asking no rounds",
         [this] {
             writeText(record(), "password=pbkdf2-sha256$0$" + QByteArray(32, 'a') + "$" + QByteArray(64, 'b') + "\n");
         },
         "its password hash asks rounds beyond"},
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

// A session's first start checks each value against its slow hash and keeps the proof; its later
// starts take the proof in its place. A proof speaks for one value and one hash: a wrong value finds
// none and is refused, and a record changed on the drive names another hash, which is checked in full.
TEST_F(AccountRecordTest, TheSlowCheckIsPaidOnceASessionAndAChangedRecordIsCheckedInFull)
{
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    const QString keyHash = hashOf("key");
    AccountProofs session(proofs());
    EXPECT_TRUE(session.holds(keyHash, "k1"));
    EXPECT_TRUE(session.holds(hashOf("password"), "secret"));
    EXPECT_EQ(proofCount(), 2);

    const Run refused = backUpWithKey("k2");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.errors.startsWith(kVerdict + " (private key is not this account's)"))
        << qPrintable(refused.errors);
    EXPECT_FALSE(session.holds(keyHash, "k2")) << "a wrong value leaves no proof";
    EXPECT_EQ(backUpWithKey("k1").exitCode, 0) << "and the next run of the right one holds";
    EXPECT_EQ(proofCount(), 2);

    // A proof is what a later start goes by: one this user keeps for a value speaks for it, and
    // without it the slow hash decides again.
    session.keep(keyHash, "k9");
    EXPECT_EQ(backUpWithKey("k9").exitCode, 0);
    ASSERT_TRUE(QDir(proofs()).removeRecursively());
    EXPECT_TRUE(backUpWithKey("k9").errors.startsWith(kVerdict));
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    ASSERT_TRUE(AccountProofs(proofs()).holds(keyHash, "k1"));

    // The record changed on the drive by another computer's session (a runtime folder of its own):
    // this session's proofs speak for the old hashes alone.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString elsewhere = root() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::remove(record()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(elsewhere));
    const Run other = backUpWithKey("k2");
    qputenv("XDG_RUNTIME_DIR", runtime);
    ASSERT_EQ(other.exitCode, 0) << qPrintable(other.errors);
    ASSERT_NE(hashOf("key"), keyHash);
    EXPECT_TRUE(backUpWithKey("k1").errors.startsWith(kVerdict)) << "the old proof does not serve";
    AccountProofs after(proofs());
    EXPECT_FALSE(after.holds(hashOf("key"), "k1")) << "a failed check proves nothing";
    EXPECT_TRUE(after.holds(hashOf("password"), "secret")) << "the changed record's password was checked in full";
    EXPECT_EQ(backUpWithKey("k2").exitCode, 0);
    EXPECT_TRUE(after.holds(hashOf("key"), "k2")) << "checked in full, then proven";
}

// The crypto library is loaded only where a hash must be computed: a start that goes by a kept proof
// runs without it, and one that must compute a hash and cannot load it stops with the engine's own
// error, never a verdict on the value, and leaves the record as it was for the next run.
TEST_F(AccountRecordTest, AHashThatCannotBeComputedIsTheEnginesOwnErrorNeverAVerdict)
{
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    const QByteArray recorded = stored(record());
    const QString unloadable = root() + "/unloadable";
    ASSERT_TRUE(QDir().mkpath(unloadable));
    writeText(unloadable + "/" + SlowHash::kCryptoLibrary, "not a library");
    const QByteArray searchPath = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(unloadable) + (searchPath.isEmpty() ? "" : ":" + searchPath));
    const Run proven = backUpWithKey("k1");
    ASSERT_TRUE(QDir(proofs()).removeRecursively());
    const Run unchecked = backUpWithKey("k1");
    if (searchPath.isEmpty())
        qunsetenv("LD_LIBRARY_PATH");
    else
        qputenv("LD_LIBRARY_PATH", searchPath);

    EXPECT_EQ(proven.exitCode, 0) << qPrintable(proven.errors);
    EXPECT_EQ(unchecked.exitCode, 1);
    EXPECT_TRUE(unchecked.errors.contains("no hash of the password could be made")) << qPrintable(unchecked.errors);
    EXPECT_FALSE(unchecked.errors.contains("not this account's")) << qPrintable(unchecked.errors);
    EXPECT_EQ(stored(record()), recorded);
    EXPECT_EQ(backUpWithKey("k1").exitCode, 0) << "the next run, with the library, checks in full";
    EXPECT_EQ(proofCount(), 2);
}

// The proofs and their secret are this user's alone: another user can neither read the folder nor
// name a file in it, and a folder or file another user made or could change is never taken as a
// proof, so that the value they vouch for is refused as any wrong one.
TEST_F(AccountRecordTest, AnotherUserCanNeitherReadNorPlantTheProofs)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    const QString keyHash = hashOf("key");
    const QString runtime = root() + "/runtime";
    EXPECT_EQ(modeOf(proofs()) & 07777, 0700u);
    EXPECT_EQ(modeOf(proofs() + "/secret") & 07777, 0600u);
    OtherUser::openPathTo(runtime);
    EXPECT_NE(OtherUser::run({"cat", proofs() + "/secret"}), 0);
    EXPECT_NE(OtherUser::run({"ls", proofs()}), 0);
    EXPECT_NE(OtherUser::run({"touch", proofs() + "/planted"}), 0);
    EXPECT_FALSE(QFileInfo::exists(proofs() + "/planted"));

    const auto chownAll = [](const QString &folder) {
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            ASSERT_EQ(::chown(QFile::encodeName(folder + "/" + name).constData(), OtherUser::kUid, OtherUser::kUid), 0);
    };
    const struct
    {
        const char *name;
        std::function<void()> arrange;
    } planted[] = {
        {"their folder at the name",
         [&] {
             chownAll(proofs());
             ASSERT_EQ(::chown(QFile::encodeName(proofs()).constData(), OtherUser::kUid, OtherUser::kUid), 0);
         }},
        {"their secret and proof in this user's folder left open",
         [&] {
             chownAll(proofs());
             ASSERT_EQ(::chmod(QFile::encodeName(proofs()).constData(), 0777), 0);
         }},
        {"their folder in a runtime folder open to all",
         [&] {
             chownAll(proofs());
             ASSERT_EQ(::chown(QFile::encodeName(proofs()).constData(), OtherUser::kUid, OtherUser::kUid), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 01777), 0);
         }},
    };
    for (const auto &plant : planted) {
        SCOPED_TRACE(plant.name);
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0701), 0);
        ASSERT_TRUE(QDir(proofs()).removeRecursively());
        // A secret and a proof for a wrong key, made as this user's would be, then handed to the other user.
        AccountProofs(proofs()).keep(keyHash, "k9");
        ASSERT_EQ(proofCount(), 1);
        plant.arrange();
        const Run refused = backUpWithKey("k9");
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.errors.startsWith(kVerdict + " (private key is not this account's)"))
            << qPrintable(refused.errors);
        EXPECT_EQ(backUpWithKey("k1").exitCode, 0) << "the right key is checked in full";
        EXPECT_TRUE(backUpWithKey("k9").errors.startsWith(kVerdict)) << "and the next run too";
    }
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
}

// The tests' fewer rounds are read only by the engine of the build folder the tests are built in:
// a copy installed elsewhere keeps the product's rounds whatever the environment names.
TEST_F(AccountRecordTest, AnEngineOutsideTheBuildFolderKeepsTheProductsRounds)
{
    ASSERT_FALSE(qgetenv(SlowHash::kRoundsVariable).isEmpty()) << "the tests ask fewer rounds";
    const QString installed = root() + "/installed/txruvo";
    ASSERT_TRUE(QDir().mkpath(root() + "/installed"));
    ASSERT_TRUE(QFile::copy(engine(), installed));
    writeCredentials("secret", "k1");
    QStringList vector = backupVector();
    vector.first() = installed;
    const Run result = run(vector);
    ASSERT_EQ(result.exitCode, 0) << qPrintable(result.errors);
    EXPECT_EQ(SlowHash::roundsOf(hashOf("key")), SlowHash::kDefaultRounds);
    EXPECT_EQ(SlowHash::roundsOf(hashOf("password")), SlowHash::kDefaultRounds);
}

// A kill at any call of a start that makes the session's secret and keeps its proofs leaves the
// folder whole: no secret or a whole one, and nothing else but proofs; the next start proves the
// right value and refuses a wrong one. The sweep kills the engine at each of its calls on files in
// turn (strace's inject), each time with no secret yet.
TEST_F(AccountRecordTest, AKillAtAnyCallOfTheProofsLeavesThemWhole)
{
    ASSERT_EQ(backUpWithKey("k1").exitCode, 0);
    const QString keyHash = hashOf("key");
    writeCredentials("secret", "k1");
    static const QRegularExpression kProofName(QStringLiteral("^[0-9a-f]{64}$"));
    const QString calls = QStringLiteral("openat,mkdir,read,write,linkat,unlinkat,newfstatat,fchmodat,close");
    int killed = 0;
    for (int call = 1;; ++call) {
        ASSERT_LT(call, 5000) << "the run never ended";
        ASSERT_TRUE(QDir(proofs()).removeRecursively());
        const Run result = run(QStringList{"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
                                           QStringLiteral("inject=%1:signal=KILL:when=%2").arg(calls).arg(call)} +
                               quotaVector());
        const QFileInfoList left =
            QDir(proofs()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : left) {
            SCOPED_TRACE(qPrintable(QStringLiteral("killed at call %1: %2").arg(call).arg(entry.fileName())));
            EXPECT_TRUE(entry.isFile() && !entry.isSymLink());
            if (entry.fileName() == "secret")
                EXPECT_EQ(entry.size(), 32);
            else
                EXPECT_TRUE(kProofName.match(entry.fileName()).hasMatch() && entry.size() == 0);
        }
        if (result.exitStatus == QProcess::NormalExit) {
            EXPECT_EQ(result.exitCode, 0) << qPrintable(result.stdErr);
            break;
        }
        ++killed;
    }
    EXPECT_GT(killed, 10);
    EXPECT_TRUE(AccountProofs(proofs()).holds(keyHash, "k1"));
    EXPECT_EQ(run(quotaVector()).exitCode, 0);
    writeCredentials("secret", "k2");
    EXPECT_TRUE(QString::fromUtf8(run(quotaVector()).stdErr).startsWith(kVerdict));
}

}  // namespace
