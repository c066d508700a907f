/*
 * Reports the monitor as running when any process is listed under the localized monitor process
 * name.
 */
#include "client/shell/account/MonitorProgram.h"

#include "common/texts/QLLocalizedString.h"
#include "platform/ProcessTable.h"

namespace MonitorProgram {

bool isRunning()
{
    return !ProcessTable::processIdsNamed(QLLocalizedString(QStringLiteral("MonitorProcessName"))).isEmpty();
}

}  // namespace MonitorProgram
