#pragma once

#include <QString>

// Keys of the monitor's preference file, written once here; only the
// preference records read and write them.
namespace PreferenceKeys {

// Top level, shared by every user of the computer:
inline const QString kShowHiddenFilesKey = QStringLiteral("ShowHiddenFilesKey ");  // the blank belongs to the key
inline const QString kEnableExcludeHiddenFilesKey = QStringLiteral("enableExcludeHiddenFilesKey");

// In a user's dictionary:
inline const QString kDefaultExclusion = QStringLiteral("Default Exclusion");
inline const QString kUserSpecifiedExclusion = QStringLiteral("User specified Exclusion");
inline const QString kPartialFileExclusion = QStringLiteral("Partial File Exclusion");
inline const QString kEnableVersion = QStringLiteral("EnableVersion");
inline const QString kPromptRestoreDestinationPanel = QStringLiteral("PromptRestoreDestinationPanel");
inline const QString kAutomaticSync = QStringLiteral("AutomaticSync");
inline const QString kNumberOfDays = QStringLiteral("mNumberOfDays");
inline const QString kPercentageOfFiles = QStringLiteral("mPercentageOfFiles");

}  // namespace PreferenceKeys
