/*
 * Keeps a retry count for each of two engines and turns each decide call into a retry, after a
 * long or short delay, or the end of the session, judged from both engines' counts.
 */
#include "session/errors/RetryPolicy.h"

namespace {

constexpr int kLongRetries = 9;
constexpr int kRetryLimit = 10;

enum class Retry
{
    NotDecided,
    AfterLongDelay,
    AfterShortDelay,
    EndSession
};

// count: the engine's retries so far; otherCount: the other engine's.
Retry decideRetry(int count, int otherCount)
{
    if (count > kRetryLimit)
        return Retry::NotDecided;
    if (count < kLongRetries)
        return Retry::AfterLongDelay;
    if (otherCount >= 1 && otherCount <= kLongRetries)
        return Retry::AfterShortDelay;
    return Retry::EndSession;
}

}  // namespace

RetryPolicy::Decision RetryPolicy::decide(int engine)
{
    // engine must be 0 or 1. The count grows only when a decision is made, so it stops at 11 and
    // decide then returns an empty Decision.
    int &count = mCounts[engine];
    const Retry decision = decideRetry(count, mCounts[1 - engine]);
    if (decision == Retry::NotDecided)
        return {};
    ++count;
    if (decision == Retry::EndSession)
        return {Decision::EndSession};
    return {Decision::Retry, decision == Retry::AfterLongDelay ? mLongDelay : mShortDelay};
}

bool RetryPolicy::mayRetry(int engine) const { return mCounts[engine] <= kRetryLimit; }

bool RetryPolicy::anyUsedUp() const { return mCounts[0] >= kRetryLimit || mCounts[1] >= kRetryLimit; }

bool RetryPolicy::bothUsedUp() const { return mCounts[0] >= kRetryLimit && mCounts[1] >= kRetryLimit; }
