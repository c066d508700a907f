/*
 * Makes a path a single POSIX shell word, leaving it bare only when every character is plain.
 */
#include "platform/ShellWord.h"

#include <algorithm>

namespace ShellWord {

QString quoted(const QString &path)
{
    static const QString kPlain = QStringLiteral("_@%+=:,./-");
    const auto plain = [](QChar c) { return (c.unicode() < 0x80 && c.isLetterOrNumber()) || kPlain.contains(c); };
    // An empty path is quoted as '' so it still stays one word; a non-ASCII letter also forces
    // quotes, and "it's" becomes 'it'\''s'.
    if (!path.isEmpty() && std::all_of(path.begin(), path.end(), plain))
        return path;
    QString word = path;
    word.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + word + u'\'';
}

}  // namespace ShellWord
