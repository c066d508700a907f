/*
 * Checks the use of shared files whose keys live in a text table. The files are known by key, by
 * constant, by enumerator name or number, and by file name. treeOf must come first: it normalizes
 * the sources, reads the constants and the numbered enumerators from their defining files, and
 * maps each source to its module. Every other check reads that Tree. Through spelledKeys it learns
 * what each source spells, and through the SharedFile declarations which modules may spell it, own
 * it, write it, read it or damage it. The checks report keys used outside their declared modules,
 * keys shared but undeclared, owner paths opened by other modules, undeclared users of an owner,
 * and errors in the declarations themselves.
 */
#include "SharedFileKeys.h"

#include "SourceNormalizer.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace SharedFileKeys {

namespace {

const QRegularExpression &stringLiteral()
{
    // Captures the text between the quotes, with escapes kept as written, so a literal holding \"
    // stays one match.
    static const QRegularExpression pattern(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    return pattern;
}

const QRegularExpression &constantUse()
{
    // Any word that starts with k and a capital, such as kPathKey.
    static const QRegularExpression pattern(QStringLiteral(R"(\b(k[A-Z]\w*)\b)"));
    return pattern;
}

const QRegularExpression &enumeratorUse()
{
    // Captures the name after ApplicationFile::, whether or not the enumeration defines it.
    static const QRegularExpression pattern(QStringLiteral(R"(\bApplicationFile::(\w+)\b)"));
    return pattern;
}

// An enumerator given by its number: to the table's lookup, or cast to the enumeration.
const QRegularExpression &numberedEnumeratorUse()
{
    // Captures the digits in "pathForApplicationFile(3)", "ApplicationFile{3}" or
    // "static_cast<ApplicationFile>(3)". The digits must fill the bracket alone.
    static const QRegularExpression pattern(QStringLiteral(
        R"((?:\bpathForApplicationFile\s*\(|\bApplicationFile\s*[({]|<ApplicationFile>\s*\()\s*(\d+)\s*[)}])"));
    return pattern;
}

// Each pair of captures (name, value) of the pattern in text.
QMap<QString, QString> definedPairs(const QString &text, const QRegularExpression &pattern)
{
    // When a name is defined twice, QMap::insert keeps the later value.
    QMap<QString, QString> pairs;
    for (auto match = pattern.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch next = match.next();
        pairs.insert(next.captured(1), next.captured(2));
    }
    return pairs;
}

// Every key one normalized source text spells: its literals, its constants' texts, its
// enumerators by name and by number.
QSet<QString> spelledKeys(const QString &text, const Tree &names)
{
    // A set, so a key spelled several times in one source counts once. Every string literal
    // counts, so any literal equal to a key spells that key.
    QSet<QString> keys;
    for (auto match = stringLiteral().globalMatch(text); match.hasNext();)
        keys.insert(match.next().captured(1));
    for (auto match = constantUse().globalMatch(text); match.hasNext();) {
        const QString constant = match.next().captured(1);
        // A constant spells a key only if the constants file defines it. Other k-names are
        // ignored.
        if (names.constants.contains(constant))
            keys.insert(names.constants.value(constant));
    }
    // Enumerator names count as written, even when the enumeration has no such name.
    for (auto match = enumeratorUse().globalMatch(text); match.hasNext();)
        keys.insert(match.next().captured(1));
    for (auto match = numberedEnumeratorUse().globalMatch(text); match.hasNext();) {
        const QString number = match.next().captured(1);
        // A number counts only if some enumerator has it. Other numbers are dropped.
        if (names.enumerators.contains(number))
            keys.insert(names.enumerators.value(number));
    }
    return keys;
}

// The text with each namespace alias ("namespace SLD = StoredLoginDetails;") spelled as the
// namespace it stands for, so that a call through the alias is a call of that namespace.
QString withoutNamespaceAliases(QString text)
{
    // The leading "::" of the target is not captured, so "namespace A = ::B::C;" turns "A::" into
    // "B::C::". The declaration itself holds no "A::", so it stays as written.
    static const QRegularExpression alias(QStringLiteral(R"(\bnamespace\s+(\w+)\s*=\s*(?:::)?([\w:]+)\s*;)"));
    for (auto match = alias.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch next = match.next();
        text.replace(QRegularExpression(QStringLiteral("\\b") + next.captured(1) + QStringLiteral("::")),
                     next.captured(2) + QStringLiteral("::"));
    }
    return text;
}

QSet<QString> headerModulesOf(const QMap<QString, QString> &sources)
{
    // "platform/OwnFile.h" gives the module "platform/OwnFile".
    QSet<QString> modules;
    for (const QString &path : sources.keys()) {
        if (path.endsWith(QLatin1String(".h")))
            modules.insert(path.chopped(2));
    }
    return modules;
}

// "platform/OwnFile" gives "OwnFile", the name used as a qualifier in the code.
QString lastPart(const QString &module) { return module.section(u'/', -1); }

// The normalized text of each module, its sources joined.
QMap<QString, QString> moduleTexts(const Tree &tree)
{
    // The sources of a module are joined, so a module-wide check sees the header and the source as
    // one text.
    QMap<QString, QString> texts;
    for (auto text = tree.texts.cbegin(); text != tree.texts.cend(); ++text)
        texts[tree.modules.value(text.key())] += text.value() + u'\n';
    return texts;
}

// Any qualified use of the owner, its k-constants included.
QRegularExpression ownerUse(const QString &owner)
{
    return QRegularExpression(QStringLiteral("\\b") + lastPart(owner) + QStringLiteral("::"));
}

// A call of the owner: anything of it but the names of its record's keys ("Owner::kUsername"),
// which a module may use on a dictionary of its own; its file's key (kPathKey) is a call.
QRegularExpression ownerCall(const QString &owner)
{
    // "OwnFile::path()" matches and "OwnFile::kUsername" does not. "OwnFile::kPathKey" matches
    // through the second alternative.
    const QString name = QStringLiteral("\\b") + lastPart(owner) + QStringLiteral("::");
    return QRegularExpression(name + QStringLiteral("(?!k[A-Z]\\w*\\b)|") + name + QStringLiteral("kPathKey\\b"));
}

// The modules that may spell a declared file's key and names.
QStringList allowedModules(const SharedFile &file)
{
    // A file with an owner may be spelled by its owner alone. Without an owner, each writer and
    // reader may spell it.
    return file.owner.isEmpty() ? file.writers + file.readers : QStringList{file.owner};
}

// A file opener of our own, of Qt's (a QDir too, which removes what it is given, and a file or
// folder object given its path later) or of POSIX, up to the opening bracket of its arguments.
const QRegularExpression &fileOpener()
{
    // "open(" and "::open(" count, but "x.open(" and "Foo::open(" do not. remove and rename count
    // only when written "::name(", so "std::rename(" does not count.
    static const QRegularExpression pattern(QStringLiteral(
        R"((?:\b(?:QFile|QSaveFile|QFileInfo|QSettings|QDir|std::[io]?fstream)(?:\s+\w+)?\s*[({]|)"
        R"(\b(?:QFile|QFileInfo|QDir|PropertyList|TextFile|KeyedArchive|LockedPlistFile|OwnFile|LogFile)::\w+\s*\(|)"
        R"((?:\.|->)(?:setFileName|setFile|setPath)\s*\(|)"
        R"(\bfopen\s*\(|(?:(?<![\w:.>])::|(?<![\w:.>]))(?:open|unlink)\s*\(|(?<![\w:.>])::(?:remove|rename)\s*\())"));
    return pattern;
}

// Each function a source defines, and each lambda it names, with its body.
QMap<QString, QStringList> definedBodies(const QString &text)
{
    // The first form is a name with a parameter list, holding at most one level of inner brackets,
    // then an optional const and a brace. The second is a name given a lambda. Matching resumes
    // after each header, not after each body, so a lambda inside a function is found too, and its
    // text also stays in the enclosing body.
    static const QRegularExpression definition(
        QStringLiteral(R"((?:\b(\w+)\s*\([^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*\)\s*(?:const\s*)?\{|)"
                       R"(\b(\w+)\s*=\s*\[[^\]]*\]\s*(?:\([^;{}()]*\))?[^;{}()]*\{))"));
    // "if (x) {" has the shape of a definition, so these keywords are skipped.
    static const QStringList statements{"if", "for", "while", "switch", "catch", "return"};
    QMap<QString, QStringList> bodies;
    for (auto match = definition.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch next = match.next();
        const QString name = next.captured(1).isEmpty() ? next.captured(2) : next.captured(1);
        if (statements.contains(name))
            continue;
        // Counts braces from the header's brace until it closes. The body keeps its closing brace,
        // and an unclosed body runs to the end of the text.
        qsizetype end = next.capturedEnd();
        for (int depth = 1; end < text.size() && depth > 0; ++end)
            depth += text.at(end) == u'{' ? 1 : text.at(end) == u'}' ? -1 : 0;
        // Overloads, and lambdas of the same name, share one entry, with one body each.
        bodies[name].append(text.mid(next.capturedEnd(), end - next.capturedEnd()));
    }
    return bodies;
}

QRegularExpression callOf(const QStringList &functions)
{
    // With an empty list the pattern would match any word before "(". That is why callers check
    // for an empty helper list first.
    return QRegularExpression(QStringLiteral("\\b(?:%1)\\s*\\(").arg(functions.join(u'|')));
}

// The functions (and named lambdas) of a source whose body opens a file, itself or through
// another such function of the source: a path handed to one is opened there.
QStringList helpersOpeningFiles(const QString &text)
{
    const QMap<QString, QStringList> bodies = definedBodies(text);
    QStringList helpers;
    // Repeats until a pass adds nothing. The helper list only grows and is bounded by the number
    // of bodies, so the loop ends. For example, if a() calls b() and b() opens a QFile, the first
    // pass adds b, the second adds a, and the third stops.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto function = bodies.cbegin(); function != bodies.cend(); ++function) {
            if (helpers.contains(function.key()))
                continue;
            // Rebuilt for each function, so a helper found earlier in the same pass already
            // counts.
            const QRegularExpression helperCall = callOf(helpers);
            const bool opens = std::any_of(function->cbegin(), function->cend(), [&](const QString &body) {
                return fileOpener().match(body).hasMatch() || (!helpers.isEmpty() && helperCall.match(body).hasMatch());
            });
            if (opens) {
                helpers.append(function.key());
                grew = true;
            }
        }
    }
    return helpers;
}

