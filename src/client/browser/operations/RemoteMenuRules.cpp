/*
 * Decides from a snapshot of the clicked row and the program's state whether a context-menu entry
 * is enabled, so the same context always gives the same answer.
 */
#include "client/browser/operations/RemoteMenuRules.h"

namespace RemoteMenuRules {

bool isEnabled(Action action, const Context &context)
{
    if (!context.hasClickedRow)
        return action == Action::Refresh || (action == Action::ReIndex && !context.operationActive);
    switch (action) {
    case Action::Refresh:
    case Action::FolderSize:
    case Action::SearchInFolder:
        return context.isFolder;
    case Action::Versions:
        // The version column is trimmed and read as a number, and text that is not a number reads
        // as 0, so " 3 " enables the entry while "" or "1" does not.
        return !context.isFolder && context.versionText.trimmed().toInt() >= 2 && context.isRuvoUser;
    case Action::Rename:
    case Action::Delete:
    case Action::Share:
        return true;
    case Action::ReIndex:
        return !context.operationActive;
    }
    return false;
}

}  // namespace RemoteMenuRules
