#include "monitor/control/StatusRefresh.h"

#include "common/account/QuotaStatus.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/scheduler/SchedulerStatusFile.h"
#include "common/schedules/ScheduleDateRules.h"
#include "common/texts/Brand.h"
#include "common/texts/QLLocalizedString.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "platform/PropertyList.h"

StatusRefresh::Outcome StatusRefresh::checkForTotalQuota(const QDateTime &now)
{
    Outcome outcome;
    const QString user = StoredLoginDetails::lastUserName();
    // Without a record, or with a damaged one, the tray is left as it is.
    const std::optional<QuotaStatus::Quota> quota =
        Brand::isTarnix() && !user.isEmpty() ? QuotaStatus::readQuota(user) : std::nullopt;
    if (quota) {
        if (QuotaStatus::isQuotaUsedUp(*quota)) {
            if (!mBlinking)
                outcome.blink = Blink::Start;  // one timer, however many refreshes
            mBlinking = true;
            outcome.toolTip = QLLocalizedString(QStringLiteral(
                "You have exceeded the allocated quota limit. For further backups you have to upgrade your account. "
                "Click the 'Upgrade Storage' menu item to upgrade your Tarnix account"));
        } else {
            if (mBlinking)
                outcome.blink = Blink::Stop;  // the quota recovered: the warning goes
            mBlinking = false;
            outcome.resetImages = true;
            if (!mStore.isScheduleBackupInProgress())
                outcome.toolTip = scheduleToolTip(now);
        }
    }
    // No job runs while the schedules cannot be read or no daemon runs them: said whatever the quota record holds.
    // Once they run again, the tool tip no longer says so (the second brand's refresh sets no other).
    if (!mBlinking) {
        const auto stopped = schedulesStoppedText();
        if (stopped)
            outcome.toolTip = *stopped;
        else if (mStoppedTold && !outcome.toolTip && !mStore.isScheduleBackupInProgress())
            outcome.toolTip = scheduleToolTip(now);
        mStoppedTold = stopped.has_value();
    }
    outcome.openScheduleWindow = displayScheduleDetails();
    outcome.interruptedJobOf = newlyInterruptedJob();
    return outcome;
}

std::optional<QString> StatusRefresh::schedulesStoppedText() const
{
    QString error;
    if (!mStore.tarnixSchedulerDetailsForAllUsers(&error))
        return mStore.archiveErrorText(error);
    return mStore.daemonStoppedText();
}

std::optional<QString> StatusRefresh::newlyInterruptedJob()
{
    const QList<TarnixScheduleItem> records =
        mStore.tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>());
    const auto interrupted = std::find_if(records.cbegin(), records.cend(), [this](const TarnixScheduleItem &record) {
        return mStore.isInterrupted(record);
    });
    const bool told = std::exchange(mInterruptionTold, interrupted != records.cend());
    if (interrupted == records.cend() || told)
        return std::nullopt;
    return interrupted->tarnixUserName();
}

QString StatusRefresh::scheduleToolTip(const QDateTime &now) const
{
    if (const auto stopped = schedulesStoppedText())
        return *stopped;
    const std::optional<QList<TarnixScheduleItem>> records = mStore.tarnixSchedulerDetailsForAllUsers();
    if (!records)
        return QString();  // gone unreadable since: the next refresh says so
    if (SchedulerStatusFile::areAllSchedulesDisabled())
        return QLLocalizedString(QStringLiteral("You have disabled all your scheduled job(s)"));
    if (const auto next = ScheduleDateRules::nextScheduledItem(*records, now))
        return QLLocalizedString(QStringLiteral("Your next scheduled backup will start on %@"))
            .replace(QStringLiteral("%@"), (*records)[*next].scheduleTimeString());
    return QLLocalizedString(QStringLiteral("You have no scheduled jobs"));
}

bool StatusRefresh::displayScheduleDetails() const
{
    // The files are named by the login's name in both brands (an ordinary account's mapped name names none).
    const QString user = StoredLoginDetails::lastUserName();
    if (user.isEmpty())
        return false;
    const QString path = UserFiles::path(QStringLiteral("BackupFailCountFilePath"), user);
    QVariantMap details = PropertyList::readDictionary(path);
    if (!details.value(QStringLiteral("ViewScheduleDetails")).toBool())
        return false;
    details.insert(QStringLiteral("ViewScheduleDetails"), false);
    PropertyList::write(path, details, PropertyList::kOwnerReadWrite);
    return true;
}
