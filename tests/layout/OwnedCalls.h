#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// A few facts of the system are read by one module each, so that one rule decides them: the kind
// of file system a folder lies on (statfs, f_type), a file placed without replacing another
// (renameat2), and whose a file is (a comparison with st_uid). A call of one of them anywhere else
// is a second rule in the making.
namespace OwnedCalls {

struct Owned
{
    QString fact;            // "the kind of file system"
    QString pattern;         // what spells the call in a source with no comments
    QStringList ownerFiles;  // the sources that may spell it, by path
};

// The owned calls of this tree.
const QList<Owned> &ofTheTree();

// For source texts by their path: each fact spelled outside its owners, with the files that spell it.
QMap<QString, QStringList> spelledOutsideOwners(const QMap<QString, QString> &sources, const QList<Owned> &owned);

}  // namespace OwnedCalls
