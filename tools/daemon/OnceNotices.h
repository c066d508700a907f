#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// The notices the daemon gives once while their cause lasts (a schedules file it cannot use, a status file it
// cannot read, a job lock another program holds). One counts as given only once the monitor took it: one sent
// while no monitor listened goes again when it is asked for at a later scan.
class OnceNotices
{
public:
    // Sends the text; `delivered` follows on any thread, with whether the monitor took it.
    using Send = std::function<void(const QString &text, std::function<void(bool delivered)> delivered)>;

    explicit OnceNotices(Send send)
        : mSend(std::move(send))
    {}

    // The cause's notice, sent unless it was given, or is on its way; another text is a new notice.
    void give(const QString &cause, const QString &text);
    // The cause has ended: should it come again, its notice is given again.
    void forget(const QString &cause);

private:
    struct Notice
    {
        QString text;
        quint64 sending = 0;  // the send on its way; 0 when none is
        bool given = false;
    };
    struct Ledger
    {
        std::mutex lock;
        QHash<QString, Notice> notices;
        quint64 sends = 0;
    };

    const Send mSend;
    const std::shared_ptr<Ledger> mLedger = std::make_shared<Ledger>();
};
