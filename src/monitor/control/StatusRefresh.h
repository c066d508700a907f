#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class TarnixSchedulerController;

// The status refresh of the tray item: the quota warning (a blinking icon and
// its tool tip) or the tool tip that tells when the next scheduled backup
// starts, and the schedule window the client asked to be opened. It decides;
// the tray item shows (a 0.5 s timer swaps the two images while it blinks).
class StatusRefresh
{
public:
    enum class Blink
    {
        Unchanged,
        Start,
        Stop
    };

    struct Outcome
    {
        Blink blink = Blink::Unchanged;
        std::optional<QString> toolTip;  // none: keep the last one
        bool resetImages = false;        // back to the brand's two tray images
        bool openScheduleWindow = false;
        // The user of a job found left In progress by a daemon that is gone: told once, until a daemon runs again.
        std::optional<QString> interruptedJobOf;
    };

    explicit StatusRefresh(TarnixSchedulerController &store)
        : mStore(store)
    {}

    // One refresh at `now`: only the first brand warns of the quota, and only when
    // the user's quota plist exists; the warning stops as soon as the quota recovers.
    Outcome checkForTotalQuota(const QDateTime &now);
    bool isBlinking() const { return mBlinking; }

    // The tool tip while nothing warns: why no job runs (unreadable schedules, no daemon), disabled jobs, the next
    // job's time, or no jobs.
    QString scheduleToolTip(const QDateTime &now) const;
    // Why no scheduled backup runs: the schedules cannot be read, or no daemon runs them; none otherwise.
    std::optional<QString> schedulesStoppedText() const;
    // Once when the client asked for it ("ViewScheduleDetails" of the user's
    // BackupFailCountFilePath plist), which is then written back as false.
    bool displayScheduleDetails() const;

private:
    std::optional<QString> newlyInterruptedJob();

    TarnixSchedulerController &mStore;
    bool mBlinking = false;
    bool mInterruptionTold = false;
    bool mStoppedTold = false;  // the last refresh's tool tip said why no job runs
};
