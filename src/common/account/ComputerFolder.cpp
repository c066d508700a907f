#include "common/account/ComputerFolder.h"

#include "common/account/MultipleComputerKeys.h"
#include "common/files/TXSupportFileManager.h"
#include "common/utility/QLUtility.h"
#include "platform/PropertyList.h"

namespace ComputerFolder {

QString chosen(const QString &userName)
{
    if (userName.isEmpty())
        return {};
    const QString stateFile =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
    const QString folder = PropertyList::readDictionary(stateFile)
                               .value(userName)
                               .toMap()
                               .value(MultipleComputerKeys::kMultipleMacFolderName)
                               .toString();
    return folder.isEmpty() ? QString() : QLatin1Char('/') + folder;
}

QString onDrive(const QString &chosenFolder)
{
    return chosenFolder.isEmpty() ? QLatin1Char('/') + QLUtility::machineName() : chosenFolder;
}

}  // namespace ComputerFolder
