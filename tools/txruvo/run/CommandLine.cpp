/*
 * Parses arguments and remote specs and normalises slash paths. The CommandLine constructor splits
 * arguments into "--name[=value]" options and positionals, and RemoteSpec::parse reads
 * "user@server::home/path" into its parts, folding the path with foldSlashes.
 */
#include "txruvo/run/CommandLine.h"

std::optional<RemoteSpec> RemoteSpec::parse(const QString &text)
{
    // Only the first "::home" counts; the path starts right after its six characters.
    const qsizetype marker = text.indexOf(QLatin1String("::home"));
    if (marker < 0)
        return std::nullopt;
    const QString account = text.left(marker);
    // The last '@' splits, so a user name may itself hold '@'; with none, server stays empty.
    // Example: "a@b::home//x" gives user "a", server "b", path "/x".
    const qsizetype at = account.lastIndexOf('@');
    RemoteSpec spec;
    spec.user = at < 0 ? account : account.left(at);
    spec.server = at < 0 ? QString() : account.mid(at + 1);
    spec.path = foldSlashes(text.mid(marker + 6));
    return spec;
}

CommandLine::CommandLine(const QStringList &arguments)
    : mArguments(arguments)
{
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1String("--"))) {
            mPositionals << argument;
            continue;
        }
        const qsizetype equals = argument.indexOf('=');
        // An option without '=' is stored with an empty value.
        if (equals < 0)
            mOptions.insert(argument, QString());
        else
            mOptions.insert(argument.left(equals), argument.mid(equals + 1));
    }
}

QString foldSlashes(const QString &path)
{
    QString folded;
    folded.reserve(path.size());
    for (const QChar c : path) {
        if (c != '/' || !folded.endsWith('/'))
            folded += c;
    }
    // Runs of slashes become one; e.g. "a//b///" gives "a/b/", and an empty path gives "/".
    return folded.isEmpty() ? QStringLiteral("/") : folded;
}

QString folderPath(const QString &path)
{
    QString folded = foldSlashes(path);
    // Drops one trailing slash but keeps the root "/" as it is.
    if (folded.size() > 1 && folded.endsWith('/'))
        folded.chop(1);
    return folded;
}

QString joinPath(const QString &head, const QString &tail)
{
    QString left = head;
    while (left.endsWith('/'))
        left.chop(1);
    qsizetype skip = 0;
    while (skip < tail.size() && tail.at(skip) == '/')
        ++skip;
    // Exactly one slash joins the parts; e.g. "a/" and "//b" give "a/b", and an empty head gives
    // "/b".
    return left + '/' + tail.mid(skip);
}
