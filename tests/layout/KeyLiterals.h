#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// Keys written as literals in more than one layer of the source tree. A key is
// a word-like text (a letter, then letters, digits, "_", " ", "." or "-") that
// stands where a key is taken: the first argument of value, contains, insert,
// remove or take, a subscript, the first of a pair in a braced list, the key of
// a text-table lookup (QLLocalizedString, UserFiles::path), the name of a posted
// distributed notification, or the name an observer compares a notification's
// name with. A key is spelled where it so stands and where a named constant
// (k...) is defined as its text. Spelled in two layers, it is written twice; its
// one definition belongs in the lowest layer that needs it. Each tool of tools/
// counts as a layer of its own.
//
// Message types are numbers, not keys: they are written only in
// common/messaging/ (IPCMessageType), never as a number where a message is sent,
// where a received type is compared, or as a constant named after a message.
namespace KeyLiterals {

// The keys one source text uses as literals.
QSet<QString> keysIn(const QString &source);
// The texts the named constants of one source text are defined as.
QSet<QString> constantTextsIn(const QString &source);

// The layer of a path under src/ ("index/sqlite/FMDatabase.h" -> "index/sqlite"),
// or of a path under tools/ ("tools/daemon/main.cpp" -> "tools/daemon"); "" for
// a path outside them.
QString layerOf(const QString &path);

// For source texts by their path (under src/, or "tools/..."): each key that is
// spelled in two or more layers, with the files that spell it. Keys in allowed
// are left out.
QMap<QString, QStringList> spelledInSeveralLayers(const QMap<QString, QString> &sources,
                                                  const QSet<QString> &allowed = {});

// The message-type numbers one source text spells.
QSet<QString> messageTypeNumbersIn(const QString &source);
// For source texts by their path: each message-type number spelled outside
// common/messaging/, with the files that spell it.
QMap<QString, QStringList> messageTypesOutsideMessaging(const QMap<QString, QString> &sources);

}  // namespace KeyLiterals
