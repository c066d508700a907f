/*
 * Passes a launch word to the monitor through a file. leave writes the word to the file; take
 * reads the word, deletes the file, and maps the word to an Action. A missing file gives None. Any
 * word that is not recognized, including an empty one, opens the preferences.
 */
#include "common/messaging/MonitorLaunchWord.h"

#include "common/files/TextFile.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathStandardizer.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace MonitorLaunchWord {

QString path() { return PathStandardizer::standardizePath(QLLocalizedString(FileKeys::kMonitorLaunchFilePath)); }

Action actionForWord(const QString &word)
{
    if (word == DistributedNotificationNames::kViewExclude)
        return Action::OpenExclusionPreferences;
    if (word == kDisablePreferencesWord)
        return Action::LockAndOpenPreferences;
    if (word == DistributedNotificationNames::kSendErrorReport)
        return Action::SendErrorReport;
    // Any other text, including the empty word left by an unreadable file, falls back to opening
    // the preferences.
    return Action::OpenPreferences;
}

bool leave(const QString &word, const QString &file)
{
    if (TextFile::write(file, word))
        return true;
    qWarning().noquote() << "the monitor's launch word could not be written to" << file;
    return false;
}

std::optional<QString> takeWord(const QString &file)
{
    // An empty path, or a path that is not a regular file (such as a directory), counts as no
    // word.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    // An unreadable file still yields an empty word and is still removed.
    const QString word = TextFile::read(file).value_or(QString());
    // The file is removed after it is read, so each word is acted on only once.
    QFile::remove(file);
    return word;
}

Action take(const QString &file)
{
    const auto word = takeWord(file);
    return word ? actionForWord(*word) : Action::None;
}

}  // namespace MonitorLaunchWord
