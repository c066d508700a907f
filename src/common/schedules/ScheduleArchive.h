#pragma once

#include "common/schedules/TarnixScheduleItem.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The schedules archive file (key "SchedulerSettingsFile"): a keyed archive
// whose root key "Schedules" holds the array of every user's records. The
// monitor edits records, the backup daemon their status and next run; both
// read and write it only here. Lock: the sidecar "<file>.lock", shared to read,
// exclusive for a read-modify-write. Written whole and atomically, private to
// the user (it holds account passwords). A damaged file is left as it is and
// every write refused with the reason: it holds every user's schedules.
namespace ScheduleArchive {

inline const QString kRootKey = QStringLiteral("Schedules");

struct Contents
{
    QList<TarnixScheduleItem> records;
    QVariantList otherEntries;     // entries that are no schedule record, kept to be written back
    QVariantMap otherRootEntries;  // root keys beside "Schedules", kept too
};

// The running brand's archive.
QString path();

// None, with the reason, when the file is missing, unreadable or damaged;
// *missing tells a missing file (an empty list of schedules) from a damaged one.
std::optional<Contents> read(const QString &path, QString *error = nullptr, bool *missing = nullptr);

// Replaces the file atomically with mode 0600; false, with the reason, when it could not.
bool write(const QString &path, const Contents &contents, QString *error = nullptr);

// Under the shared lock: the contents, empty for a missing file; none, with the reason, for a damaged one.
std::optional<Contents> load(const QString &path, QString *error = nullptr);

// Under the exclusive lock: re-reads the file (a missing one is empty), lets
// `edit` change what it holds and writes it back when `edit` answers true.
// False, with the reason, when the file could not be read or written; *unread tells which.
bool update(const QString &path, const std::function<bool(Contents &)> &edit, QString *error = nullptr,
            bool *unread = nullptr);

// What the user is told while the file at `path` cannot be read, for `reason` (as read or load give it):
// that no scheduled backup runs, and how to have them run again.
QString unreadableText(const QString &path, const QString &reason);

}  // namespace ScheduleArchive
