#pragma once

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// The owned calls once more, as the built objects ask them of the system and of Qt: a call that
// the text rules cannot see (a wrapper, a macro, a spelling of their own) still names the symbol
// it calls in the object that makes it. An object of a library is named by its library and member
// ("libtx_platform.a[FileSystemKind.cpp.o]"); the platform layer builds one object per source.
namespace OwnedSymbols {

struct Owned
{
    QString fact;                // "the kind of file system"
    QRegularExpression symbols;  // the symbols that ask it, matched whole
    QString ownerObject;         // the member that may ask it ("FileSystemKind.cpp.o")
};

// The owned symbols of this tree.
const QList<Owned> &ofTheTree();

// The symbols each object leaves undefined, from the output of `nm -A -u --format=posix` over
// static libraries ("src/platform/libtx_platform.a[FileSystemKind.cpp.o]: fstatfs U").
QMap<QString, QSet<QString>> undefinedSymbols(const QString &nmOutput);

// Each fact asked by objects other than its owner, with those objects and the symbols they ask.
QMap<QString, QStringList> askedOutsideOwners(const QMap<QString, QSet<QString>> &symbolsOfObject,
                                              const QList<Owned> &owned);

// Each fact whose owner asks none of its symbols, or is not there.
QStringList ownersNotAsking(const QMap<QString, QSet<QString>> &symbolsOfObject, const QList<Owned> &owned);

}  // namespace OwnedSymbols
