#include "SourceNormalizer.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QRegularExpression &qtStringWrapper()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"re(\b(?:QStringLiteral|QLatin1String|QLatin1StringView|QStringView|QString|QByteArrayLiteral|QByteArray)\s*\(\s*((?:u8|u|U|L)?R?"(?:[^"\\\n]|\\.)*")\s*\))re"));
    return pattern;
}

bool isIdentifierCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The identifier that ends out, if any ("u8" of "x = u8").
QString trailingIdentifier(const QString &out)
{
    qsizetype start = out.size();
    while (start > 0 && isIdentifierCharacter(out.at(start - 1)))
        --start;
    return out.mid(start);
}

// Drops an encoding prefix (u8, u, U, L, each maybe with R) and tells whether the literal is raw.
bool dropLiteralPrefix(QString &out)
{
    static const QSet<QString> prefixes{"u8", "u", "U", "L"};
    const QString prefix = trailingIdentifier(out);
    const bool raw = prefix.endsWith(u'R') && (prefix.size() == 1 || prefixes.contains(prefix.chopped(1)));
    if (raw || prefixes.contains(prefix))
        out.chop(prefix.size());
    return raw;
}

// A quote that opens a character literal, not a digit separator (1'000).
bool opensCharacterLiteral(const QString &out)
{
    const QString before = trailingIdentifier(out);
    return before.isEmpty() || before == u"u8" || before == u"u" || before == u"U" || before == u"L";
}

// The text of the literal that opens at source[i] (just after its quote); i ends past it.
QString literalText(const QString &source, qsizetype &i, bool raw)
{
    if (raw) {
        const qsizetype open = source.indexOf(u'(', i);
        const QString end = u')' + source.mid(i, open - i) + u'"';
        const qsizetype close = source.indexOf(end, open);
        const QString text = source.mid(open + 1, close - open - 1);
        i = close < 0 ? source.size() : close + end.size();
        return QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    }
    QString text;
    for (; i < source.size() && source.at(i) != u'"'; ++i) {
        if (source.at(i) == u'\\' && i + 1 < source.size())
            text += source.at(i++);
        text += source.at(i);
    }
    ++i;
    if (i < source.size() && source.at(i) == u'_') {
        while (i < source.size() && isIdentifierCharacter(source.at(i)))
            ++i;  // a user-defined literal's suffix ("..."_s)
    }
    return text;
}

// Only spaces and joining operators since the end of the last literal.
bool joinsLastLiteral(const QString &out, qsizetype lastLiteralEnd)
{
    if (lastLiteralEnd < 0)
        return false;
    for (qsizetype i = lastLiteralEnd; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (!c.isSpace() && c != u'+' && c != u'%')
            return false;
    }
    return true;
}

}  // namespace

QString normalizedSource(const QString &source)
{
    const QString unwrapped = QString(source).replace(qtStringWrapper(), QStringLiteral("\\1"));
    QString out;
    out.reserve(unwrapped.size());
    qsizetype lastLiteralEnd = -1;
    for (qsizetype i = 0; i < unwrapped.size();) {
        const QChar c = unwrapped.at(i);
        const QChar next = i + 1 < unwrapped.size() ? unwrapped.at(i + 1) : QChar();
        if (c == u'/' && next == u'/') {
            i = unwrapped.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = unwrapped.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? unwrapped.size() : close + 2;
            out += u' ';
        } else if (c == u'"') {
            const bool raw = dropLiteralPrefix(out);
            const QString text = literalText(unwrapped, ++i, raw);
            if (joinsLastLiteral(out, lastLiteralEnd))
                out.truncate(lastLiteralEnd - 1);
            else
                out += u'"';
            out += text + u'"';
            lastLiteralEnd = out.size();
        } else if (c == u'\'' && opensCharacterLiteral(out)) {
            // A character literal (not a digit separator) spells nothing.
            const qsizetype close = unwrapped.indexOf(u'\'', i + (next == u'\\' ? 3 : 2));
            i = close < 0 ? unwrapped.size() : close + 1;
            out += QStringLiteral("''");
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
