#include "SharedFileKeys.h"

#include "SourceNormalizer.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace SharedFileKeys {

namespace {

const QRegularExpression &stringLiteral()
{
    static const QRegularExpression pattern(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    return pattern;
}

const QRegularExpression &constantUse()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\b(k[A-Z]\w*)\b)"));
    return pattern;
}

const QRegularExpression &enumeratorUse()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\bApplicationFile::(\w+)\b)"));
    return pattern;
}

// An enumerator given by its number: to the table's lookup, or cast to the enumeration.
const QRegularExpression &numberedEnumeratorUse()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"((?:\bpathForApplicationFile\s*\(|\bApplicationFile\s*[({]|<ApplicationFile>\s*\()\s*(\d+)\s*[)}])"));
    return pattern;
}

// Each pair of captures (name, value) of the pattern in text.
QMap<QString, QString> definedPairs(const QString &text, const QRegularExpression &pattern)
{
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
    QSet<QString> keys;
    for (auto match = stringLiteral().globalMatch(text); match.hasNext();)
        keys.insert(match.next().captured(1));
    for (auto match = constantUse().globalMatch(text); match.hasNext();) {
        const QString constant = match.next().captured(1);
        if (names.constants.contains(constant))
            keys.insert(names.constants.value(constant));
    }
    for (auto match = enumeratorUse().globalMatch(text); match.hasNext();)
        keys.insert(match.next().captured(1));
    for (auto match = numberedEnumeratorUse().globalMatch(text); match.hasNext();) {
        const QString number = match.next().captured(1);
        if (names.enumerators.contains(number))
            keys.insert(names.enumerators.value(number));
    }
    return keys;
}

QSet<QString> headerModulesOf(const QMap<QString, QString> &sources)
{
    QSet<QString> modules;
    for (const QString &path : sources.keys()) {
        if (path.endsWith(QLatin1String(".h")))
            modules.insert(path.chopped(2));
    }
    return modules;
}

QString lastPart(const QString &module) { return module.section(u'/', -1); }

// The normalized text of each module, its sources joined.
QMap<QString, QString> moduleTexts(const Tree &tree)
{
    QMap<QString, QString> texts;
    for (auto text = tree.texts.cbegin(); text != tree.texts.cend(); ++text)
        texts[tree.modules.value(text.key())] += text.value() + u'\n';
    return texts;
}

QRegularExpression ownerUse(const QString &owner)
{
    return QRegularExpression(QStringLiteral("\\b") + lastPart(owner) + QStringLiteral("::"));
}

// The modules that may spell a declared file's key and names.
QStringList allowedModules(const SharedFile &file)
{
    return file.owner.isEmpty() ? file.writers + file.readers : QStringList{file.owner};
}

// A file opener of our own or of Qt's, up to the opening bracket of its arguments.
const QRegularExpression &fileOpener()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"((?:\b(?:QFile|QSaveFile|QFileInfo|QSettings|std::[io]?fstream)(?:\s+\w+)?\s*[({]|)"
        R"(\b(?:QFile|QFileInfo|PropertyList|TextFile|KeyedArchive|LockedPlistFile|LogFile)::\w+\s*\(|\bfopen\s*\())"));
    return pattern;
}

// Whether an argument of a file opener in text mentions one of the names.
bool openerTakes(const QString &text, const QRegularExpression &names)
{
    for (auto match = fileOpener().globalMatch(text); match.hasNext();) {
        const qsizetype start = match.next().capturedEnd();
        const qsizetype end = text.indexOf(u';', start);
        if (names.match(text.mid(start, end < 0 ? -1 : end - start)).hasMatch())
            return true;
    }
    return false;
}

}  // namespace

