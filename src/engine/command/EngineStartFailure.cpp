/*
 * Builds the error texts of an engine run that could not begin or end on its own: refusals and
 * launch failures fill localized templates, while an abnormal end or a silence past the time-out
 * gives a fixed English line starting with "ERROR:".
 */
#include "engine/command/EngineStartFailure.h"

#include "common/texts/QLLocalizedString.h"
#include "platform/PathTemplate.h"

namespace EngineStartFailure {

QString refusal(const EngineArguments &arguments)
{
    // An empty result tells the caller the vector may be started.
    if (arguments.isComplete())
        return QString();
    // What the user can mend: the account's credentials come with a login.
    if (arguments.missingSecret)
        return QLLocalizedString(QStringLiteral("EngineCredentialsMissing"));
    // Any other gap fills the template with the name of the missing value.
    return missing(arguments.missingValue);
}

QString missing(const QString &what)
{
    return PathTemplate::fillTemplate(QLLocalizedString(QStringLiteral("EngineArgumentMissing")), {what});
}

QString launchFailure(const QString &executable, const QString &reason)
{
    return PathTemplate::fillTemplate(QLLocalizedString(QStringLiteral("EngineNotStarted")), {executable, reason});
}

QString abnormalEnd(const QString &executable, bool crashed, int exitCode)
{
    return crashed ? QStringLiteral("ERROR: %1 was stopped before it ended").arg(executable)
                   : QStringLiteral("ERROR: %1 ended with status %2").arg(executable).arg(exitCode);
}

QString silentPastTimeout(const QString &executable, qint64 seconds)
{
    return QStringLiteral("ERROR: %1 gave no sign of life for %2 seconds, past its own time-out, and was ended")
        .arg(executable)
        .arg(seconds);
}

}  // namespace EngineStartFailure
