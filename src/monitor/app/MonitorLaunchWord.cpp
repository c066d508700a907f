#include "monitor/app/MonitorLaunchWord.h"

#include "common/files/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace MonitorLaunchWord {

Action actionForWord(const QString &word)
{
    if (word == QLatin1String("ViewExclude"))
        return Action::OpenExclusionPreferences;
    if (word == QLatin1String("DisablePreferencesNotification"))
        return Action::LockAndOpenPreferences;
    if (word == QLatin1String("sendErrorReport"))
        return Action::SendErrorReport;
    return Action::OpenPreferences;
}

std::optional<QString> takeWord(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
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
