#include "common/account/ComputerFolder.h"

#include "common/account/MultipleComputerFile.h"
#include "common/utility/QLUtility.h"

namespace ComputerFolder {

QString chosen(const QString &userName)
{
    if (userName.isEmpty())
        return {};
    const QString folder = MultipleComputerFile::chosenFolderName(MultipleComputerFile::entryOf(userName));
    return folder.isEmpty() ? QString() : QLatin1Char('/') + folder;
}

QString onDrive(const QString &chosenFolder)
{
    return chosenFolder.isEmpty() ? QLatin1Char('/') + QLUtility::machineName() : chosenFolder;
}

QString inIndex(const QString &chosenFolder, bool backupMode) { return backupMode ? chosenFolder : QString(); }

}  // namespace ComputerFolder
