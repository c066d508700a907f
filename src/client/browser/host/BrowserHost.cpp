/*
 * Decides whether an index operation may go ahead. An unreadable computer folder refuses it with a
 * logged and shown message; otherwise IndexGate answers from the index writers, the use and
 * whether a folder is among the items.
 */
#include "client/browser/host/BrowserHost.h"

#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"

#include <QtDebug>

bool BrowserHost::passesIndexGate(AlertPresenter &alerts, IndexGate::Use use, bool folderAmongItems) const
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
