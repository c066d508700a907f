#pragma once

#include "common/messaging/IPCMessageDelegate.h"

#include <QVariantList>

#include <chrono>
#include <condition_variable>
#include <mutex>

// A messaging delegate that keeps every message it receives, optionally
// holding each in its handler until the test lets it go, so tests can wait
// for deliveries and make a handler slower than any timeout without a clock.
class IPCMessageRecorder : public IPCMessageDelegate
{
public:
    static constexpr std::chrono::seconds kPatience{5};

    void didReceiveIPCMessage(const QVariantList &message) override
    {
        std::unique_lock lock(mMutex);
        // Bounded, so that a test that fails before it lets go still ends.
        mArrived.wait_for(lock, 2 * kPatience, [this] { return !mHolding; });
        mMessages.append(QVariant(message));
        mArrived.notify_all();
    }

    // From now on each message waits in the handler until letGo().
    void hold()
    {
        std::lock_guard lock(mMutex);
        mHolding = true;
    }
    void letGo()
    {
        std::lock_guard lock(mMutex);
        mHolding = false;
        mArrived.notify_all();
    }

    // True once at least count messages have arrived.
    bool waitForMessages(qsizetype count, std::chrono::milliseconds patience = kPatience)
    {
        std::unique_lock lock(mMutex);
        return mArrived.wait_for(lock, patience, [&] { return mMessages.size() >= count; });
    }

    QVariantList messages() const
    {
        std::lock_guard lock(mMutex);
        return mMessages;
    }

private:
    mutable std::mutex mMutex;
    bool mHolding = false;
    std::condition_variable mArrived;
    QVariantList mMessages;  // each a QVariantList of four items
};
