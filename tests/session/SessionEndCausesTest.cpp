/*
 * Tests how SessionEndCauses turns the causes a session meets into the one its end tells. Causes
 * are fed in through note (with words), count (with a number), name (with an item) or
 * noteEngineText. Afterwards, deciding picks the cause for a backup (false) or a restore (true),
 * stopsSession says whether the session stops at once, and text writes the message. Each test
 * builds a fresh SessionEndCauses, feeds it causes in a set order and checks all three answers, so
 * the order of the met lists matters.
 */
#include "session/errors/SessionEndCauses.h"

#include "engine/parsing/EngineErrorReading.h"

#include <gtest/gtest.h>

// Which of the causes a session met ends it, and what the end tells.

using Cause = SessionEndCauses::Cause;

TEST(SessionEndCausesTest, TheFirstRefusalDecidesThenTheEnginesEndThenEachKindsOwnOrder)
{
    // Each case names the causes met, in this order, and the cause that should decide a backup's
    // end and a restore's end; nullopt means nothing decides.
    struct Case
    {
        const char *name;
        QList<Cause> met;
        std::optional<Cause> backup;
        std::optional<Cause> restore;
    };
    // Read the cases pairwise. In "the first refusal", Critical decides over the later KeyRefused
    // and the earlier Cancel. In "a restore tells maintenance before the network", a backup tells
    // NetworkAfterRetries and a restore tells UnderMaintenance, so each kind keeps its own order
    // below the refusals and the engine's end.
    const Case cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt},
        {"a failed run is told after every cause of the run",
         {Cause::RunFailed, Cause::UnderMaintenance},
         Cause::UnderMaintenance,
         Cause::UnderMaintenance},
        {"the first refusal", {Cause::Cancel, Cause::Critical, Cause::KeyRefused}, Cause::Critical, Cause::Critical},
        {"a refusal over the engine's end",
         {Cause::EngineEnded, Cause::PasswordMismatch},
         Cause::PasswordMismatch,
         Cause::PasswordMismatch},
        {"the engine's end over the rest",
         {Cause::QuotaExceeded, Cause::EngineEnded},
         Cause::EngineEnded,
         Cause::EngineEnded},
        {"a backup tells a cancel before the quota",
         {Cause::QuotaExceeded, Cause::Cancel},
         Cause::Cancel,
         Cause::Cancel},
        {"a restore tells maintenance before the network",
         {Cause::NetworkAfterRetries, Cause::UnderMaintenance},
         Cause::NetworkAfterRetries,
         Cause::UnderMaintenance},
        {"a full drive and the quota",
         {Cause::QuotaExceeded, Cause::DriveFull},
         Cause::QuotaExceeded,
         Cause::DriveFull},
    };
    for (const Case &c : cases) {
        SessionEndCauses causes;
        for (const Cause cause : c.met)
            causes.note(cause, "words");
        // The flag is whether the session is a restore.
        EXPECT_EQ(causes.deciding(false), c.backup) << c.name;
        EXPECT_EQ(causes.deciding(true), c.restore) << c.name;
        // In these cases stopsSession is true exactly when some cause decides a backup, so the
        // empty case stops nothing.
        EXPECT_EQ(causes.stopsSession(), c.backup.has_value()) << c.name;
    }
}

