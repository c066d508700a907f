#pragma once

#include <QString>

// Where restores go and whether the user is asked each time: the saved
// destination (the RestorePath file in the user's folder), its default, and the
// "PromptRestoreDestinationPanel" preference in the monitor's preference file.
namespace RestoreDestinationStore {

// "<UserFolder>/RestorePath".
QString restorePathFile();
// "~/Tarnix Rizered Downloads" (second brand "~/Quellon Rizered Downloads").
QString defaultDestination();

// The destination to show: the saved one (made with its parents when missing),
// else the default (made likewise). A saved folder on a drive that is not
// attached is not made there: the default stands in.
QString loadDestination(const QString &restorePathFile = RestoreDestinationStore::restorePathFile());
// Saves the folder as the destination, atomically.
bool saveDestination(const QString &folder,
                     const QString &restorePathFile = RestoreDestinationStore::restorePathFile());

// Sets the preference of the user in the preference file (through PreferenceFile,
// the user's dictionary made when missing); false, with the reason, when the
// file is damaged or could not be written.
bool writePromptPreference(const QString &preferenceFile, const QString &userName, bool prompt,
                           QString *error = nullptr);

}  // namespace RestoreDestinationStore
