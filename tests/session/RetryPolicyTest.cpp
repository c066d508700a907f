/*
 * Checks RetryPolicy's retry budget for engine 0, which depends on whether engine 1 also retries.
 * Each decision carries a kind and a delay. reset clears the counts for both engines.
 */
#include "session/errors/RetryPolicy.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

RetryPolicy::Decision::Kind kindOf(const RetryPolicy::Decision &decision) { return decision.kind; }

}  // namespace

// Nine long retries, then short ones only while the other engine retries too, none past the tenth.
TEST(RetryPolicyTest, NineLongRetriesThenShortOnesOnlyWhileTheOtherRetries)
{
    RetryPolicy alone(50ms, 5ms);
    for (int retry = 0; retry < 9; ++retry) {
        const RetryPolicy::Decision decision = alone.decide(0);
        EXPECT_EQ(kindOf(decision), RetryPolicy::Decision::Retry) << retry;
        EXPECT_EQ(decision.delay, 50ms) << retry;
    }
    // Engine 1 never called decide, so the tenth call ends the session instead of retrying.
    EXPECT_EQ(kindOf(alone.decide(0)), RetryPolicy::Decision::EndSession) << "the other engine does not retry";
    EXPECT_TRUE(alone.mayRetry(0));
    EXPECT_TRUE(alone.anyUsedUp());
    EXPECT_FALSE(alone.bothUsedUp());

    RetryPolicy both(50ms, 5ms);
    for (int retry = 0; retry < 9; ++retry)
        both.decide(0);
    // One decision for engine 1 counts it as retrying, which lets engine 0 keep getting short
    // retries.
    both.decide(1);
    const RetryPolicy::Decision shortOne = both.decide(0);
    EXPECT_EQ(kindOf(shortOne), RetryPolicy::Decision::Retry);
    EXPECT_EQ(shortOne.delay, 5ms);
    EXPECT_EQ(kindOf(both.decide(0)), RetryPolicy::Decision::Retry) << "the tenth, while the other retries";
    EXPECT_FALSE(both.mayRetry(0));
    // After mayRetry(0) turns false, decide returns None instead of EndSession.
    EXPECT_EQ(kindOf(both.decide(0)), RetryPolicy::Decision::None) << "none past the tenth";
    both.reset();
    EXPECT_TRUE(both.mayRetry(0));
    EXPECT_FALSE(both.anyUsedUp());
}