// What the end found of the drive comes before anything the engines said; what it found of the
// selection and the files after. Only a cause met as the session runs stops it at once: a file
// that failed or a block that was lost lets the other files go on.
TEST(SessionEndCausesTest, WhatTheEndFoundIsOrderedAroundTheCausesOfTheRun)
{
    struct Case
    {
        const char *name;
        QList<Cause> met;
        std::optional<Cause> deciding;
        bool stopsAtOnce;
    };
    // Here the expected cause is the same for both kinds. stopsAtOnce is true only when a cause of
    // the run (a refusal, the engine's end, a cancel) is among those met. DriveLost alone decides
    // but does not stop, while DriveLost with KeyRefused stops.
    const Case cases[] = {
        {"a lost drive over a refusal",
         {Cause::KeyRefused, Cause::StoredItemsGone, Cause::DriveLost},
         Cause::DriveLost,
         true},
        {"stored items gone over the engine's end",
         {Cause::EngineEnded, Cause::StoredItemsGone},
         Cause::StoredItemsGone,
         true},
        {"the run's causes over the selection",
         {Cause::FilesFailed, Cause::BlocksLost, Cause::Cancel},
         Cause::Cancel,
         true},
        {"a failed run's words over the count", {Cause::FilesFailed, Cause::RunFailed}, Cause::RunFailed, false},
        {"the selection in its order",
         {Cause::PicksUnresolved, Cause::RestoreIncomplete, Cause::FilesFailed, Cause::SelectionMissing,
          Cause::BlocksLost, Cause::SelectionFailed},
         Cause::SelectionFailed,
         false},
        {"files that failed alone", {Cause::FilesFailed}, Cause::FilesFailed, false},
        {"folders left out over files that failed",
         {Cause::FilesFailed, Cause::MountsSkipped, Cause::RunFailed},
         Cause::MountsSkipped,
         false},
        {"a drive lost at the end alone", {Cause::DriveLost}, Cause::DriveLost, false},
        {"rows the index refused over the selection and the files",
         {Cause::FilesFailed, Cause::RunFailed, Cause::SelectionMissing, Cause::IndexRowsRefused},
         Cause::IndexRowsRefused,
         false},
        {"the run's causes over rows the index refused", {Cause::IndexRowsRefused, Cause::Cancel}, Cause::Cancel, true},
    };
    for (const Case &c : cases) {
        SessionEndCauses causes;
        for (const Cause cause : c.met)
            causes.note(cause, "words");
        EXPECT_EQ(causes.deciding(false), c.deciding) << c.name;
        EXPECT_EQ(causes.deciding(true), c.deciding) << c.name;
        EXPECT_EQ(causes.stopsSession(), c.stopsAtOnce) << c.name;
    }
    // The words given to note for IndexRowsRefused come back unchanged from text, with nothing
    // added.
    SessionEndCauses refused;
    const QString told = "The backup completed, but the index could not take the rows: disk full.";
    refused.note(Cause::IndexRowsRefused, told);
    EXPECT_EQ(refused.text(Cause::IndexRowsRefused, false), told);
}

