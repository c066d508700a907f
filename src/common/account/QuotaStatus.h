#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The account's quota and plan as the client stored them, and what the
// monitor makes of them: the quota warning and the status-window details.
// The quota plist is read and written here only: the client writes it after
// each quota answer, the backup daemon after each job.
namespace QuotaStatus {

struct Quota
{
    double totalMB = 0;
    double usedMB = 0;
};

enum class Plan
{
    Unknown,
    Business,
    Personal
};

// The user's quota plist (key "UserDetailsPath"): each figure scrambled text
// or a plain number, in megabytes; a missing file or value is 0.
Quota getQuotaDetailsForUser(const QString &userName);
// Stores both figures in the quota plist at this path ("%lf" MB, scrambled; a use
// below 0 as 0), keeping its other keys: read and rewritten under its sidecar lock,
// replaced atomically, private to the user. A damaged file is left as it is and
// the write refused, with the reason in *error.
bool storeQuotaDetails(const QString &path, const Quota &quota, QString *error = nullptr);
// The plan file (key "PlanFilePath"): exactly "Business" or "Personal"; anything else is unknown.
Plan getPlanForUser(const QString &userName);

// The whole percent of the quota used as the client's bar shows it: rounded up,
// so that any use shows at least 1 %, within 0 to 100; 0 without a total.
int percentage(const Quota &quota);

// Used up when 10 MB or less remain (the remainder rounded to whole megabytes), overdrawn included.
bool isQuotaUsedUp(const Quota &quota);

// "Username", "PercentageQuota" (percentage() as text),
// "UsedQuota" and "TotalQuota" (formatted sizes) and "AccountType" when the plan is known.
QVariantMap constructDetailsforDesktopNotificationWindowForUser(const QString &userName, const Quota &quota, Plan plan);

}  // namespace QuotaStatus
