/*
 * Matches nm's list of undefined symbols per object against a table of owned facts, so it sees
 * what the built code calls even where no source spells the call. undefinedSymbols turns nm's text
 * into a set of symbols for each object. askedOutsideOwners and ownersNotAsking run each fact's
 * anchored pattern over those sets. Both compare an object's archive member name, not its full
 * path, with the fact's ownerObject. ofTheTree is the table that both checks take in real use.
 */
#include "OwnedSymbols.h"

#include <algorithm>

namespace OwnedSymbols {

namespace {

// "dir/libtx_platform.a[FileSystemKind.cpp.o]" -> "FileSystemKind.cpp.o"
QString memberOf(const QString &object)
{
    // With no bracket, the whole name comes back, as for an object outside a library. Otherwise
    // the text after the last '[' is returned without its closing ']', so "a/lib.a[X.cpp.o]" gives
    // "X.cpp.o". The library part is never compared, so a member of that name in any library
    // counts as the owner.
    const qsizetype open = object.lastIndexOf(u'[');
    return open < 0 ? object : object.mid(open + 1).chopped(1);
}

// True when any one symbol of the object matches, and false for an empty set.
bool asks(const QSet<QString> &symbols, const QRegularExpression &pattern)
{
    return std::any_of(symbols.cbegin(), symbols.cend(),
                       [&pattern](const QString &symbol) { return pattern.match(symbol).hasMatch(); });
}

}  // namespace

// Built once, on the first call. Every pattern is anchored at both ends, so "renameat" and "statx"
// do not match, while "renameat2" and "statvfs64" do.
const QList<Owned> &ofTheTree()
{
    static const QList<Owned> owned{
        // statfs and statvfs in every width, the mount table through the C library, and Qt's name
        // of a volume's file system.
        {QStringLiteral("the kind of file system"),
         QRegularExpression(QStringLiteral(R"(^(?:f?statv?fs(?:64)?|[gs]etmntent(?:_r)?|)"
                                           R"(_ZNK12QStorageInfo14fileSystemTypeEv)$)")),
         QStringLiteral("FileSystemKind.cpp.o")},
        // renameat2, and Qt's own move that replaces nothing (QFile::rename static and member,
        // QDir::rename).
        {QStringLiteral("a file placed without replacing another"),
         QRegularExpression(
             QStringLiteral(R"(^(?:renameat2|_ZN5QFile6renameERK7QString(?:S2_)?|_ZN4QDir6renameERK7QStringS2_)$)")),
         QStringLiteral("NoReplaceRename.cpp.o")},
    };
    return owned;
}

QMap<QString, QSet<QString>> undefinedSymbols(const QString &nmOutput)
{
    // One match per line, because MultilineOption makes ^ start each line. The object must end in
    // ']' before ": ", so only library members are read. The symbol's type must be U or w. For
    // example, "src/x/libtx_x.a[A.cpp.o]: fstatfs U" gives the object "src/x/libtx_x.a[A.cpp.o]"
    // and the symbol "fstatfs".
    static const QRegularExpression line(QStringLiteral(R"(^(\S+\]): (\S+) [Uw]\b)"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QSet<QString>> symbols;
    for (auto match = line.globalMatch(nmOutput); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // An object's lines collect into one set. A symbol listed twice counts once.
        symbols[found.captured(1)].insert(found.captured(2));
    }
    return symbols;
}

QMap<QString, QStringList> askedOutsideOwners(const QMap<QString, QSet<QString>> &symbolsOfObject,
                                              const QList<Owned> &owned)
{
    // Facts are the outer loop and objects the inner one. Since the objects come in key order,
    // each fact's entries are sorted by the object's full path.
    QMap<QString, QStringList> outside;
    for (const Owned &fact : owned) {
        for (auto object = symbolsOfObject.cbegin(); object != symbolsOfObject.cend(); ++object) {
            // Only the member name decides ownership, so the owner may sit in any library.
            if (memberOf(object.key()) == fact.ownerObject)
                continue;
            QStringList asked;
            for (const QString &symbol : object.value())
                if (fact.symbols.match(symbol).hasMatch())
                    asked.append(symbol);
            // A QSet has no set order, so the symbols are sorted to give each entry a stable text.
            std::sort(asked.begin(), asked.end());
            // An entry reads "object (sym1, sym2)". Objects that ask nothing of the fact add no
            // entry, and a fact with no entries has no key.
            if (!asked.isEmpty())
                outside[fact.fact].append(QStringLiteral("%1 (%2)").arg(object.key(), asked.join(", ")));
        }
    }
    return outside;
}

QStringList ownersNotAsking(const QMap<QString, QSet<QString>> &symbolsOfObject, const QList<Owned> &owned)
{
    QStringList stale;
    for (const Owned &fact : owned) {
        // A fact is answered only when an object whose member is the owner asks at least one of
        // its symbols. An owner that is missing from the map is stale too.
        const bool asked =
            std::any_of(symbolsOfObject.keyValueBegin(), symbolsOfObject.keyValueEnd(), [&fact](const auto &object) {
                return memberOf(object.first) == fact.ownerObject && asks(object.second, fact.symbols);
            });
        if (!asked)
            stale.append(fact.fact);
    }
    return stale;
}

}  // namespace OwnedSymbols
