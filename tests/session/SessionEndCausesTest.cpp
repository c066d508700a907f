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
        {"a failed run ends nothing by itself", {Cause::RunFailed}, std::nullopt, std::nullopt},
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
