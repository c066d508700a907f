#include "client/common/pages/PageHost.h"

#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"

#include <QtDebug>

std::optional<QString> PageHost::computerFolderForOperation(AlertPresenter &alerts) const
{
    // An unreadable computer folder would send the operation to another computer's items.
    QString refusal;
    std::optional<QString> folder = chosenComputerFolder(&refusal);
    if (!folder) {
        qWarning().noquote() << refusal;
        alerts.inform(refusal);
    }
    return folder;
}

bool PageHost::indexLetsGo(AlertPresenter &alerts, IndexGate::Use use, bool folderAmongItems) const
{
    const IndexGate::Answer answer = IndexGate::answer(indexWriters(), use, folderAmongItems);
    if (!answer.go)
        alerts.inform(QLLocalizedString(answer.message));
    return answer.go;
}

std::optional<QString> PageHost::passesIndexGate(AlertPresenter &alerts, IndexGate::Use use,
                                                 bool folderAmongItems) const
{
    std::optional<QString> folder = computerFolderForOperation(alerts);
    if (!folder || !indexLetsGo(alerts, use, folderAmongItems))
        return std::nullopt;
    return folder;
}

QString PageHost::busyMarkerText() const
{
    // The marker does not say whose claim holds it; the status plist names the backup once its claim is made.
    const IndexGate::Writers writers = indexWriters();
    if (writers.scheduledBackup)
        return IndexGate::kScheduledBackupText;
    if (writers.backupNow)
        return IndexGate::kBackupNowText;
    return kBackupStartingText;
}

std::optional<PageHost::Change> PageHost::holdForChange(AlertPresenter &alerts, bool folderAmongItems) const
{
    // The marker first, the gate after: a job the daemon claimed before it is named in the
    // status plist by now, and none is claimed while the marker is held.
    StoredItemsChangeLock::Attempt change = StoredItemsChangeLock::forChange(indexAccount());
    if (!change.lock) {
        alerts.inform(change.busy ? QLLocalizedString(busyMarkerText())
                                  : QLLocalizedString(kChangeUntriedText).arg(change.error));
        return std::nullopt;
    }
    std::optional<QString> folder = passesIndexGate(alerts, IndexGate::Use::Change, folderAmongItems);
    if (!folder)
        return std::nullopt;
    return Change{std::move(*change.lock), std::move(*folder)};
}
