#include "session/errors/BackupEndRules.h"

namespace BackupEndRules {

namespace {

const QString kViewLogHint = QStringLiteral("Click the 'View Log' button for details.");

}  // namespace

QString endMessage(End end, long failedFiles, const QString &errorText)
{
    if (end == End::Success) {
        if (failedFiles > 0)
            return QStringLiteral("Backup operation has completed, but %1 file(s) could not be backed up. %2")
                .arg(failedFiles)
                .arg(kViewLogHint);
        return QStringLiteral("Backup operation has completed. %1").arg(kViewLogHint);
    }
    const QString reason = errorText.trimmed();
    if (reason.size() > 1)
        return QStringLiteral("Backup operation has failed: %1\n\n%2").arg(reason, kViewLogHint);
    if (failedFiles > 0)
        return QStringLiteral("Backup operation has failed: %1 %2")
            .arg(failureReason(failedFiles, reason), kViewLogHint);
    return QStringLiteral("Backup operation has failed. %1").arg(kViewLogHint);
}

QString failureReason(long failedFiles, const QString &errorText)
{
    const QString reason = errorText.trimmed();
    if (reason.size() > 1)
        return reason;
    if (failedFiles > 0)
        return QStringLiteral("%1 file(s) could not be backed up.").arg(failedFiles);
    return QString();
}

}  // namespace BackupEndRules