// Whether the bracket opened just before start closes a function's parameters: a definition, no call.
bool opensDefinition(const QString &text, qsizetype start)
{
    // Starts just after the opening bracket and walks to the bracket that closes it. The function
    // then checks whether a brace follows, after an optional const or override, within 40
    // characters. For example, "bool open(const QString &p) {" is a definition and is skipped.
    qsizetype end = start;
    for (int depth = 1; end < text.size() && depth > 0; ++end)
        depth += text.at(end) == u'(' ? 1 : text.at(end) == u')' ? -1 : 0;
    static const QRegularExpression body(QStringLiteral(R"(^\s*(?:const\s*)?(?:override\s*)?\{)"));
    return body.match(text.mid(end, 40)).hasMatch();
}

// Whether an argument of a call that opener matches in text mentions one of the names.
bool callTakes(const QString &text, const QRegularExpression &opener, const QRegularExpression &names)
{
    // The argument text runs from the bracket to the next ';' and not to the closing bracket, so
    // the rest of the statement counts. For example, "QFile f(OwnFile::path());" takes the name.
    for (auto match = opener.globalMatch(text); match.hasNext();) {
        const qsizetype start = match.next().capturedEnd();
        if (opensDefinition(text, start))
            continue;
        const qsizetype end = text.indexOf(u';', start);
        if (names.match(text.mid(start, end < 0 ? -1 : end - start)).hasMatch())
            return true;
    }
    return false;
}

