/*
 * Checks the argument vectors that the EngineCommandLines builders make for each engine operation
 * against fixed expected lists, position by position. Credentials never appear on a vector as
 * text. Instead, readable() opens each credential file an argument names, checks that it lies in
 * EngineSecretFiles::folder() with mode 0600, and shows the file's text in braces in place of the
 * path. Further cases check four things: an absent value keeps the vector at full length but marks
 * it incomplete and names what is missing; the refusal text a user sees; credential files vanish
 * with the EngineArguments that holds them; and a proxy setting that names a user moves into a
 * --proxy-file argument.
 */
#include "engine/command/EngineCommandLines.h"
#include "common/account/User.h"
#include "engine/command/EngineArgumentsBuilder.h"
#include "engine/command/EngineStartFailure.h"
#include "support/SandboxFixture.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace EngineCommandLines;

namespace {

// Each credential field holds a short, distinct value, so the expected vectors show which source
// an operation used: "pw" against "encpw", and "key" against "enckey". The port field already
// holds the whole option, "--port=443". The flag chooses between the account's own key and the
// default key, which changes which credential files appear and in what order.
User testAccount(bool defaultKey)
{
    User account;
    account.setUserName("TestUser");
    account.setRuvoServerIP("S");
    account.setPassword("pw");
    account.setPrivateKey("key");
    account.setMEncodedPassword("encpw");
    account.setMEncodedKey("enckey");
    account.setPort("--port=443");
    account.setISDefaultKey(defaultKey);
    return account;
}

// The permission bits of a file, as the system sees them.
mode_t modeOf(const QString &path)
{
    // Zero-initialised, so a failed stat leaves no stray bits behind.
    struct stat info
    {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    // A failed stat gives 0, so a missing file fails the 0600 and 0700 comparisons instead of
    // passing them.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The proxy option with an empty value. The golden vectors show it passed on unchanged.
const QString kNoProxy = "--proxy=";
// The part before '@' is ":", an empty user and password. The proxy test shows that such a setting
// stays on the command line and does not move into a file.
const QString kProxy = "--proxy=:@10.0.0.9:8080";

// The vector with each credential file replaced by "{its text}", after checking
// that the file is private to the user.
QStringList readable(const EngineArguments &built)
{
    QStringList shown;
    for (const QString &argument : built.arguments) {
        // With no '=' in the argument, equals is -1, so left(0) gives an empty option and the
        // argument is kept as it is. For example, "--xml-output" stays as it is, while
        // "--pvt-key=/f/k" yields the option "--pvt-key=".
        const qsizetype equals = argument.indexOf(u'=');
        const QString option = argument.left(equals + 1);
        if (option != "--password-file=" && option != "--pvt-key=" && option != "--proxy-file=") {
            shown << argument;
            continue;
        }
        // The file path is everything after the first '='.
        QFile file(argument.mid(equals + 1));
        EXPECT_EQ(QFileInfo(file).absolutePath(), EngineSecretFiles::folder());
        EXPECT_EQ(modeOf(file.fileName()), 0600u);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // For example, a password file holding "pw" is shown as "--password-file={pw}", which is
        // how the tables below write credentials.
        shown << option + u'{' + QString::fromUtf8(file.readAll()) + u'}';
    }
    return shown;
}

class EngineCommandLinesTest : public SandboxFixture
{};

// The order within each vector is part of what is checked: the upload and download tests put the
// same options in different orders, and the own-key and default-key variants differ in which key
// and password files they pass and where.
TEST_F(EngineCommandLinesTest, GoldenVectorsOfEveryOperation)
{
    const User ownKey = testAccount(false);
    const User defaultKey = testAccount(true);
    // In sync mode, this account's user, server and password replace the main account's in the
    // remote target and the password file. The key file still holds the main account's encoded
    // key, "enckey".
    const SyncAccount sync{"SyncUser", "S2", "syncpw"};
    // The expected restore vector shows where each field goes: error log, temp folder, output
    // file, error file, portable destination, cancel file, source list and, last, the restore
    // target.
    const VersionRestoreFiles restore{
        "/op/ErrorA", "/op",         "/op/out.txt",     "/op/err.txt", "/v/d/TarnixVidezud/u/mac",
        "/op/cancel", "/op/SourceA", "/home/u/Restored"};
    const struct
    {
        const char *name;
        EngineArguments built;
        QStringList expected;
    } cases[] = {
        {"quota",
         quota(ownKey, kNoProxy, false),
         {"--get-quota", "--timeout=30", "--port=443", "--password-file={pw}", "--pvt-key={key}", "--xml-output",
          "--proxy=", "testuser@S::home/"}},
        {"quota from file",
         quota(ownKey, kProxy, true),
         {"--quota-fromfile", "--timeout=30", "--port=443", "--password-file={pw}", "--pvt-key={key}", "--xml-output",
          kProxy, "testuser@S::home/"}},
        {"upload test",
         bandwidthTest(defaultKey, true),
         {"--xml-output", "--trf-uprate", "--password-file={pw}", "--pvt-key={key}", "TestUser@S::home/"}},
        {"download test",
         bandwidthTest(defaultKey, false),
         {"--xml-output", "--pvt-key={key}", "--password-file={pw}", "--trf-downrate", "TestUser@S::home/"}},
        {"version list, default key",
         versionList(defaultKey, kNoProxy, "/v/d/TarnixVidezud/u/mac", "/12/enc"),
         {"--version-info", "--no-relative", "--encode", "--enc-opt", "--mask-name", "--portable",
          "--portable-dest=/v/d/TarnixVidezud/u/mac", "--timeout=900", "--proxy=", "--xml-output", "--port=443",
          "--password-file={encpw}", "testuser@S::home/12/enc"}},
        {"version list, own key",
         versionList(ownKey, kNoProxy, "/v/d/TarnixVidezud/u/mac", "/12/enc"),
         {"--version-info", "--no-relative", "--encode", "--enc-opt", "--mask-name", "--portable",
          "--portable-dest=/v/d/TarnixVidezud/u/mac", "--timeout=900", "--proxy=", "--xml-output", "--port=443",
          "--pvt-key={enckey}", "--password-file={encpw}", "testuser@S::home/v/d/TarnixVidezud/u/mac/12/enc"}},
        {"delete, backup mode",
         deleteItems(defaultKey, kProxy, "/v/d/TarnixVidezud/u", "mac", "/tmp/Delete1", {}),
         {"--delete-items", "--timeout=900", "--xml-output", "--encode", "--enc-opt", "--mask-name", "--portable",
          "--portable-dest=/v/d/TarnixVidezud/u", kProxy, "--port=443", "--password-file={encpw}", "--pvt-key={enckey}",
          "--files-from=/tmp/Delete1", "testuser@S::home//v/d/TarnixVidezud/u/mac"}},
        {"delete, sync mode",
         deleteItems(defaultKey, kNoProxy, "/v/d/TarnixVidezud/s", "", "/tmp/Delete2", sync),
         {"--delete-items", "--timeout=900", "--xml-output", "--encode", "--enc-opt", "--mask-name", "--portable",
          "--portable-dest=/v/d/TarnixVidezud/s", "--proxy=", "--port=443", "--password-file={syncpw}",
          "--pvt-key={enckey}", "--files-from=/tmp/Delete2", "syncuser@S2::home/v/d/TarnixVidezud/s/"}},
        {"move to original, default key",
         moveToOriginal(defaultKey, kNoProxy, "/t/MoveFiles.txt", "/t/errorM.txt"),
         {"--moveto-original", "--no-relative", "--timeout=900", "--xml-output", "--proxy=", "--port=443",
          "--e=/t/errorM.txt", "--password-file={pw}", "--files-from=/t/MoveFiles.txt", "TestUser@S::home/"}},
        {"move to original, own key",
         moveToOriginal(ownKey, kProxy, "/t/MoveFiles.txt", "/t/errorM.txt"),
         {"--moveto-original", "--no-relative", "--timeout=900", "--xml-output", kProxy, "--port=443",
          "--e=/t/errorM.txt", "--files-from=/t/MoveFiles.txt", "--pvt-key={key}", "--password-file={pw}",
          "TestUser@S::home/"}},
        {"version restore",
         versionRestore("/bin/txruvo", defaultKey, kNoProxy, restore),
         {"/bin/txruvo",
          "--no-relative",
          "--add-progress",
          "--xml-output",
          "--encode",
          "--enc-opt",
          "--mask-name",
          "--errlog-from=/op/ErrorA",
          "--temp=/op",
          "--port=443",
          "--timeout=900",
          "--proxy=",
          "--password-file={encpw}",
          "--pvt-key={enckey}",
          "--o=/op/out.txt",
          "--e=/op/err.txt",
          "--portable",
          "--portable-dest=/v/d/TarnixVidezud/u/mac",
          "--chk-cancel=/op/cancel",
          "--files-from=/op/SourceA",
          "testuser@S::home//v/d/TarnixVidezud/u/mac/",
          "/home/u/Restored"}},
        {"index rebuild",
         indexRebuild("/bin/txruvo", "/v/d/TarnixVidezud/u", "/t/out", "/t/err", "TestUser"),
         {"/bin/txruvo", "--expressdb-recreate", "--portable-dest=/v/d/TarnixVidezud/u", "--o=/t/out", "--e=/t/err",
          "--user=TestUser"}},
    };
    // SCOPED_TRACE tags every failure with the case name, so a mismatch in one row of the table
    // can be told apart from the others.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Streaming missingValue makes a failed completeness check name the absent value.
        // readable() also runs its folder and mode checks on each credential argument.
        EXPECT_TRUE(c.built.isComplete()) << c.built.missingValue.toStdString();
        EXPECT_EQ(readable(c.built), c.expected);
    }
}

// Each expected length equals the length of the matching golden vector above: 14 for delete, 8 for
// quota, 5 for the upload test and 22 for restore. So an absent value never shifts later
// positions.
TEST_F(EngineCommandLinesTest, AnAbsentValueMakesTheVectorIncompleteInsteadOfShorter)
{
    User noKeyYet = testAccount(false);
    // Delete uses the encoded key (see the golden cases), so clearing it leaves the --pvt-key=
    // value absent.
    noKeyYet.setMEncodedKey(QString());
    User noPort = testAccount(true);
    noPort.setPort(QString());
    User noServer = testAccount(true);
    // An empty server makes the remote target the missing value, reported as "the storage server"
    // rather than as an option name.
    noServer.setRuvoServerIP("");

    const struct
    {
        const char *name;
        EngineArguments built;
        QString missing;
        qsizetype length;  // the vector keeps every position
    } cases[] = {
        {"key not encoded yet", deleteItems(noKeyYet, kNoProxy, "/d", "mac", "/tmp/l", {}), "--pvt-key=", 14},
        {"no proxy argument", quota(testAccount(true), QString(), false), "--proxy=", 8},
        {"no port argument", quota(noPort, kNoProxy, false), "--port=", 8},
        {"no server", bandwidthTest(noServer, true), "the storage server", 5},
        {"no list file", deleteItems(testAccount(true), kNoProxy, "/d", "mac", QString(), {}), "--files-from=", 14},
        {"no restore target",
         versionRestore("/bin/txruvo", testAccount(true), kNoProxy, {"a", "b", "c", "d", "e", "f", "g", ""}),
         "an argument", 22},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.built.isComplete());
        EXPECT_EQ(c.built.missingValue, c.missing);
        EXPECT_EQ(c.built.arguments.size(), c.length);
        // A missing credential is told as what the user can mend, never as an engine option.
        const QString refusal = EngineStartFailure::refusal(c.built);
        // Only the missing-key case must point the user at the encryption details and a fresh
        // login.
        EXPECT_EQ(refusal.contains("encryption details") && refusal.contains("log in to the account again"),
                  c.missing == "--pvt-key=")
            << refusal.toStdString();
        // A missing key must not be reported by its option name, "--pvt-key=". Every other case
        // must name its missing value; the port case, for example, must contain "--port=".
        EXPECT_EQ(refusal.contains(c.missing), c.missing != "--pvt-key=") << refusal.toStdString();
    }
}

// The block gives the built vector a scope of its own, so that the check after it sees the file
// once its only holder has been destroyed.
TEST_F(EngineCommandLinesTest, CredentialFilesArePrivateAndGoWithTheirLastHolder)
{
    QString passwordFile;
    {
        const EngineArguments built = quota(testAccount(false), kNoProxy, false);
        // Index 3 holds the password file in quota's vector (after --get-quota, --timeout=30 and
        // --port=443). mid() strips the option to leave the path.
        passwordFile = built.arguments[3].mid(QStringLiteral("--password-file=").size());
        ASSERT_TRUE(QFile::exists(passwordFile));
        // The folder holding the credential files must be 0700, so only its owner can list or open
        // it.
        EXPECT_EQ(modeOf(EngineSecretFiles::folder()), 0700u);
        for (const QString &argument : built.arguments)
            EXPECT_FALSE(argument.contains("pw}") || argument.endsWith("=pw") || argument.endsWith("=key"));
    }
    // Once the EngineArguments is destroyed at the end of the block, its password file no longer
    // exists.
    EXPECT_FALSE(QFile::exists(passwordFile));
}

// A proxy user and password would be on the engine's command line, which every
// local user can read: a proxy setting that names a user travels in a private
// file instead, in the proxy argument's place.
TEST_F(EngineCommandLinesTest, AProxyUserAndPasswordTravelInAPrivateFile)
{
    const struct
    {
        const char *name;
        QString proxy;
        QString shown;
    } cases[] = {
        {"no proxy", kNoProxy, kNoProxy},
        {"proxy without a user", kProxy, kProxy},
        {"user and password", "--proxy=alice:s%40cret@px:8080", "--proxy-file={alice:s%40cret@px:8080}"},
        {"user without a password", "--proxy=alice:@px:8080", "--proxy-file={alice:@px:8080}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh quota vector is built for each setting, so one case's files do not carry into
        // the next.
        const EngineArguments built = quota(testAccount(false), c.proxy, false);
        ASSERT_TRUE(built.isComplete());
        // Index 6 is the proxy position in quota's vector. In the file, the setting is kept
        // without its "--proxy=" prefix, and percent escapes such as "%40" are kept unchanged.
        EXPECT_EQ(readable(built).value(6), c.shown);
        // The whole command line, joined with blanks, is searched, so the user name may appear in
        // no argument at all.
        EXPECT_FALSE(built.arguments.join(u' ').contains("alice")) << built.arguments.join(u' ').toStdString();
    }
}

}  // namespace
