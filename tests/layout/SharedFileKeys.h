#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The keys of the files that more than one program shares, each of which has one
// owner module that alone opens the file. The key of such a file may be spelled
// only in its owner module (its header and source, the module path given without
// an extension) and where its named constant is defined: anywhere else it is a
// second door to the file. A spelling is any string literal of the key's text,
// whatever stands around it (a ternary, a local wrapper's argument, a braced list,
// a u"..."_s or QStringLiteral wrapper), and any use of its named constant.
namespace SharedFileKeys {

struct OwnedKey
{
    QString key;
    QString owner;     // "common/account/BackupModeFile"
    QString constant;  // its named constant ("kBackupModePath"), or empty
};

// For source texts by their path (under src/, or "tools/..."): each owned key
// spelled outside its owner and the definition of its constant, with the files.
QMap<QString, QStringList> spelledOutsideOwners(const QMap<QString, QString> &sources, const QList<OwnedKey> &owned,
                                                const QString &constantsFile);

}  // namespace SharedFileKeys