// Whether a file opener, or a helper of the text that opens a file, takes one of the names.
bool openerTakes(const QString &text, const QRegularExpression &names)
{
    // Checks direct openers first. Only when none takes a name does it fall back to the source's
    // own helpers.
    if (callTakes(text, fileOpener(), names))
        return true;
    const QStringList helpers = helpersOpeningFiles(text);
    // An empty helper list would give the catch-all pattern of callOf.
    return !helpers.isEmpty() && callTakes(text, callOf(helpers), names);
}

// Whether a string literal names the file: its base name, alone or at the end of a path.
bool namesFile(const QString &literal, const QString &baseName)
{
    // "a/b/log.txt" names "log.txt", but "xlog.txt" does not.
    return literal == baseName || literal.endsWith(u'/' + baseName);
}

}  // namespace

QString moduleOf(const QString &path, const QSet<QString> &headerModules)
{
    // The longest prefix of the path without its last suffix that is a header module, as long as
    // it keeps at least one character of the file name. With a header "platform/OwnFile.h", the
    // source "platform/OwnFileLinux.cpp" belongs to "platform/OwnFile". With no such header, the
    // module is the path without its suffix.
    const QFileInfo file(path);
    const QString base = file.path() + u'/' + file.completeBaseName();
    for (qsizetype length = base.size(); length > file.path().size() + 1; --length) {
        if (headerModules.contains(base.left(length)))
            return base.left(length);
    }
    return base;
}

