/*
 * Formats path lists and notices as plain text for session logs.
 */
#include "client/common/logs/SessionLogText.h"

namespace SessionLogText {

QString arrayDescription(const QStringList &paths)
{
    QStringList quoted;
    for (QString path : paths) {
        // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is
        // not doubled again.
        path.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
        quoted.append(QStringLiteral("    \"%1\"").arg(path));
    }
    return QStringLiteral("(\n") + (quoted.isEmpty() ? QString() : quoted.join(QStringLiteral(",\n")) + '\n') + ')';
}

QString withNotices(const QString &text, const QStringList &notices)
{
    return notices.isEmpty() ? text : text + QStringLiteral("\n\n") + notices.join(u'\n');
}

}  // namespace SessionLogText
