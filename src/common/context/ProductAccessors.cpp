// The product's accessor names for what the whole program shares, each forwarding
// to the current context. They are defined here, beside the context, so that the
// texts, files and loggers the context owns never include it.
#include "common/context/ProgramContext.h"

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
