#pragma once

#include <QString>

// Keys of the text table that more than one layer or program looks up; the
// texts a single place shows stay written where they are shown.
namespace TextKeys {

inline const QString kBundleVersion = QStringLiteral("BundleVersion");
inline const QString kReleaseDate = QStringLiteral("ReleaseDate");
inline const QString kYes = QStringLiteral("Yes");
inline const QString kNo = QStringLiteral("No");
inline const QString kQuotaExceeded = QStringLiteral("Quota Exceeded");
// The daemon's tool tip while a scheduled backup runs, which the monitor also shows.
inline const QString kScheduledBackupInProgress = QStringLiteral("Scheduled backup is in progress");

}  // namespace TextKeys
