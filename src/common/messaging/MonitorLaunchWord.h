#pragma once

#include <QString>

#include <optional>

// The monitor's one-word command file (".launch", per user, key "MonitorLaunchFilePath").
// The client leaves a word in it when it has to start the monitor for one of its
// requests, before the start, so that the start cannot miss it (leave); the monitor
// reads the word whole at its start, acts on it once and removes the file (take); a
// second monitor of the user takes it too and hands it to the first. No word is ever run
// as a command. Lock: none. A word is written whole (temporary file, then rename), so the
// monitor reads the old word, the new one or none, never a part of one; there is no
// damaged content: an empty, unknown or unreadable word opens the preferences.
namespace MonitorLaunchWord {

// The words: kViewExclude and kSendErrorReport are also the objects of the client's
// open-preferences notification (DistributedNotificationNames); this one opens the
// preferences locked.
inline const QString kDisablePreferencesWord = QStringLiteral("DisablePreferencesNotification");

enum class Action
{
    None,                      // no file
    OpenPreferences,           // any other word, an empty or unreadable file
    OpenExclusionPreferences,  // "ViewExclude"
    LockAndOpenPreferences,    // "DisablePreferencesNotification"
    SendErrorReport,           // "sendErrorReport"
};

QString path();

// What a word asks for.
Action actionForWord(const QString &word);

// The client's side: the word for the monitor's next start; false, also traced, when it
// could not be written.
bool leave(const QString &word, const QString &file = path());

// The monitor's side. Reads and removes the file: its word (empty when unreadable); none
// when there is no file.
std::optional<QString> takeWord(const QString &file = path());
// The same, as the action the word asks for; None when there is no file.
Action take(const QString &file = path());

}  // namespace MonitorLaunchWord
