#pragma once

#include "common/files/SharedFileTable.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The guard of the shared-file table (common/files/SharedFileTable.h), over source
// texts by their path (under src/, or "tools/..."). A module opens a file when it
// spells the file's key: a string literal of the key's text (however it is wrapped,
// split into pieces or joined with + or %), a use of its named constant, or the
// ApplicationFile enumerator of that name or number; or when a string literal names
// the file itself (its base name, alone or at the end of a path). Comments spell nothing.
namespace SharedFileKeys {

// Where the keys are defined, not opened: the named constants, the ApplicationFile
// enumeration and the table itself.
struct Definitions
{
    QString constants;  // "common/texts/FileKeys.h"
    QString enumeration;
    QString table;
};

// The definitions of this tree.
inline const Definitions kTreeDefinitions{"common/texts/FileKeys.h", "common/files/ApplicationFile.h",
                                          "common/files/SharedFileTable.cpp"};

// The module of a source path (its path without the extension): a source that has no
// header of its own spreads the class of the header whose name begins its own
// ("main/TXMainControllerLogin.cpp" -> "main/TXMainController").
QString moduleOf(const QString &path, const QSet<QString> &headerModules);

// The sources that may open files, read once: each normalized, with its module, and the
// names the definitions give the keys.
struct Tree
{
    QMap<QString, QString> texts;        // by path
    QMap<QString, QString> modules;      // by path
    QMap<QString, QString> constants;    // each named constant's text, by constant
    QMap<QString, QString> enumerators;  // each ApplicationFile enumerator, by number
};
Tree treeOf(const QMap<QString, QString> &sources, const Definitions &definitions);

// The base names of the files the text table's templates name, by key ("ProxySetting.plist").
using FileNames = QMap<QString, QStringList>;

// Each declared file, or name of it, spelled outside its owner (or, for a file with no
// owner yet, outside its writers and readers), with the files that spell it.
QMap<QString, QStringList> openedOutsideDeclarations(const Tree &tree, const QList<SharedFile> &declared,
                                                     const FileNames &fileNames = {});

// The programs whose includes reach each module, from each program's main.cpp (a program is
// named by its folder: "client", "tools/daemon"). One module linked into two programs is
// opened by two processes. The picture tools and the message peer (tools/screenshots,
// tools/msgsend) are left out: they run the programs' code in a sandbox of their own.
QMap<QString, QSet<QString>> programsReaching(const Tree &tree);

// Each file key of the text table, neither declared nor a folder or program, that two or
// more modules spell, or that modules reached by two or more programs spell, with those
// modules.
QMap<QString, QStringList> undeclaredSharedFiles(const Tree &tree, const QStringList &fileKeys,
                                                 const QList<SharedFile> &declared,
                                                 const QStringList &foldersAndPrograms);

// Each owner whose path (Owner::path(), Owner::recordPath(), a variable set from one)
// is handed to a file opener of another module (Qt's, ours, POSIX open, a QDir that
// removes it), or to a helper function of that source which opens a file, and so is read
// by a rule of its own, with those files. A picture tool the owner's declaration names as
// writing damaged bytes (SharedFile::damagedBy) may.
QMap<QString, QStringList> ownerPathsOpenedOutside(const Tree &tree, const QList<SharedFile> &declared);

// Each owner that a module calls which none of the owner's declarations names as a writer
// or a reader, with those modules. Naming a key of the owner's record (Owner::kName) on a
// dictionary of the module's own is no call; naming its file's key (Owner::kPathKey) is.
QMap<QString, QStringList> undeclaredOwnerUsers(const Tree &tree, const QList<SharedFile> &declared);

// What is wrong with the table itself: a key (of a file, a folder or a program) the text
// table lacks, a file declared twice, a declared folder or program, an owner that is no
// module, a writer or reader that does not open the file (calls neither its owner nor,
// while it has none, spells its key), a writer of damaged bytes that is no declared writer
// of a file with an owner.
QStringList tableErrors(const Tree &tree, const QStringList &fileKeys, const QList<SharedFile> &declared,
                        const QStringList &foldersAndPrograms);

}  // namespace SharedFileKeys
