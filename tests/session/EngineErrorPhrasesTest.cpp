/*
 * Table-driven checks of the engine's error-text helpers. ParseERROR reads a single line against a
 * standing code, and parseError reads a whole multi-line text into per-path reasons and counters.
 * PathInBack pulls out the bracketed text, a filter keeps some lines out of the log details, and
 * decideRetry picks the next step from two retry counts.
 */
#include "session/errors/EngineErrorPhrases.h"

#include <gtest/gtest.h>

// Reading the engine's error text line by line: recognised lines and their codes,
// the end-of-session file errors and the retry schedule.

using namespace EngineErrorPhrases;

TEST(EngineErrorPhrasesTest, ParseErrorRecognisesLinesAndSetsCodes)
{
    // Each row gives one line and what ParseERROR should report when it starts from NoErrorCode:
    // whether the line is recognised, the failed files it adds and the code it sets.
    struct Case
    {
        QString text;
        bool recognised;
        int failedFiles;
        int code;
    };
    // Both IOERROR lines count one failed file, even with text after the reason, while a refused
    // connection and unknown text are left unrecognised.
    const Case cases[] = {
        {"IOERROR: [/a/f.txt], : No such file or directory", true, 1, NoErrorCode},
        {"IOERROR: [/a/f.txt], : Not a directory (txruvo error in file IO)", true, 1, NoErrorCode},
        {"rsync: Permission denied", true, 0, NoErrorCode},
        {"@ERROR: protocol version mismatch", true, 0, ProtocolMismatch},
        {"account is under maintenance", true, 0, UnderMaintenance},
        {"Connection refused", false, 0, NoErrorCode},
        {"something odd", false, 0, NoErrorCode},
    };
    for (const Case &c : cases) {
        const ParseOutcome outcome = ParseERROR(c.text, NoErrorCode);
        EXPECT_EQ(outcome.recognised, c.recognised) << c.text.toStdString();
        EXPECT_EQ(outcome.failedFiles, c.failedFiles) << c.text.toStdString();
        EXPECT_EQ(outcome.errorCode, c.code) << c.text.toStdString();
    }
    EXPECT_TRUE(ParseERROR("something odd", ProtocolMismatch).recognised) << "a standing code recognises everything";
}

TEST(EngineErrorPhrasesTest, IoErrorLinesBecomeOneErrorPerFile)
{
    // Each IOERROR line maps its bracketed path to "Reason: " plus the text after ", : ", and the
    // WARNING line about failed verification counts once and sets VerificationFailed.
    const SessionErrors errors = parseError("IOERROR: [/Users/a/f.txt], : Permission denied\n"
                                            "IOERROR: [/b], : first\nIOERROR: [/b], : second\n"
                                            "WARNING: x failed verification -- update retained (will try again).\n");
    EXPECT_EQ(errors.fileErrors.value("/Users/a/f.txt"), "Reason: Permission denied");
    EXPECT_EQ(errors.fileErrors.value("/b"), "Reason: second") << "a later line for a path replaces the earlier";
    EXPECT_EQ(errors.failedFiles, 1);
    EXPECT_EQ(errors.verificationFailures, 1);
    EXPECT_EQ(errors.errorCode, VerificationFailed);
}

TEST(EngineErrorPhrasesTest, PathInBackAndLogDetails)
{
    // The text between '[' and a following ']' is returned, empty for "[]", and there is no value
    // when a bracket is missing or the two come in the wrong order.
    EXPECT_EQ(PathInBack("a [x] b"), "x");
    EXPECT_EQ(PathInBack("[]"), "");
    EXPECT_FALSE(PathInBack("a [x b"));
    EXPECT_FALSE(PathInBack("a ] x ["));
    // The line starting "reason:" is kept out of the log details, and the connection error is
    // shown.
    EXPECT_FALSE(shouldDisplayErrorInLogDetails("reason: not a file"));
    EXPECT_TRUE(shouldDisplayErrorInLogDetails("Connection refused"));
}

TEST(EngineErrorPhrasesTest, NineLongRetriesThenShortOnesOnlyWhileTheOtherRetries)
{
    // With the second count at 0, counts 0 through 8 wait long, and reaching 9 ends the session.
    for (int count = 0; count < 9; ++count)
        EXPECT_EQ(decideRetry(count, 0), Retry::AfterLongDelay) << count;
    EXPECT_EQ(decideRetry(9, 0), Retry::EndSession);
    // From 9 or 10, a short retry follows while the second count stays below 10 (checked at 3 and
    // 9); the pair 10 and 10 ends the session, and a first count of 11 leaves the choice
    // undecided.
    EXPECT_EQ(decideRetry(9, 3), Retry::AfterShortDelay);
    EXPECT_EQ(decideRetry(10, 9), Retry::AfterShortDelay);
    EXPECT_EQ(decideRetry(10, 10), Retry::EndSession);
    EXPECT_EQ(decideRetry(11, 3), Retry::NotDecided);
}
