#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>

// A few facts of the system are read by one module each, so that one rule decides them: the kind
// of file system a folder lies on (statfs, f_type, the mount table), a file placed without
// replacing another (renameat2, a link then an unlink), and whose a file is (a comparison with
// st_uid). A call of one of them anywhere else is a second rule in the making. Likewise the forms
// the engine and the client share on the drive (the marker's and the version's suffixes, the
// engine's own names, the brand folders, the journal time) and the engine's words are spelled, as
// string literals, only by their owners. An owner that no longer spells its fact keeps an
// allowance nobody uses, under which a second rule would pass unseen.
namespace OwnedCalls {

// A literal a module may hold though it holds the fact's words: a text for the user.
struct Allowance
{
    QString pathStart;  // the beginning of the paths it holds in; "" for every path
    QString text;       // a pattern of what is taken out of a literal before the fact is looked for
};

struct Owned
{
    enum class In
    {
        Code,      // the pattern is looked for in the code, every string literal empty
        Literals,  // the pattern is looked for in the text of each string literal
        // Each string literal of the owners is a phrase (but those the pattern matches whole), looked
        // for in the text of each string literal elsewhere; a literal of some length that is part of a
        // phrase spells it too.
        OwnersPhrases
    };
    Owned(QString aFact, QString aPattern, QStringList owners, In where = In::Code, QStringList notLookedAt = {},
          QList<Allowance> allowances = {})
        : fact(std::move(aFact))
        , pattern(std::move(aPattern))
        , ownerFiles(std::move(owners))
        , in(where)
        , pathsNotLookedAt(std::move(notLookedAt))
        , allowed(std::move(allowances))
    {}

    QString fact;            // "the kind of file system"
    QString pattern;         // what spells the fact in a source with no comments
    QStringList ownerFiles;  // the sources that may spell it, by path
    In in;
    QStringList pathsNotLookedAt;  // the beginnings of paths the rule does not look at
    QList<Allowance> allowed;
};

// The owned calls and literals of this tree.
const QList<Owned> &ofTheTree();

// For source texts by their path: each fact spelled outside its owners, with the files that spell it.
QMap<QString, QStringList> spelledOutsideOwners(const QMap<QString, QString> &sources, const QList<Owned> &owned);

// For source texts by their path: each fact with the owners that do not spell it (or are not there).
QMap<QString, QStringList> ownersNotSpelling(const QMap<QString, QString> &sources, const QList<Owned> &owned);

}  // namespace OwnedCalls
