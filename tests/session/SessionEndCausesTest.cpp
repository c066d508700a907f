#include "session/errors/SessionEndCauses.h"

#include <gtest/gtest.h>

// Which of the causes a session met ends it, and what the end tells.

using Cause = SessionEndCauses::Cause;

TEST(SessionEndCausesTest, TheFirstRefusalDecidesThenTheEnginesEndThenEachKindsOwnOrder)
{
    struct Case
    {
        const char *name;
        QList<Cause> met;
        std::optional<Cause> backup;
        std::optional<Cause> restore;
    };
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
        EXPECT_EQ(causes.deciding(false), c.backup) << c.name;
        EXPECT_EQ(causes.deciding(true), c.restore) << c.name;
        EXPECT_EQ(causes.stopsSession(), c.backup.has_value()) << c.name;
    }
}

// What the end found of the drive comes before anything the engines said; what it found of the
// selection and the files after; neither stops a session, which has ended by then.
TEST(SessionEndCausesTest, WhatTheEndFoundIsOrderedAroundTheCausesOfTheRun)
{
    struct Case
    {
        const char *name;
        QList<Cause> met;
        std::optional<Cause> deciding;
    };
    const Case cases[] = {
        {"a lost drive over a refusal",
         {Cause::KeyRefused, Cause::StoredItemsGone, Cause::DriveLost},
         Cause::DriveLost},
        {"stored items gone over the engine's end",
         {Cause::EngineEnded, Cause::StoredItemsGone},
         Cause::StoredItemsGone},
        {"the run's causes over the selection", {Cause::FilesFailed, Cause::BlocksLost, Cause::Cancel}, Cause::Cancel},
        {"a failed run's words over the count", {Cause::FilesFailed, Cause::RunFailed}, Cause::RunFailed},
        {"the selection in its order",
         {Cause::PicksUnresolved, Cause::RestoreIncomplete, Cause::FilesFailed, Cause::SelectionMissing,
          Cause::BlocksLost, Cause::SelectionFailed},
         Cause::SelectionFailed},
        {"files that failed alone", {Cause::FilesFailed}, Cause::FilesFailed},
        {"rows the index refused over the selection and the files",
         {Cause::FilesFailed, Cause::RunFailed, Cause::SelectionMissing, Cause::IndexRowsRefused},
         Cause::IndexRowsRefused},
        {"the run's causes over rows the index refused", {Cause::IndexRowsRefused, Cause::Cancel}, Cause::Cancel},
    };
    for (const Case &c : cases) {
        SessionEndCauses causes;
        for (const Cause cause : c.met)
            causes.note(cause, "words");
        EXPECT_EQ(causes.deciding(false), c.deciding) << c.name;
        EXPECT_EQ(causes.deciding(true), c.deciding) << c.name;
        EXPECT_EQ(causes.stopsSession(),
                  causes.has(Cause::KeyRefused) || causes.has(Cause::EngineEnded) || causes.has(Cause::Cancel))
            << c.name;
    }
    SessionEndCauses files;
    files.note(Cause::FilesFailed, "2 file(s) could not be backed up.");
    EXPECT_EQ(files.text(Cause::FilesFailed, false), "2 file(s) could not be backed up.");
    EXPECT_FALSE(files.text(Cause::BlocksLost, false).isEmpty());
    files.note(Cause::IndexRowsRefused, "a journal of the index cannot be made in /drive/.index: disk full");
    EXPECT_TRUE(files.text(Cause::IndexRowsRefused, false)
                    .startsWith("The backup completed, but the index could not take the rows: a journal of the index "
                                "cannot be made in /drive/.index: disk full."));
}

TEST(SessionEndCausesTest, EachCauseKeepsItsFirstWordsAndTellsThem)
{
    SessionEndCauses causes;
    causes.note(Cause::EngineEnded, "the backup engine crashed (signal 9)");
    causes.note(Cause::EngineEnded, "a later end");
    causes.note(Cause::RunFailed, "ERROR: odd");
    EXPECT_EQ(causes.text(Cause::EngineEnded, false),
              "Unable to continue the operation. Reason: the backup engine crashed (signal 9).");
    EXPECT_EQ(causes.text(Cause::RunFailed, false), "The engine's run failed: ERROR: odd");
    EXPECT_FALSE(causes.refusal());

    causes.note(Cause::KeyRefused, "encryption verification failed (x)");
    EXPECT_EQ(causes.refusal(), Cause::KeyRefused);
    EXPECT_TRUE(causes.text(Cause::KeyRefused, true).contains("(encryption verification failed (x))"));
    causes.reset();
    EXPECT_FALSE(causes.has(Cause::KeyRefused));
    EXPECT_FALSE(causes.stopsSession());
}
