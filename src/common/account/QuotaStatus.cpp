/*
 * Keeps the user's quota record, a locked property list holding total and used megabytes as
 * scrambled strings, and the plan file, which holds plain text. readQuota and storeQuotaDetails
 * convert between the record and a Quota, and percentage, isQuotaUsedUp and the notification
 * details work from that Quota.
 */
#include "common/account/QuotaStatus.h"

#include "common/categories/QuellonExtension.h"
#include "common/files/LockedPlistFile.h"
#include "common/files/TextFile.h"
#include "common/login/UserFiles.h"
#include "common/messaging/DesktopNotificationKeys.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "platform/ErrorSlot.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuotaStatus {
namespace {

// The record's keys: both sizes in MB, scrambled.
const QString kTotalQuotaSize = QStringLiteral("TOTALQUOTASIZE");
const QString kUsedQuotaSize = QStringLiteral("USEDQUOTASIZE");

// A figure that is no finite number (infinite, not a number) reads as a missing one: 0.
double megabytes(const QVariant &value)
{
    // Stored figures are strings to unscramble first; any other variant type is read as a number
    // directly, and a missing key gives 0.
    const double figure = value.typeId() == QMetaType::QString
                              ? quellonExtension::decryptedString(value.toString()).toDouble()
                              : value.toDouble();
    // Infinite and not-a-number figures become 0, so the arithmetic below never sees them.
    return std::isfinite(figure) ? figure : 0;
}

// A size beyond the largest a byte count holds shows as that largest one.
QString formattedMegabytes(double megabytes)
{
    // Negative sizes are shown as 0 bytes; megabytes are turned into bytes at 1024 × 1024.
    const double bytes = std::max(0.0, megabytes) * 1024 * 1024;
    constexpr double kBeyondByteCounts = 18446744073709551616.0;  // 2^64
    // Because doubles at or above 2^64 do not fit a quint64, they are capped at its largest value
    // instead of being cast.
    return QLUtility::formatedFileSizeAsString(bytes < kBeyondByteCounts ? quint64(bytes)
                                                                         : std::numeric_limits<quint64>::max());
}

QString scrambledMegabytes(double megabytes)
{
    // The figure is printed with "%lf" before it is scrambled, which is the same string that
    // megabytes later unscrambles and parses.
    return quellonExtension::encryptedString(QString::asprintf("%lf", megabytes));
}

}  // namespace

QString recordPath(const QString &userName) { return UserFiles::path(FileKeys::kUserDetailsPath, userName); }

QString planPath(const QString &userName) { return UserFiles::path(FileKeys::kPlanFilePath, userName); }

std::optional<Quota> readQuota(const QString &userName, QString *error)
{
    const QString path = recordPath(userName);
    // A missing record is no quota and no error; only a record that exists but cannot be read is
    // reported.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QString reason;
    const std::optional<QVariantMap> details = LockedPlistFile::read(path, &reason);
    // The failure is both traced and given to the caller, and it is reported the same way as a
    // missing record.
    if (!details) {
        const QString message = QStringLiteral("the quota record %1 reads as none: %2").arg(path, reason);
        qWarning().noquote() << message;
        ErrorSlot::fill(error, message);
        return std::nullopt;
    }
    // Only the used size is clamped at 0; the total is kept as read.
    return Quota{megabytes(details->value(kTotalQuotaSize)), std::max(0.0, megabytes(details->value(kUsedQuotaSize)))};
}

// A record that is missing or unreadable gives a default-built Quota.
Quota getQuotaDetailsForUser(const QString &userName) { return readQuota(userName).value_or(Quota{}); }

bool storeQuotaDetails(const QString &userName, const Quota &quota, QString *error)
{
    // The update is read-modify-write under the file's lock, so only the two size keys change and
    // every other key in the record stays.
    return LockedPlistFile::update(
        recordPath(userName),
        [&quota](QVariantMap &details, QString &) {
            details.insert(kTotalQuotaSize, scrambledMegabytes(quota.totalMB));
            // A negative or not-a-number used size is stored as 0.
            details.insert(kUsedQuotaSize, scrambledMegabytes(quota.usedMB > 0 ? quota.usedMB : 0));
            return true;
        },
        PropertyList::kOwnerReadWrite, error);
}

Plan getPlanForUser(const QString &userName)
{
    const std::optional<QString> plan = TextFile::read(planPath(userName));
    // The whole text must match exactly, so "Business" with a trailing line end, or an unreadable
    // file, gives Unknown.
    if (plan == QLatin1String("Business"))
        return Plan::Business;
    if (plan == QLatin1String("Personal"))
        return Plan::Personal;
    return Plan::Unknown;
}

bool storePlan(const QString &userName, const QString &plan, QString *error)
{
    const QString path = planPath(userName);
    if (TextFile::write(path, plan))
        return true;
    return ErrorSlot::refuse(error, QStringLiteral("the plan could not be written to %1").arg(path));
}

int percentage(const Quota &quota)
{
    // This also catches a total that is zero, negative or not a number, which avoids a division by
    // zero.
    if (!(quota.totalMB > 0))
        return 0;
    // Rounding up makes any use show: 1 MB used of 300 MB is 0.33%, which ceils to 1.
    const double percent = std::ceil(100 * quota.usedMB / quota.totalMB);
    // The result is kept between 0 and 100, so a used size above the total shows 100.
    return !(percent > 0) ? 0 : percent > 100 ? 100 : static_cast<int>(percent);
}

// A quota counts as used up when 10 MB or less is left after rounding: 1000 total and 990.4 used
// leaves round(9.6) = 10, which is used up; 989 used leaves 11, which is not.
bool isQuotaUsedUp(const Quota &quota) { return std::round(quota.totalMB - quota.usedMB) - 10 <= 0; }

QVariantMap constructDetailsforDesktopNotificationWindowForUser(const QString &userName,
                                                                const std::optional<Quota> &quota, Plan plan)
{
    namespace Keys = DesktopNotificationKeys;
    QVariantMap details{{Keys::kUsername, userName}};
    // The quota keys are only present when a quota is given; without one the details carry the
    // user name and the plan at most.
    if (quota) {
        details.insert(Keys::kPercentageQuota, QString::number(percentage(*quota)));
        details.insert(Keys::kUsedQuota, formattedMegabytes(quota->usedMB));
        details.insert(Keys::kTotalQuota, formattedMegabytes(quota->totalMB));
    }
    // An Unknown plan adds no account-type key.
    if (plan == Plan::Business)
        details.insert(Keys::kAccountType, QStringLiteral("Business"));
    else if (plan == Plan::Personal)
        details.insert(Keys::kAccountType, QStringLiteral("Personal"));
    return details;
}

}  // namespace QuotaStatus
