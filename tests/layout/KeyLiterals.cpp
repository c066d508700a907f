/*
 * Finds key texts and message-type numbers written as literals in source texts, by regular
 * expression. The first capture of each pattern is the text found, and captures collects it over
 * every match in one source. spelledInSeveralLayers maps each key to the files that use it in a
 * key position, adds the files whose k-constants are defined as the same text, and keeps the keys
 * whose files span more than one layer. messageTypesOutsideMessaging maps each number to the files
 * that spell it. Both skip files with no layer.
 */
#include "KeyLiterals.h"

#include "IncludeRules.h"

#include <QRegularExpression>

namespace {

// A pattern with a word-like text between before and after, bare or in one
// of Qt's string wrappers; its first capture is the text.
QRegularExpression withKeyText(const QString &before, const QString &after)
{
    // The wrapper and the parentheses are optional, so "x", u"x" and QStringLiteral("x") all
    // match. The text must start with a letter, so "/" and "/media" never count as keys.
    static const QString keyText = QStringLiteral(
        R"re((?:QStringLiteral|QLatin1String|QLatin1StringView|QString)?\(?\s*u?"([A-Za-z][A-Za-z0-9_ .-]*)"\s*\)?)re");
    return QRegularExpression(before + keyText + after);
}

const QList<QRegularExpression> &keyPositions()
{
    static const QList<QRegularExpression> patterns{
        withKeyText(QStringLiteral(R"(\.(?:value|contains|insert|remove|take)\(\s*)"), QStringLiteral(R"(\s*[,)])")),
        withKeyText(QStringLiteral(R"(\[\s*)"), QStringLiteral(R"(\s*\])")),
        withKeyText(QStringLiteral(R"([{,]\s*\{\s*)"), QStringLiteral(R"(\s*,)")),
        // Text-table lookups: a file key, a text key.
        withKeyText(QStringLiteral(R"(\bQLLocalizedString\(\s*)"), QStringLiteral(R"(\s*\))")),
        withKeyText(QStringLiteral(R"(\bUserFiles::path\(\s*)"), QStringLiteral(R"(\s*,)")),
        // Distributed notifications: the name posted, the name an observer compares with.
        withKeyText(QStringLiteral(R"(\bpostNotificationName\(\s*)"), QStringLiteral(R"(\s*[,)])")),
        withKeyText(QStringLiteral(R"(\bname\s*==\s*)"), QStringLiteral(R"(\s*[)&|;])")),
    };
    return patterns;
}

const QRegularExpression &constantDefinition()
{
    // The pattern has nothing after the text, so kFileNameKey = QStringLiteral("FileName") yields
    // "FileName" whatever follows.
    static const QRegularExpression pattern = withKeyText(QStringLiteral(R"(\bk\w*\s*(?:=|\{|\()\s*)"), QString());
    return pattern;
}

// A message type written as a number: the type argument of a send, a compared
// type, a constant or enumerator named after a message.
const QList<QRegularExpression> &messageTypePositions()
{
    static const QList<QRegularExpression> patterns{
        QRegularExpression(QStringLiteral(R"(\b(?:sendIPCMessage|IPCMessage::build)\([^;]*?,\s*(\d+)\s*,)")),
        QRegularExpression(QStringLiteral(R"(\b(?:type|typeOf\([^)]*\))\s*==\s*(\d+)\b)")),
        QRegularExpression(QStringLiteral(R"(\b\w*Message\w*\s*=\s*(\d+)\s*[,;}])")),
    };
    return patterns;
}

const QString kMessagingFolder = QStringLiteral("common/messaging/");

QSet<QString> captures(const QRegularExpression &pattern, const QString &source)
{
    QSet<QString> texts;
    // Every pattern used here must carry its text in capture group 1.
    for (auto match = pattern.globalMatch(source); match.hasNext();)
        texts.insert(match.next().captured(1));
    return texts;
}

}  // namespace

namespace KeyLiterals {

QSet<QString> keysIn(const QString &source)
{
    QSet<QString> keys;
    for (const QRegularExpression &pattern : keyPositions())
        keys.unite(captures(pattern, source));
    return keys;
}

QSet<QString> constantTextsIn(const QString &source) { return captures(constantDefinition(), source); }

QString layerOf(const QString &path)
{
    if (path.startsWith(QLatin1String("tools/")))
        return path.count(u'/') >= 2 ? path.section(u'/', 0, 1) : QString();
    return IncludeRules::layerOf(path);
}

QMap<QString, QStringList> spelledInSeveralLayers(const QMap<QString, QString> &sources, const QSet<QString> &allowed)
{
    QMap<QString, QStringList> filesByKey;
    QMap<QString, QStringList> filesByConstantText;
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        if (layerOf(source.key()).isEmpty())
            continue;
        for (const QString &key : keysIn(source.value()))
            filesByKey[key].append(source.key());
        for (const QString &text : constantTextsIn(source.value()))
            filesByConstantText[text].append(source.key());
    }
    QMap<QString, QStringList> spelled;
    for (auto key = filesByKey.cbegin(); key != filesByKey.cend(); ++key) {
        if (allowed.contains(key.key()))
            continue;
        // Constant texts only add files to a key already found in a key position. A text that is
        // only ever defined as constants is never reported.
        QStringList files = key.value() + filesByConstantText.value(key.key());
        // Sorting first gives a stable, ordered file list, and removeDuplicates drops a file that
        // both uses and defines the key.
        files.sort();
        files.removeDuplicates();
        QSet<QString> layers;
        for (const QString &file : files)
            layers.insert(layerOf(file));
        // A key whose files all fall in one layer is that layer's own concern and is dropped.
        if (layers.size() > 1)
            spelled.insert(key.key(), files);
    }
    return spelled;
}

QSet<QString> messageTypeNumbersIn(const QString &source)
{
    QSet<QString> numbers;
    for (const QRegularExpression &pattern : messageTypePositions())
        numbers.unite(captures(pattern, source));
    return numbers;
}

QMap<QString, QStringList> messageTypesOutsideMessaging(const QMap<QString, QString> &sources)
{
    QMap<QString, QStringList> filesByNumber;
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        // Unlike keys, a number spelled in just one file is already reported; only files under
        // common/messaging/ and unlayered files are exempt.
        if (layerOf(source.key()).isEmpty() || source.key().startsWith(kMessagingFolder))
            continue;
        for (const QString &number : messageTypeNumbersIn(source.value()))
            filesByNumber[number].append(source.key());
    }
    return filesByNumber;
}

}  // namespace KeyLiterals
