/*
 * Adds the monitor to the login items only when no entry under its localized name exists, so an
 * entry already present is never replaced.
 */
#include "monitor/app/MonitorLoginItem.h"

#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/LoginItems.h"

namespace MonitorLoginItem {

void addAtFirstStart()
{
    LoginItems loginItems;
    const QString loginItem = QLLocalizedString(QStringLiteral("MonitorExecName"));
    if (!loginItems.exists(loginItem))
        loginItems.add(loginItem, QLLocalizedString(FileKeys::kMonitorExecPath));
}

}  // namespace MonitorLoginItem
