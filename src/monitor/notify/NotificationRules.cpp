/*
 * Turns a notification payload into what the notification window shows. format fills each "%@" of
 * a localized text in order; state derives visibility, quota, next-job and file-count texts from
 * the payload keys; calculateTotalLinesFromText sizes a long message at 70 characters a line. A
 * status message replaces the next-job or error text.
 */
#include "monitor/notify/NotificationRules.h"

#include "common/texts/QLLocalizedString.h"

#include <QStringList>

#include <algorithm>

namespace {

QString format(const QString &key, const QStringList &arguments)
{
    QString text = QLLocalizedString(key);
    for (const QString &argument : arguments) {
        // Each argument fills the first remaining "%@" from the start; extra arguments are ignored
        // once none is left, and unfilled ones stay.
        const qsizetype at = text.indexOf(QLatin1String("%@"));
        if (at < 0)
            break;
        text.replace(at, 2, argument);
    }
    return text;
}

QString files(const QVariantMap &payload, const QString &key)
{
    // A missing count reads as "0", giving "0 files".
    return format(QStringLiteral("%@ files"), {payload.value(key, QStringLiteral("0")).toString()});
}

}  // namespace

namespace NotificationRules {

bool isHidden(bool onRequest, const QVariantMap &payload)
{
    // Only daemon messages can be hidden; a status-menu request always shows.
    return !onRequest && payload.value(kShouldForceHide).toString() == QLatin1String("YES");
}

int calculateTotalLinesFromText(const QString &text)
{
    int lines = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines += line.isEmpty() ? 1 : int((line.size() + kCharactersPerLine - 1) / kCharactersPerLine);
    return lines;
}

State state(bool onRequest, bool isBusinessUser, const QVariantMap &payload)
{
    State state;
    const bool hasError = payload.contains(kErrorMessage);
    // Counts show only for a daemon message without an error.
    state.countsVisible = !onRequest && !hasError;
    // A missing or non-numeric percentage reads as 0.
    state.percentage = payload.value(kPercentageQuota).toString().toInt();
    // A Personal account at 99 % or less sees no upgrade offer; at 100 % or any other non-business
    // account it does.
    const bool personalWithRoom =
        payload.value(kAccountType).toString() == QLatin1String("Personal") && state.percentage <= 99;
    state.upgradeVisible = !isBusinessUser && !personalWithRoom;

    const QString used = payload.value(kUsedQuota).toString();
    const QString total = payload.value(kTotalQuota).toString();
    // A quota never measured, or a record that cannot be read, is no figure: never "0 B out of 0 B".
    const bool quotaKnown = payload.contains(kUsedQuota) && payload.contains(kTotalQuota);
    state.quotaKnown = quotaKnown;
    state.quotaText = quotaKnown ? format(QStringLiteral("%@ out of %@"), {used, total})
                                 : QLLocalizedString(QStringLiteral("Quota unknown"));
    // Without a known quota the upgrade text stays empty.
    if (quotaKnown)
        state.upgradeText = format(QStringLiteral("Your Mac data is only protected upto %@"), {total});

    const QString next = payload.value(kNextScheduledItem).toString();
    // An error text replaces the next-job line and sizes the label by its lines.
    if (hasError) {
        state.nextJobText = payload.value(kErrorMessage).toString();
        state.nextJobExtraLines = calculateTotalLinesFromText(state.nextJobText);
    } else {
        state.nextJobText = next.isEmpty()
                                ? QLLocalizedString(QStringLiteral("You have no scheduled jobs"))
                                : format(QStringLiteral("Your next scheduled backup will start on %@"), {next});
    }
    // A status message (a job's end with its notices) is shown whole as an error is: the label grows
    // by its lines.
    if (payload.contains(kStatusMessage)) {
        state.nextJobText = payload.value(kStatusMessage).toString();
        // With both an error and a status message, the status text wins but the larger line count
        // is kept.
        state.nextJobExtraLines = std::max(state.nextJobExtraLines, calculateTotalLinesFromText(state.nextJobText));
    }

    state.successText = files(payload, kSuccessCount);
    state.syncText = files(payload, kSyncFileCount);
    state.totalText = files(payload, kTotalCount);
    // Hidden when the failure count is missing, zero or not a number.
    state.failureRowVisible = payload.value(kFailureCount).toString().toInt() != 0;
    state.failureText = files(payload, kFailureCount);
    // Left unset when the key is absent, so the label keeps its text.
    if (payload.contains(kUsername))
        state.userName = payload.value(kUsername).toString();
    return state;
}

}  // namespace NotificationRules
