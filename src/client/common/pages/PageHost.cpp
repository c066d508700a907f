#include "client/common/pages/PageHost.h"

#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"

#include <QtDebug>

bool PageHost::passesIndexGate(AlertPresenter &alerts, IndexGate::Use use, bool folderAmongItems) const
{
    // An unreadable computer folder would send the operation to another computer's items.
    QString refusal;
    if (!chosenComputerFolder(&refusal)) {
        qWarning().noquote() << refusal;
        alerts.inform(refusal);
        return false;
    }
    const IndexGate::Answer answer = IndexGate::answer(indexWriters(), use, folderAmongItems);
    if (!answer.go)
        alerts.inform(QLLocalizedString(answer.message));
    return answer.go;
}

std::optional<SidecarLock> PageHost::holdForChange(AlertPresenter &alerts, bool folderAmongItems) const
{
    // The marker first, the gate after: a job the daemon claimed before it is named in the
    // status plist by now, and none is claimed while the marker is held.
    StoredItemsChangeLock::Attempt change = StoredItemsChangeLock::forChange(indexAccount());
    if (!change.lock) {
        alerts.inform(change.busy ? QLLocalizedString(IndexGate::kScheduledBackupText)
                                  : QLLocalizedString(kChangeUntriedText).arg(change.error));
        return std::nullopt;
    }
    if (!passesIndexGate(alerts, IndexGate::Use::Change, folderAmongItems))
        return std::nullopt;
    return std::move(change.lock);
}
