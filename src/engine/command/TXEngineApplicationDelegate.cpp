/*
 * Fills an engine controller with an account's engine fields, proxy settings file and executable,
 * and keeps the main controller in the program context, where current finds what setCurrent
 * installed.
 */
#include "engine/command/TXEngineApplicationDelegate.h"

#include "common/account/User.h"
#include "common/context/ProgramContext.h"
#include "common/proxy/ProxySettingFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "engine/command/TXEngineController.h"

void TXEngineApplicationDelegate::setUserAndProxyToObject(TXEngineController &controller)
{
    setUserAndProxyToObject(controller, userObject());
}

void TXEngineApplicationDelegate::setUserAndProxyToObject(TXEngineController &controller, const User &account)
{
    // The port argument is read again on every call, not kept from an earlier one.
    controller.userInfo().copyEngineFieldsFrom(account, QLUtility::portParam());
    if (account.isRuvoUser()) {
        controller.setProxyObjectWithSettingsFile(ProxySettingFile::path());
    }
    // The executable's path is a localized text whose key depends on the account's kind.
    controller.setExecutorPath(QLLocalizedString(FileKeys::executorKey(true, account.isRuvoUser())));
}

TXEngineApplicationDelegate *TXEngineApplicationDelegate::current()
{
    return ProgramContext::current().service<TXEngineApplicationDelegate>();
}

void TXEngineApplicationDelegate::setCurrent(TXEngineApplicationDelegate *delegate)
{
    ProgramContext::current().setService(delegate);
    // The base layer gets the same object, so lower layers reach this controller too.
    QLApplicationDelegate::setCurrent(delegate);
}
