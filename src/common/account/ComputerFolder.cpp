/*
 * Derives the computer folder from the multiple-computer state file: chosen reads the user's entry
 * once, and its result is passed to onDrive for the drive's folder and to inIndex for the index
 * prefix.
 */
#include "common/account/ComputerFolder.h"

#include "common/account/MultipleComputerFile.h"
#include "common/utility/QLUtility.h"
#include "platform/ErrorSlot.h"

namespace ComputerFolder {

std::optional<QString> chosen(const QString &userName, QString *error)
{
    // With no user, no state file is read and the result is "no folder chosen", not a failure.
    if (userName.isEmpty())
        return QString();
    QString reason;
    const std::optional<MultipleComputerFile::Entry> entry = MultipleComputerFile::entryOf(userName, &reason);
    if (!entry) {
        // The state file's own reason is put inside the message the user sees, and no folder is
        // returned at all.
        ErrorSlot::fill(error, QStringLiteral("The computer folder setting cannot be read (%1). Choose this "
                                              "computer's folder again in Preferences > General; until then "
                                              "nothing is backed up.")
                                   .arg(reason));
        return std::nullopt;
    }
    const QString folder = MultipleComputerFile::chosenFolderName(*entry);
    // A chosen name "Work" becomes "/Work"; an empty one stays "".
    return folder.isEmpty() ? QString() : QLatin1Char('/') + folder;
}

QString onDrive(const QString &chosenFolder)
{
    // An empty choice falls back to "/" and the machine name, so the drive always gets a folder.
    return chosenFolder.isEmpty() ? QLatin1Char('/') + QLUtility::machineName() : chosenFolder;
}

// In sync mode the prefix is dropped even when a folder is chosen.
QString inIndex(const QString &chosenFolder, bool backupMode) { return backupMode ? chosenFolder : QString(); }

}  // namespace ComputerFolder
