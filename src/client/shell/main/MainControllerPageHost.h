#pragma once

#include "client/common/pages/PageHost.h"
#include "client/shell/main/TXMainController.h"
#include "common/files/TXSupportFileManager.h"

#include <concepts>

// What every page's host in the program answers from the client's TXMainController:
// the account, the mode, the drive and computer folder, the operation flag, the
// preferences, the day file of session logs, the upgrade page and the writers of the index. A page's host
// derives from it over its own host interface and adds only what that page asks
// beyond PageHost (the sidebar, the log view, the guide, the quota).
template <std::derived_from<PageHost> Host>
class MainControllerPageHost : public Host
{
public:
    explicit MainControllerPageHost(TXMainController &mainController)
        : mMainController(mainController)
    {}

    bool isReIndexInProgress() const override { return mMainController.isReIndexInProgress(); }
    QString currentDestinationDrive() const override { return mMainController.currentDestinationDrive(); }
    std::optional<QString> chosenComputerFolder(QString *error) const override
    {
        return mMainController.chosenComputerFolder(error);
    }
    bool isAppInBackupMode() const override { return mMainController.isAppInBackupMode(); }
    const User &userObject() override { return mMainController.userObject(); }
    UserPreferences getPreferencesSettingForUser(const QString &user) const override
    {
        return TXMainController::getPreferencesSettingForUser(user);
    }
    void setOperationActive(const void *operation, bool active) override
    {
        mMainController.setOperationActive(operation, active);
    }
    void sendSessionLogInformation(const SessionLogReport &report) override
    {
        mMainController.sendSessionLogInformation(report.operation, report.totalFileCount, report.syncFileCount,
                                                  report.sessionLogFilePath, report.duration);
    }
    void upgrade() override { mMainController.upgrade(); }
    bool privateKeyRefused(const QString &reason) override { return mMainController.privateKeyRefused(reason); }
    IndexGate::Writers indexWriters() const override
    {
        return IndexGate::now(mMainController.dbManager(), indexAccount(), mMainController.isReIndexInProgress());
    }
    QString indexAccount() const override { return TXSupportFileManager::txFileManager().TarnixUserName(); }

protected:
    TXMainController &mMainController;
};