QString moduleOf(const QString &path, const QSet<QString> &headerModules)
{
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
    static const QRegularExpression constant(QStringLiteral(R"re(\b(k\w*)\s*=\s*"([^"\\]*)")re"));
    static const QRegularExpression numbered(QStringLiteral(R"(\b(\w+)\s*=\s*(\d+)\b)"));
    Tree tree;
    tree.constants = definedPairs(normalizedSource(sources.value(definitions.constants)), constant);
    const QMap<QString, QString> enumerators =
        definedPairs(normalizedSource(sources.value(definitions.enumeration)), numbered);
    for (auto enumerator = enumerators.cbegin(); enumerator != enumerators.cend(); ++enumerator)
        tree.enumerators.insert(enumerator.value(), enumerator.key());
    const QSet<QString> headers = headerModulesOf(sources);
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        const QString &path = source.key();
        if (path == definitions.constants || path == definitions.enumeration || path == definitions.table)
            continue;
        tree.texts.insert(path, normalizedSource(source.value()));
        tree.modules.insert(path, moduleOf(path, headers));
    }
    return tree;
}

QMap<QString, QStringList> openedOutsideDeclarations(const Tree &tree, const QList<SharedFile> &declared)
{
    QMap<QString, QStringList> allowedByName;
    for (const SharedFile &file : declared) {
        for (const QString &name : QStringList{file.key} + file.ownNames)
            allowedByName.insert(name, allowedModules(file));
    }
    QMap<QString, QStringList> outside;
    for (auto text = tree.texts.cbegin(); text != tree.texts.cend(); ++text) {
        const QString &module = tree.modules.value(text.key());
        for (const QString &key : spelledKeys(text.value(), tree)) {
            const auto allowed = allowedByName.constFind(key);
            if (allowed != allowedByName.cend() && !allowed->contains(module))
                outside[key].append(text.key());
        }
    }
    return outside;
}

QMap<QString, QStringList> undeclaredSharedFiles(const Tree &tree, const QStringList &fileKeys,
                                                 const QList<SharedFile> &declared,
                                                 const QStringList &foldersAndPrograms)
{
    QSet<QString> undeclared(fileKeys.cbegin(), fileKeys.cend());
    for (const SharedFile &file : declared)
        undeclared.remove(file.key);
    for (const QString &key : foldersAndPrograms)
        undeclared.remove(key);
    QMap<QString, QSet<QString>> modulesByKey;
    for (auto text = tree.texts.cbegin(); text != tree.texts.cend(); ++text) {
        for (const QString &key : spelledKeys(text.value(), tree) & undeclared)
            modulesByKey[key].insert(tree.modules.value(text.key()));
    }
    QMap<QString, QStringList> shared;
    for (auto key = modulesByKey.cbegin(); key != modulesByKey.cend(); ++key) {
        if (key.value().size() < 2)
            continue;
        QStringList modules = key.value().values();
        modules.sort();
        shared.insert(key.key(), modules);
    }
    return shared;
}

QMap<QString, QStringList> ownerPathsOpenedOutside(const Tree &tree, const QList<SharedFile> &declared)
{
    QSet<QString> owners;
    for (const SharedFile &file : declared) {
        if (!file.owner.isEmpty())
            owners.insert(file.owner);
    }
    QMap<QString, QStringList> opened;
    for (const QString &owner : owners) {
        const QString pathCall = QStringLiteral("\\b") + lastPart(owner) + QStringLiteral(R"(::\w*[Pp]ath\w*\b)");
        const QRegularExpression assigned(QStringLiteral(R"(\b(\w+)\s*(?:=|\{|\()\s*)") + pathCall);
        for (auto source = tree.texts.cbegin(); source != tree.texts.cend(); ++source) {
            const QString &text = source.value();
            if (tree.modules.value(source.key()) == owner || !text.contains(lastPart(owner) + QStringLiteral("::")))
                continue;
            QStringList names{pathCall};
            for (auto match = assigned.globalMatch(text); match.hasNext();)
                names.append(QStringLiteral("\\b") + match.next().captured(1) + QStringLiteral("\\b"));
            if (openerTakes(text, QRegularExpression(names.join(u'|'))))
                opened[owner].append(source.key());
        }
    }
    return opened;
}

QMap<QString, QStringList> undeclaredOwnerUsers(const Tree &tree, const QList<SharedFile> &declared)
{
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
        const QRegularExpression use = ownerUse(owner.key());
        for (auto module = modules.cbegin(); module != modules.cend(); ++module) {
            if (!owner.value().contains(module.key()) && use.match(module.value()).hasMatch())
                undeclared[owner.key()].append(module.key());
        }
    }
    return undeclared;
}

QStringList tableErrors(const Tree &tree, const QStringList &fileKeys, const QList<SharedFile> &declared,
                        const QStringList &foldersAndPrograms)
{
    const QMap<QString, QString> modules = moduleTexts(tree);
    QStringList errors;
    for (const QString &key : foldersAndPrograms) {
        if (!fileKeys.contains(key))
            errors.append(key + QStringLiteral(": no file key of the text table"));
    }
    QSet<QString> seen;
    for (const SharedFile &file : declared) {
        if (!fileKeys.contains(file.key))
            errors.append(file.key + QStringLiteral(": no file key of the text table"));
        if (foldersAndPrograms.contains(file.key))
            errors.append(file.key + QStringLiteral(": declared as a folder or program too"));
        if (seen.contains(file.key))
            errors.append(file.key + QStringLiteral(": declared twice"));
        seen.insert(file.key);
        if (!file.owner.isEmpty() && !modules.contains(file.owner))
            errors.append(file.key + QStringLiteral(": no module ") + file.owner);
        for (const QString &module : file.writers + file.readers) {
            const bool opens = file.owner.isEmpty() ? spelledKeys(modules.value(module), tree).contains(file.key)
                                                    : ownerUse(file.owner).match(modules.value(module)).hasMatch();
            if (!opens)
                errors.append(file.key + QStringLiteral(": ") + module + QStringLiteral(" does not open it"));
        }
    }
    return errors;
}

}  // namespace SharedFileKeys
