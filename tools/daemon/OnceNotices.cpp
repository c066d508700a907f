/*
 * Tracks each cause's notice under the ledger's lock; a send starts outside the lock, and its
 * answer counts only while it is still the cause's latest send.
 */
#include "daemon/OnceNotices.h"

void OnceNotices::give(const QString &cause, const QString &text)
{
    quint64 send = 0;
    {
        std::lock_guard lock(mLedger->lock);
        Notice &notice = mLedger->notices[cause];
        if (notice.text != text)
            notice = Notice{text};
        if (notice.given || notice.sending != 0)
            return;
        // Sends are numbered from 1 so that 0 means none; an answer that comes after a text change
        // or a forget no longer matches.
        send = notice.sending = ++mLedger->sends;
    }
    // The ledger outlives the daemon while a send is on its way.
    mSend(text, [ledger = mLedger, cause, send](bool delivered) {
        std::lock_guard lock(ledger->lock);
        const auto notice = ledger->notices.find(cause);
        if (notice == ledger->notices.end() || notice->sending != send)
            return;  // forgotten, or another notice since
        notice->sending = 0;
        notice->given = delivered;
    });
}

void OnceNotices::forget(const QString &cause)
{
    std::lock_guard lock(mLedger->lock);
    mLedger->notices.remove(cause);
}
