#include "engine/parsing/EngineErrorReading.h"

#include <gtest/gtest.h>

// The one reading of the engine's error text: its verdicts, the failures that end an
// operation, and its own last word on a run.

namespace {

// The reading's facts as one text, so that a table row names them all.
QString factsOf(const EngineErrorReading &reading)
{
    QStringList facts;
    if (reading.keyVerdict)
        facts << "key(" + *reading.keyVerdict + ")";
    if (reading.passwordVerdict)
        facts << "password(" + *reading.passwordVerdict + ")";
    const std::pair<bool, const char *> flags[] = {
        {reading.critical, "critical"},
        {reading.accountCancelled, "cancelled"},
        {reading.underMaintenance, "maintenance"},
        {reading.oldVersion, "old version"},
        {reading.quotaExceeded, "quota"},
        {reading.driveFull, "drive full"},
        {reading.network, "network"},
    };
    for (const auto &[set, name] : flags)
        if (set)
            facts << name;
    if (reading.engineError)
        facts << "engine(" + *reading.engineError + ")";
    return facts.join(", ");
}

}  // namespace

TEST(EngineErrorReadingTest, EachPhraseIsReadOnce)
{
    struct Case
    {
        QString text;
        QString facts;
    };
    const Case cases[] = {
        {"  encryption verification failed (private key does not match the account)\n",
         "key(encryption verification failed (private key does not match the account))"},
        // A verdict stands on a line of its own: words that only mention it are none.
        {"ERROR: record unreadable, no encryption verification failed verdict", ""},
        {"@ERROR: password mismatch (password is not this account's)",
         "password(@ERROR: password mismatch (password is not this account's)), critical"},
        {"@ERROR: password mismatch (file unsafe)", "critical"},
        {"@ERROR: account has been expired", "critical, cancelled"},
        {"@ERROR: account has been cancelled", "critical, cancelled"},
        {"txruvo error: device is not connected (/v)", "critical, engine(device is not connected (/v))"},
        {"account is under maintenance (try later)", "maintenance"},
        {"@ERROR: protocol version mismatch", "old version"},
        {"x some files could not be transferred due to quota over limit", "quota"},
        {"IOERROR: [/a], : error in file write (No space left on device)", "critical, drive full"},
        {"Connection refused", "network"},
        {"something odd", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(factsOf(EngineErrorReading::of(c.text)), c.facts) << c.text.toStdString();
}

// The engine's own error is its last word on the run; only what names the network is worth a retry.
TEST(EngineErrorReadingTest, TheEnginesOwnErrorIsItsWordsUnlessItNamesTheNetwork)
{
    struct Case
    {
        QString text;
        std::optional<QString> words;
        bool network;
    };
    const Case cases[] = {
        {"txruvo error: account record /v/T/ann/.txruvo-account-ann: a folder stands in its place\n",
         "account record /v/T/ann/.txruvo-account-ann: a folder stands in its place", false},
        {"IOERROR: [/a], : Permission denied\ntxruvo error: private key file /r/k: open to others",
         "private key file /r/k: open to others", false},
        {"txruvo error: failed to connect to 10.0.0.1: Connection refused", std::nullopt, true},
        {"IOERROR: [/a], : failed to connect to 10.0.0.1: Connection refused", std::nullopt, true},
        {"IOERROR: [/a], : Not a directory (txruvo error in file IO)", std::nullopt, false},
        {"txruvo error: account record /v/r: Permission denied", "account record /v/r: Permission denied", false},
        {"txruvo error: error in file IO (Input/output error)", std::nullopt, false},
        // The closing summary of untransferred files is no end of the run, and what follows it no cause.
        {"IOERROR: [/a], : Permission denied\ntxruvo error: some files could not be transferred (code 23)\n"
         "Connection refused",
         std::nullopt, false},
    };
    for (const Case &c : cases) {
        const EngineErrorReading reading = EngineErrorReading::of(c.text);
        EXPECT_EQ(reading.engineError, c.words) << c.text.toStdString();
        EXPECT_EQ(reading.network, c.network) << c.text.toStdString();
    }
    EXPECT_EQ(EngineErrorReading::focusOf("A\ntxruvo error: some files could not be transferred (code 23)"), "A\n");
}

// What a text tells of files: each failed file's line once, failures in known words, the verifications
// to update, and each file's reason by its path, whatever the path's own words.
TEST(EngineErrorReadingTest, FilesAreReadOnceEachAndTheirNamesNeverDecide)
{
    struct Case
    {
        QString text;
        int failedFiles;
        bool known;
    };
    const Case cases[] = {
        {"IOERROR: [/a/f.txt], : No such file or directory", 1, true},
        {"IOERROR: [/a/f.txt], : Not a directory (txruvo error in file IO)", 1, true},
        {"rsync: Permission denied", 0, true},
        {"IOERROR: [/account is under maintenance], : odd\nSFERROR x", 2, false},
        {"Connection refused", 0, false},
        {"something odd", 0, false},
        // Past the closing summary nothing counts.
        {"txruvo error: some files could not be transferred (code 23)\nIOERROR: [/b], : Permission denied", 0, false},
    };
    for (const Case &c : cases) {
        const EngineErrorReading reading = EngineErrorReading::of(c.text);
        EXPECT_EQ(reading.failedFiles, c.failedFiles) << c.text.toStdString();
        EXPECT_EQ(reading.knownFailure, c.known) << c.text.toStdString();
        EXPECT_FALSE(reading.underMaintenance) << c.text.toStdString();
    }

    const EngineErrorReading files = EngineErrorReading::of(
        "IOERROR: [/Users/a/f.txt], : Permission denied\nIOERROR: [/b], : first\nIOERROR: [/b], : second\n"
        "WARNING: x failed verification -- update retained (will try again).\n"
        "WARNING: y failed verification -- update discarded.\n");
    EXPECT_EQ(files.fileErrors,
              (QMap<QString, QString>{{"/Users/a/f.txt", "Reason: Permission denied"}, {"/b", "Reason: second"}}))
        << "a later line for a path replaces the earlier";
    EXPECT_EQ(files.verificationUpdates, 2);
    EXPECT_EQ(files.verificationFailures, 1);

    EXPECT_EQ(EngineErrorReading::withoutFileNames("IOERROR: [/x [y]], : gone\nrest"), "IOERROR: , : gone\nrest");
    EXPECT_FALSE(EngineErrorReading::showsInBackupLog("reason: not a file"));
    EXPECT_FALSE(EngineErrorReading::showsInBackupLog("txruvo error: some files could not be transferred (23)"));
    EXPECT_TRUE(EngineErrorReading::showsInBackupLog("Connection refused"));
}
