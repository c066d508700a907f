#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The account's quota and plan as the client stored them, and what the
// monitor makes of them: the quota warning and the status-window details.
//
// The quota record (key "UserDetailsPath") is opened here only. Writers: the
// client after each quota answer, the backup daemon after each job. Readers: the
// client, the monitor (status refresh, status window), the daemon's notice, the
// error report. Each figure is scrambled text or a plain number, in megabytes.
// Lock: the sidecar lock of LockedPlistFile; a write keeps the other keys and
// replaces the file atomically, private to the user. Damage: a record that is no
// dictionary reads as no record (the reason traced) and is never written over.
//
// The plan file (key "PlanFilePath"): one word the client writes at a login,
// replaced whole (no lock, one writer); read by the monitor and the daemon.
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

QString recordPath(const QString &userName);
QString planPath(const QString &userName);

// The user's quota record: none when it is missing or damaged (the reason in *error,
// and traced). A missing or unreadable figure is 0, as is an infinite one; a use
// below 0 is 0, as a write stores it.
std::optional<Quota> readQuota(const QString &userName, QString *error = nullptr);
// The record's figures, 0 without a record.
Quota getQuotaDetailsForUser(const QString &userName);
// Stores both figures in the user's record ("%lf" MB, scrambled; a use below 0 as 0),
// keeping its other keys. A damaged record is left as it is and the write refused,
// with the reason in *error (also traced).
bool storeQuotaDetails(const QString &userName, const Quota &quota, QString *error = nullptr);

// The plan file: exactly "Business" or "Personal"; anything else is unknown.
Plan getPlanForUser(const QString &userName);
// Replaces the plan file with the plan's word as the account service gave it (an empty
// word when it gave none); false, with the reason (also traced), when it could not be written.
bool storePlan(const QString &userName, const QString &plan, QString *error = nullptr);

// The whole percent of the quota used as the client's bar shows it: rounded up,
// so that any use shows at least 1 %, within 0 to 100; 0 without a total.
int percentage(const Quota &quota);

// Used up when 10 MB or less remain (the remainder rounded to whole megabytes), overdrawn included.
bool isQuotaUsedUp(const Quota &quota);

// "Username"; with a known quota "PercentageQuota" (percentage() as text), "UsedQuota" and
// "TotalQuota" (formatted sizes); "AccountType" when the plan is known.
QVariantMap constructDetailsforDesktopNotificationWindowForUser(const QString &userName,
                                                                const std::optional<Quota> &quota, Plan plan);

}  // namespace QuotaStatus
