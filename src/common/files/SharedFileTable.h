#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Every file that more than one program, or more than one module, opens: declared
// here once, and read by the layout test, which fails when a file of the text table
// is opened by two modules without a declaration here, or by a module the
// declaration does not allow.
//
// A module is a class: its header, its source, and the sources that spread its
// implementation ("client/shell/main/TXMainController" holds TXMainControllerLogin.cpp).
// Modules are named by their path below src/, or below the repository for the stand-ins
// ("tools/daemon/BackupDaemon").
struct SharedFile
{
    QString key;  // the file's key in the text table
    // The module that alone opens the file; empty while the file has no owner yet, and
    // then its writers and readers open it themselves.
    QString owner = {};
    QStringList writers;  // the modules that write it (through its owner when it has one)
    QStringList readers;  // the modules that read it (through its owner when it has one)
    QString lock;         // how two writers are kept apart
    QString damage;       // what a damaged file does
    // Other names of the file that only its owner spells: file names beside it, its
    // keys inside ("logsFrom"), its parts' keys.
    QStringList ownNames = {};
    // Picture tools, among the writers, that write damaged bytes into the file by its owner's
    // path, to show what the user is told of a damaged file; the one way past the owner.
    QStringList damagedBy = {};
};

namespace SharedFileTable {

// The declarations, one per file.
const QList<SharedFile> &files();

// The text table's path keys that name a folder or a program, not a file with content:
// a module that opens one lists, starts or removes it, and reads nothing of it.
const QStringList &foldersAndPrograms();

}  // namespace SharedFileTable
