#include "client/browser/host/BrowserHost.h"

#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"

bool BrowserHost::passesIndexGate(AlertPresenter &alerts, IndexGate::Use use, bool folderAmongItems) const
{
    const IndexGate::Answer answer = IndexGate::answer(indexWriters(), use, folderAmongItems);
    if (!answer.go)
        alerts.inform(QLLocalizedString(answer.message));
    return answer.go;
}
