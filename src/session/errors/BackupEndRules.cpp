/*
 * Builds the texts a backup's end shows. endMessage and failureReason choose between the trimmed
 * error text, the count of failed files and a plain verdict. mergeRefusal turns a merge outcome
 * that carries a failure text into a refusal. indexNextStep supplies the step that brings the
 * refused rows into the index, for both indexRefusalText and mergeRefusalText.
 */
#include "session/errors/BackupEndRules.h"

namespace BackupEndRules {

namespace {

const QString kViewLogHint = QStringLiteral("Click the 'View Log' button for details.");

// What brings rows the index could not take into it.
QString indexNextStep(IndexRefusal::Kind kind)
{
    switch (kind) {
    case IndexRefusal::Kind::RowsNoted:
        return QStringLiteral("the Restore page rebuilds the index from the drive (or choose Re-index there)");
    case IndexRefusal::Kind::RowsNotNoted:
        return QStringLiteral("the index lists them only once it is rebuilt from the drive: choose Re-index from the "
                              "Restore page's menu once the index's folder can be written");
    case IndexRefusal::Kind::IndexDamaged:
        return QStringLiteral("only a re-index, which rebuilds the damaged index from the drive, brings them into it "
                              "(choose Re-index from the Restore page's menu)");
    case IndexRefusal::Kind::MergeFailed:
        return QStringLiteral("they wait in journals for the next merge");
    }
    // Reached only when kind holds a value outside the four enumerators; the sentence then ends
    // with empty text.
    return {};
}

}  // namespace

QString indexRefusalText(const IndexRefusal &refusal)
{
    return QStringLiteral("The backup completed, but the index could not take the rows: %1. The files are on the "
                          "backup drive; %2.")
        .arg(refusal.reason, indexNextStep(refusal.kind));
}

std::optional<IndexRefusal> mergeRefusal(const MergeOutcome &merge)
{
    // An empty failure text means the merge took the rows, so there is nothing to refuse.
    if (merge.failure.isEmpty())
        return std::nullopt;
    return IndexRefusal{merge.indexDamaged ? IndexRefusal::Kind::IndexDamaged : IndexRefusal::Kind::MergeFailed,
                        merge.failure};
}

QString mergeRefusalText(const QString &reason, bool indexDamaged)
{
    return QStringLiteral("the backed-up files are on the drive, but its index could not take them (%1): %2")
        .arg(reason, indexNextStep(indexDamaged ? IndexRefusal::Kind::IndexDamaged : IndexRefusal::Kind::MergeFailed));
}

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
    // Trimmed text of one character or less counts as saying nothing: " x " trims to "x", of size
    // 1, and falls through to the count or the bare verdict.
    if (reason.size() > 1)
        return QStringLiteral("Backup operation has failed: %1\n\n%2").arg(reason, kViewLogHint);
    // With 3 failed files and no usable text this reads "Backup operation has failed: 3 file(s)
    // could not be backed up. Click the 'View Log' button for details."
    if (failedFiles > 0)
        return QStringLiteral("Backup operation has failed: %1 %2")
            .arg(failureReason(failedFiles, reason), kViewLogHint);
    return QStringLiteral("Backup operation has failed. %1").arg(kViewLogHint);
}

QString failureReason(long failedFiles, const QString &errorText)
{
    const QString reason = errorText.trimmed();
    // Same one-character threshold as endMessage, so both name the same reason for the same input.
    if (reason.size() > 1)
        return reason;
    if (failedFiles > 0)
        return QStringLiteral("%1 file(s) could not be backed up.").arg(failedFiles);
    return QString();
}

}  // namespace BackupEndRules
