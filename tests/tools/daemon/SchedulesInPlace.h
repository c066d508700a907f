#pragma once

#include "support/OtherUser.h"

#include <QFile>
#include <QList>
#include <QString>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

// What may stand in the schedules file's place that no program takes as the user's own file: a link
// (here to a whole copy of the file), a FIFO and a whole copy that another user owns (as root, the
// tests' user, finds a file a run under another account left). `make` puts it at the archive's name,
// whose contents were moved to `whole` first; each names how a refusal tells it.
struct SchedulesInPlace
{
    const char *name;
    QString told;
    std::function<bool(const QString &archive, const QString &whole)> make;
};

inline QList<SchedulesInPlace> thingsInTheSchedulesPlace()
{
    QList<SchedulesInPlace> things{
        {"a link", "a link stands in the place of",
         [](const QString &archive, const QString &whole) { return QFile::link(whole, archive); }},
        {"a FIFO", "is not a regular file but a FIFO",
         [](const QString &archive, const QString &) {
             return ::mkfifo(QFile::encodeName(archive).constData(), 0600) == 0;
         }},
    };
    // Only root may give a file away.
    if (::geteuid() == 0)
        things.append(
            {"another user's file", "belongs to another user", [](const QString &archive, const QString &whole) {
                 return QFile::copy(whole, archive) &&
                        ::chown(QFile::encodeName(archive).constData(), OtherUser::kUid, OtherUser::kUid) == 0;
             }});
    return things;
}