// What a cause counts or names as the session meets it is what its end tells, in the kind's words.
TEST(SessionEndCausesTest, CountedAndNamedCausesTellWhatTheyGathered)
{
    SessionEndCauses causes;
    // A count of zero notes nothing, so has stays false.
    causes.count(Cause::FilesFailed, 0);
    EXPECT_FALSE(causes.has(Cause::FilesFailed)) << "no file failed";
    causes.count(Cause::FilesFailed, 2);
    causes.count(Cause::FilesFailed, 1);
    causes.name(Cause::SelectionMissing, "/home/u/a");
    // Counts add up: 2 then 1 gives 3, and the message shows that sum.
    EXPECT_EQ(causes.countOf(Cause::FilesFailed), 3);
    EXPECT_EQ(causes.text(Cause::FilesFailed, false), "3 file(s) could not be backed up.");
    // The third argument of text picks the restore's wording ("restored" instead of "backed up").
    EXPECT_EQ(causes.text(Cause::FilesFailed, false, true), "3 file(s) could not be restored.");
    // A restore's end names the engine's reasons, in plain words before the system's code, the first few of them.
    SessionEndCauses restore;
    QString engineText;
    // Four engine lines, one for each of a to d, each naming a target that cannot be restored and
    // the system's reason.
    for (const char *name : {"a", "b", "c", "d"})
        engineText += QStringLiteral("IOERROR: [/l/%1], : Operation not permitted (/t/%1 cannot be restored in /t, on "
                                     "a drive mounted through fusefat)\n")
                          .arg(name);
    // Given the raw text and its reading, text for FilesFailed in a restore names the first three
    // reasons, plain words before the code in parentheses, and counts the fourth as "The log names
    // 1 more."
    restore.noteEngineText(engineText, EngineErrorReading::of(engineText));
    restore.count(Cause::FilesFailed, 4);
    EXPECT_EQ(restore.text(Cause::FilesFailed, false, true),
              "4 file(s) could not be restored. /t/a cannot be restored in /t, on a drive mounted through fusefat "
              "(Operation not permitted); /t/b cannot be restored in /t, on a drive mounted through fusefat (Operation "
              "not permitted); /t/c cannot be restored in /t, on a drive mounted through fusefat (Operation not "
              "permitted). The log names 1 more.");
    // With a single named item the sentence is singular; the second name at the next step switches
    // to a count and the names in the order given.
    EXPECT_EQ(causes.text(Cause::SelectionMissing, false), "The selected item /home/u/a no longer exists.");
    causes.name(Cause::SelectionMissing, "/home/u/b");
    EXPECT_EQ(causes.text(Cause::SelectionMissing, false), "2 selected items no longer exist: /home/u/a, /home/u/b.");
    EXPECT_EQ(causes.deciding(false), Cause::SelectionMissing);
    EXPECT_FALSE(causes.stopsSession());
    // A lost block of the file list is told over the missing selection, and the other files go on.
    causes.note(Cause::BlocksLost);
    EXPECT_EQ(causes.text(Cause::BlocksLost, false),
              "Unable to continue the operation. Reason: the file list could not be written.");
    // BlocksLost now decides over SelectionMissing, yet the session still does not stop.
    EXPECT_EQ(causes.deciding(false), Cause::BlocksLost);
    EXPECT_FALSE(causes.stopsSession());

    SessionEndCauses skipped;
    // This next step ends the MountsSkipped text whether one folder or several are named.
    const QString nextStep = " A drive mounted inside a checked folder is backed up once the Backup page shows it "
                             "checked: open the folder that holds it there.";
    skipped.name(Cause::MountsSkipped, "/home/u/mnt/a (x)");
    // The name is told as given, including its parenthesised part.
    EXPECT_EQ(skipped.text(Cause::MountsSkipped, false),
              "The checked folder /home/u/mnt/a (x) was not backed up: another drive is mounted there." + nextStep);
    skipped.name(Cause::MountsSkipped, "/home/u/mnt/b (y)");
    EXPECT_EQ(skipped.text(Cause::MountsSkipped, false),
              "2 checked folders were not backed up: other drives are mounted there: /home/u/mnt/a (x), "
              "/home/u/mnt/b (y)." +
                  nextStep);
    EXPECT_FALSE(skipped.stopsSession());
}

TEST(SessionEndCausesTest, EachCauseKeepsItsFirstWordsAndTellsThem)
{
    SessionEndCauses causes;
    // A second note of EngineEnded keeps the first words; text adds the fixed prefix and a closing
    // period.
    causes.note(Cause::EngineEnded, "the backup engine crashed (signal 9)");
    causes.note(Cause::EngineEnded, "a later end");
    causes.note(Cause::RunFailed, "ERROR: odd");
    EXPECT_EQ(causes.text(Cause::EngineEnded, false),
              "Unable to continue the operation. Reason: the backup engine crashed (signal 9).");
    // RunFailed's words follow its prefix as given, with no period added.
    EXPECT_EQ(causes.text(Cause::RunFailed, false), "The engine's run failed: ERROR: odd");
    // Neither EngineEnded nor RunFailed counts as a refusal, so refusal stays empty.
    EXPECT_FALSE(causes.refusal());

    causes.note(Cause::KeyRefused, "encryption verification failed (x)");
    EXPECT_EQ(causes.refusal(), Cause::KeyRefused);
    // For a restore the key refusal's text holds the noted words in parentheses.
    EXPECT_TRUE(causes.text(Cause::KeyRefused, true).contains("(encryption verification failed (x))"));
    // reset forgets every cause, so neither has nor stopsSession sees the refusal any more.
    causes.reset();
    EXPECT_FALSE(causes.has(Cause::KeyRefused));
    EXPECT_FALSE(causes.stopsSession());
}
