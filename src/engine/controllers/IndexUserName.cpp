/*
 * Chooses the account's index user name. In backup mode it is the files user name; otherwise it is
 * the sync user from the sync-details file, which, when found, is also stored in the account and
 * the file manager.
 */
#include "engine/controllers/IndexUserName.h"

#include "common/account/BackupModeFile.h"
#include "common/account/SyncDetailsFile.h"
#include "common/account/User.h"
#include "common/files/TXSupportFileManager.h"

namespace IndexUserName {

QString forAccount(User &account)
{
    const QString userName = account.filesUserName();
    if (BackupModeFile::isAppInBackupMode(userName))
        return userName;
    const QString syncUser = SyncDetailsFile::syncUserName(userName);
    if (!syncUser.isEmpty()) {
        account.setMSyncUserName(syncUser);
        TXSupportFileManager::txFileManager().setSyncUserName(syncUser);
    }
    return account.mSyncUserName();
}

}  // namespace IndexUserName
