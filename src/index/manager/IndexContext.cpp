/*
 * Builds one IndexContext from the main controller and the support file manager, reading each
 * value once so that every writer of a tick sees the same user, drive and folder. In backup mode
 * the main index belongs to the account's files user; otherwise it belongs to the sync user.
 * mainIndexPath derives the main index's path from the folder and that user.
 */
#include "index/manager/IndexContext.h"

#include "common/account/User.h"
#include "common/delegate/QLApplicationDelegate.h"
#include "common/files/TXSupportFileManager.h"
#include "index/IndexSchema.h"

IndexContext IndexContext::of(QLApplicationDelegate &mainController)
{
    IndexContext context;
    context.backupMode = mainController.isAppInBackupMode();
    const User &account = mainController.userObject();
    context.userName = context.backupMode ? account.filesUserName() : account.mSyncUserName();
    context.backupPath = mainController.currentBackupPath();
    const TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    context.account = files.TarnixUserName();
    context.indexFolder = files.pathForApplicationFile(ApplicationFile::LDBFolder);
    return context;
}

QString IndexContext::mainIndexPath() const { return IndexSchema::mainIndexPath(indexFolder, userName); }