Tree treeOf(const QMap<QString, QString> &sources, const Definitions &definitions)
{
    // Constants are k-names given a quoted text with no quote or backslash inside. Enumerators are
    // any names given digits.
    static const QRegularExpression constant(QStringLiteral(R"re(\b(k\w*)\s*=\s*"([^"\\]*)")re"));
    static const QRegularExpression numbered(QStringLiteral(R"(\b(\w+)\s*=\s*(\d+)\b)"));
    Tree tree;
    tree.constants = definedPairs(normalizedSource(sources.value(definitions.constants)), constant);
    const QMap<QString, QString> enumerators =
        definedPairs(normalizedSource(sources.value(definitions.enumeration)), numbered);
    // Inverted to map number to name. When two names share a number, the later name in name order
    // wins.
    for (auto enumerator = enumerators.cbegin(); enumerator != enumerators.cend(); ++enumerator)
        tree.enumerators.insert(enumerator.value(), enumerator.key());
    const QSet<QString> headers = headerModulesOf(sources);
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        const QString &path = source.key();
        // The defining files spell every key, so they are left out of the texts and module map and
        // cannot be reported.
        if (path == definitions.constants || path == definitions.enumeration || path == definitions.table)
            continue;
        // The source is normalized before the aliases are spelled out, so comments cannot add
        // aliases.
        tree.texts.insert(path, withoutNamespaceAliases(normalizedSource(source.value())));
        tree.modules.insert(path, moduleOf(path, headers));
    }
    return tree;
}

QMap<QString, QStringList> openedOutsideDeclarations(const Tree &tree, const QList<SharedFile> &declared,
                                                     const FileNames &fileNames)
{
    // Keys and their own names map to the modules allowed to spell them. The file names of each
    // key map the same way, through literals that end in them. A name declared twice keeps the
    // later declaration's modules.
    QMap<QString, QStringList> allowedByName;
    QMap<QString, QStringList> allowedByFileName;
    for (const SharedFile &file : declared) {
        for (const QString &name : QStringList{file.key} + file.ownNames)
            allowedByName.insert(name, allowedModules(file));
        for (const QString &name : fileNames.value(file.key))
            allowedByFileName.insert(name, allowedModules(file));
    }
    QMap<QString, QStringList> outside;
    // Reports by source path, but decides by that source's module.
    for (auto text = tree.texts.cbegin(); text != tree.texts.cend(); ++text) {
        const QString &module = tree.modules.value(text.key());
        const QSet<QString> spelled = spelledKeys(text.value(), tree);
        for (const QString &key : spelled) {
            const auto allowed = allowedByName.constFind(key);
            if (allowed != allowedByName.cend() && !allowed->contains(module))
                outside[key].append(text.key());
        }
        for (auto name = allowedByFileName.cbegin(); name != allowedByFileName.cend(); ++name) {
            const bool named = std::any_of(spelled.cbegin(), spelled.cend(),
                                           [&name](const QString &literal) { return namesFile(literal, name.key()); });
            // Skips a path already reported under the same name as a key, so it is not listed
            // twice.
            if (named && !name.value().contains(module) && !outside.value(name.key()).contains(text.key()))
                outside[name.key()].append(text.key());
        }
    }
    return outside;
}

QMap<QString, QSet<QString>> programsReaching(const Tree &tree)
{
    // Only quoted includes count, which resolves only the tree's own headers.
    static const QRegularExpression include(QStringLiteral(R"re(#\s*include\s*"([^"]+)")re"));
    static const QStringList helperPrograms{QStringLiteral("tools/screenshots"), QStringLiteral("tools/msgsend")};
    // Module -> the modules whose headers its sources include (an include names a path below
    // src/ or tools/).
    QMap<QString, QSet<QString>> includes;
    QStringList programs;
    for (auto text = tree.texts.cbegin(); text != tree.texts.cend(); ++text) {
        const QString &module = tree.modules.value(text.key());
        for (auto match = include.globalMatch(text.value()); match.hasNext();) {
            const QString named = match.next().captured(1);
            // An include is read as a tree path first, then under tools/. If neither is a known
            // source, no edge is added.
            const QString path = tree.texts.contains(named) ? named : QStringLiteral("tools/") + named;
            if (tree.modules.contains(path))
                includes[module].insert(tree.modules.value(path));
        }
        // "/main.cpp" has nine characters, so chopping nine leaves the program's folder. The
        // listed helper programs are not counted as programs.
        if (text.key().endsWith(QLatin1String("/main.cpp")) && !helperPrograms.contains(text.key().chopped(9)))
            programs.append(text.key());
    }
    QMap<QString, QSet<QString>> reaching;
    for (const QString &main : programs) {
        const QString program = main.chopped(9);
        // A depth-first walk over includes from the module of main.cpp. The reached set stops
        // include cycles, and each module visited records the program.
        QStringList toVisit{tree.modules.value(main)};
        QSet<QString> reached;
        while (!toVisit.isEmpty()) {
            const QString module = toVisit.takeLast();
            if (reached.contains(module))
                continue;
            reached.insert(module);
            reaching[module].insert(program);
            toVisit += includes.value(module).values();
        }
    }
    return reaching;
}

QMap<QString, QStringList> undeclaredSharedFiles(const Tree &tree, const QStringList &fileKeys,
                                                 const QList<SharedFile> &declared,
                                                 const QStringList &foldersAndPrograms)
{
    // The candidates are the table's keys, less the declared files and the folders and programs.
    QSet<QString> undeclared(fileKeys.cbegin(), fileKeys.cend());
    for (const SharedFile &file : declared)
        undeclared.remove(file.key);
    for (const QString &key : foldersAndPrograms)
        undeclared.remove(key);
    QMap<QString, QSet<QString>> modulesByKey;
    for (auto text = tree.texts.cbegin(); text != tree.texts.cend(); ++text) {
        // Only spelled keys that are still undeclared.
        for (const QString &key : spelledKeys(text.value(), tree) & undeclared)
            modulesByKey[key].insert(tree.modules.value(text.key()));
    }
    const QMap<QString, QSet<QString>> programs = programsReaching(tree);
    const auto programCount = [&programs](const QSet<QString> &modules) {
        QSet<QString> reached;
        for (const QString &module : modules)
            reached.unite(programs.value(module));
        return reached.size();
    };
    QMap<QString, QStringList> shared;
    for (auto key = modulesByKey.cbegin(); key != modulesByKey.cend(); ++key) {
        // A key counts as shared when two modules spell it, or when one module spelling it is
        // reached by two programs.
        if (key.value().size() < 2 && programCount(key.value()) < 2)
            continue;
        QStringList modules = key.value().values();
        modules.sort();
        shared.insert(key.key(), modules);
    }
    return shared;
}

QMap<QString, QStringList> ownerPathsOpenedOutside(const Tree &tree, const QList<SharedFile> &declared)
{
    // Modules allowed to damage a file, gathered over every declaration with that owner.
    QMap<QString, QSet<QString>> damagersByOwner;
    for (const SharedFile &file : declared) {
        if (!file.owner.isEmpty())
            damagersByOwner[file.owner].unite(QSet<QString>(file.damagedBy.cbegin(), file.damagedBy.cend()));
    }
    QMap<QString, QStringList> opened;
    for (auto damagers = damagersByOwner.cbegin(); damagers != damagersByOwner.cend(); ++damagers) {
        const QString &owner = damagers.key();
        // The file's key (kPathKey) names no path: handed to a removal plan, it is a call of the owner.
        const QString pathCall =
            QStringLiteral("\\b") + lastPart(owner) + QStringLiteral(R"(::(?!kPathKey\b)\w*[Pp]ath\w*\b)");
        // A variable given the path, also as one of the answers of a condition ("p = mine ? Owner::path() : x").
        const QRegularExpression assigned(QStringLiteral(R"(\b(\w+)\s*(?:=|\{|\()\s*(?:[^;{}=]*[?:]\s*)?)") + pathCall);
        for (auto source = tree.texts.cbegin(); source != tree.texts.cend(); ++source) {
            const QString &text = source.value();
            const QString &module = tree.modules.value(source.key());
            // Skips the owner, the modules allowed to damage its files, and any text that never
            // names the owner.
            if (module == owner || damagers->contains(module) || !text.contains(lastPart(owner) + QStringLiteral("::")))
                continue;
            QStringList names{pathCall};
            for (auto match = assigned.globalMatch(text); match.hasNext();) {
                const QString name = match.next().captured(1);
                // The call itself is always among the names; each captured variable is added as a
                // whole word.
                if (name != QLatin1String("return"))  // "return {Owner::path(), ...}" names no variable
                    names.append(QStringLiteral("\\b") + name + QStringLiteral("\\b"));
            }
            // Reported by source path, once for each owner whose path the source opens.
            if (openerTakes(text, QRegularExpression(names.join(u'|'))))
                opened[owner].append(source.key());
        }
    }
    return opened;
}

QMap<QString, QStringList> undeclaredOwnerUsers(const Tree &tree, const QList<SharedFile> &declared)
{
    // The users of an owner are every writer and reader of every file it owns, and the owner
    // itself.
    QMap<QString, QSet<QString>> declaredUsers;
    for (const SharedFile &file : declared) {
        if (!file.owner.isEmpty())
            declaredUsers[file.owner].unite(QSet<QString>(file.writers.cbegin(), file.writers.cend()) +
                                            QSet<QString>(file.readers.cbegin(), file.readers.cend()) +
                                            QSet<QString>{file.owner});
    }
    const QMap<QString, QString> modules = moduleTexts(tree);
    QMap<QString, QStringList> undeclared;
    for (auto owner = declaredUsers.cbegin(); owner != declaredUsers.cend(); ++owner) {
        const QRegularExpression use = ownerCall(owner.key());
        for (auto module = modules.cbegin(); module != modules.cend(); ++module) {
            // The whole module text is searched, so a use in either its header or its source
            // counts.
            if (!owner.value().contains(module.key()) && use.match(module.value()).hasMatch())
                undeclared[owner.key()].append(module.key());
        }
    }
    return undeclared;
}

QStringList tableErrors(const Tree &tree, const QStringList &fileKeys, const QList<SharedFile> &declared,
                        const QStringList &foldersAndPrograms)
{
    // Module texts are taken once for the writer and reader checks.
    const QMap<QString, QString> modules = moduleTexts(tree);
    QStringList errors;
    for (const QString &key : foldersAndPrograms) {
        // Folders and programs must be keys of the table as well.
        if (!fileKeys.contains(key))
            errors.append(key + QStringLiteral(": no file key of the text table"));
    }
    QSet<QString> seen;
    for (const SharedFile &file : declared) {
        if (!fileKeys.contains(file.key))
            errors.append(file.key + QStringLiteral(": no file key of the text table"));
        if (foldersAndPrograms.contains(file.key))
            errors.append(file.key + QStringLiteral(": declared as a folder or program too"));
        // A key declared more than once is reported for every declaration after its first.
        if (seen.contains(file.key))
            errors.append(file.key + QStringLiteral(": declared twice"));
        seen.insert(file.key);
        // An owner must be a module of the tree.
        if (!file.owner.isEmpty() && !modules.contains(file.owner))
            errors.append(file.key + QStringLiteral(": no module ") + file.owner);
        for (const QString &module : file.damagedBy) {
            // Damage is declared only by a writer of a file that has an owner. Without an owner,
            // every damager is an error.
            if (file.owner.isEmpty() || !file.writers.contains(module))
                errors.append(file.key + QStringLiteral(": ") + module +
                              QStringLiteral(" writes damaged bytes but is no writer of a file with an owner"));
        }
        for (const QString &module : file.writers + file.readers) {
            // Without an owner, the module must spell the key. With an owner, any use of "Owner::"
            // counts. A module missing from the tree has an empty text and is reported as not
            // opening the file.
            const bool opens = file.owner.isEmpty() ? spelledKeys(modules.value(module), tree).contains(file.key)
                                                    : ownerUse(file.owner).match(modules.value(module)).hasMatch();
            if (!opens)
                errors.append(file.key + QStringLiteral(": ") + module + QStringLiteral(" does not open it"));
        }
    }
    return errors;
}

}  // namespace SharedFileKeys
