// The product's accessor names for what the whole program shares, each forwarding
// to the current context. They are defined here, beside the context, so that the
// texts, files, loggers, size total and main-controller interface the context owns
// never include it.
#include "common/context/ProgramContext.h"

#include "common/categories/Extention.h"
#include "common/delegate/QLApplicationDelegate.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextTable.h"

QString QLLocalizedString(const QString &key) { return ProgramContext::current().texts().lookup(key); }

bool LocalizedText::tableLoaded() { return ProgramContext::current().texts().isLoaded(); }

TXSupportFileManager &TXSupportFileManager::txFileManager() { return ProgramContext::current().files(); }

OnlineLogController &OnlineLogController::SharedOnlineLogController() { return ProgramContext::current().onlineLog(); }

QLBackupProgressLogger &QLBackupProgressLogger::progressLogger() { return ProgramContext::current().progressLogger(); }

std::atomic<quint64> &Extention::sizeTotal() { return ProgramContext::current().sizeTotal(); }

QLApplicationDelegate *QLApplicationDelegate::current()
{
    return ProgramContext::current().service<QLApplicationDelegate>();
}

void QLApplicationDelegate::setCurrent(QLApplicationDelegate *delegate)
{
    ProgramContext::current().setService(delegate);
}
