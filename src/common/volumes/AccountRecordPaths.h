#pragma once

#include <QString>
#include <QStringList>

// Where the engine keeps its account records of a user on the backup drives:
// "<volume>/<brand folder>/<user>/<record>", the record named by EngineDriveNames.
namespace AccountRecordPaths {

// The records of a user: the one beside the index folder of a run on a drive; for a run on no
// drive (the quota), those on every mounted drive that has one.
QStringList of(const QString &user, const QString &indexFolder);

}  // namespace AccountRecordPaths
