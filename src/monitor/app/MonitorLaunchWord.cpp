/*
 * Turns the launch file into one action: takeWord reads the file and deletes it, and actionForWord
 * matches the word exactly against three notification names. Any other word, empty text included,
 * opens the preferences.
 */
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

std::optional<QString> takeWord(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    // An unreadable file counts as the empty word and is still removed, so it is acted on once.
    const QString word = TextFile::read(path).value_or(QString());
    QFile::remove(path);
    return word;
}

Action take(const QString &path)
{
    const auto word = takeWord(path);
    return word ? actionForWord(*word) : Action::None;
}

}  // namespace MonitorLaunchWord
