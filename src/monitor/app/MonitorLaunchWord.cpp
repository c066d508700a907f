#include "monitor/app/MonitorLaunchWord.h"

#include "common/files/TextFile.h"
#include "common/messaging/DistributedNotificationNames.h"

#include <QFile>
#include <QFileInfo>

namespace MonitorLaunchWord {

Action actionForWord(const QString &word)
{
    if (word == DistributedNotificationNames::kViewExclude)
        return Action::OpenExclusionPreferences;
    if (word == DistributedNotificationNames::kDisablePreferencesWord)
        return Action::LockAndOpenPreferences;
    if (word == DistributedNotificationNames::kSendErrorReport)
        return Action::SendErrorReport;
    return Action::OpenPreferences;
}

Action take(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Action::None;
    const Action action = actionForWord(TextFile::read(path).value_or(QString()));
    QFile::remove(path);
    return action;
}

}  // namespace MonitorLaunchWord
