/*
 * Reads the engine's error text line by line against fixed, case-sensitive phrases. ParseERROR
 * classifies one text as it arrives and stops at the first deciding line. parseError reads all of
 * the session's gathered text at the end into an error code, failure counts and a path-to-reason
 * map. Phrases are matched on lines whose IOERROR file name has been cut out, but the path map is
 * built from the raw line. decideRetry turns two engines' retry counts into a retry verdict.
 */
#include "session/errors/EngineErrorPhrases.h"

#include "engine/parsing/EngineErrorReading.h"

namespace EngineErrorPhrases {

using EnginePhrases::containsAny;
using EnginePhrases::kMaintenance;

// Marks a line as naming a failed file; ParseERROR counts one failed file per line that holds any
// of these, however many it holds.
const QStringList &fileWords()
{
    static const QStringList words{"failed: No such file or directory", "File name too long", "SFERROR", "IOERROR",
                                   "mkstemp"};
    return words;
}

namespace {

// Example: "IOERROR: [a/b], : x" becomes "IOERROR: , : x". open is the index of the '[', and the
// cut runs through the ']' that comes before the reason marker.
QString withoutFileName(const QString &line)
{
    static const QString kFileError = QStringLiteral("IOERROR: [");
    const qsizetype start = line.indexOf(kFileError);
    if (start < 0)
        return line;
    const qsizetype open = start + kFileError.size() - 1;
    // The last "], :" is used. The second marker is tried only when the first is missing or lies
    // before the bracket, and a line with neither is left whole.
    qsizetype close = line.lastIndexOf(QLatin1String("], :"));
    if (close < open)
        close = line.lastIndexOf(QLatin1String("] (in quellon), Reason:"));
    if (close < open)
        return line;
    return line.left(open) + line.mid(close + 1);
}

}  // namespace

QString withoutFileNames(const QString &text)
{
    if (!text.contains(QLatin1String("IOERROR")))
        return text;
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = withoutFileName(line);
    return lines.join(u'\n');
}

ParseOutcome ParseERROR(const QString &text, int currentCode)
{
    ParseOutcome outcome;
    // A code already set makes any non-empty text count as recognised without being read, with no
    // files counted and no code returned.
    if (currentCode == AccountCancelled || currentCode == ProtocolMismatch || currentCode == UnderMaintenance) {
        outcome.recognised = !text.isEmpty();
        return outcome;
    }
    const auto has = [](const QString &line, const char *phrase) { return line.contains(QLatin1String(phrase)); };
    for (const QString &line : text.split(u'\n')) {
        // Counted before the checks that return, so the deciding line is itself counted when it
        // also names a file.
        if (containsAny(line, fileWords()))
            ++outcome.failedFiles;
        if (line.contains(kMaintenance)) {
            outcome.underMaintenance = true;
            outcome.errorCode = UnderMaintenance;
            outcome.recognised = true;
            return outcome;
        }
        if (line.contains(EnginePhrases::kAccountCancelled)) {
            outcome.errorCode = AccountCancelled;
            outcome.recognised = true;
            return outcome;
        }
        if (line.contains(EnginePhrases::kOldVersion)) {
            outcome.errorCode = ProtocolMismatch;
            outcome.recognised = true;
            return outcome;
        }
        // These phrases only mark the text as recognised, and the scan goes on; each paired phrase
        // must appear on the same line as its partner.
        if (has(line, "No space left on device") || (has(line, "write failed on") && has(line, "txruvo")) ||
            (has(line, "txruvo error") && has(line, "error in file IO")) ||
            (has(line, "mkdir") && has(line, "failed: No such file or directory")) || has(line, "Permission denied") ||
            has(line, "No such file or directory") || has(line, "Path not Found") ||
            (has(line, "ERROR:") && has(line, "out of memory")) || has(line, "reason: not a file") ||
            has(line, "Operation not permitted"))
            outcome.recognised = true;
    }
    return outcome;
}

// Every line is read: a later line's code overwrites an earlier one's, and within one line a
// verification update wins because it is checked last.
SessionErrors parseError(const QString &gathered)
{
    SessionErrors errors;
    for (const QString &rawLine : gathered.split(u'\n')) {
        const QString line = withoutFileName(rawLine);
        if (line.contains(kMaintenance)) {
            errors.underMaintenance = true;
            errors.errorCode = UnderMaintenance;
        }
        if (line.contains(EnginePhrases::kAccountCancelled))
            errors.errorCode = AccountCancelled;
        if (line.contains(EnginePhrases::kOldVersion))
            errors.errorCode = ProtocolMismatch;
        if (line.contains(kVerificationUpdate)) {
            ++errors.failedFiles;
            if (isVerificationFailedLine(line))
                ++errors.verificationFailures;
            errors.errorCode = VerificationFailed;
        }
        if (!rawLine.startsWith(QLatin1String("IOERROR")))
            continue;
        // Example: "IOERROR: [/a/b], : Permission denied" maps "/a/b" to "Reason: Permission
        // denied". Only the second piece is kept, and a later line for the same path replaces the
        // reason.
        QStringList pieces = rawLine.split(QStringLiteral(", :"));
        if (pieces.size() == 1)
            pieces = rawLine.split(QStringLiteral(" (in quellon), Reason:"));
        if (pieces.size() < 2)
            continue;
        if (const std::optional<QString> path = PathInBack(pieces.first()))
            errors.fileErrors.insert(*path, QStringLiteral("Reason:") + pieces.at(1));
    }
    return errors;
}

// The first '[' and the last ']' are used, so "[]" gives an empty path, not none.
std::optional<QString> PathInBack(const QString &line)
{
    const qsizetype open = line.indexOf(u'[');
    const qsizetype close = line.lastIndexOf(u']');
    if (open < 0 || close < 0 || close < open)
        return std::nullopt;
    return line.mid(open + 1, close - open - 1);
}

bool isVerificationFailedLine(const QString &line)
{
    return line.contains(QLatin1String("failed verification -- update retained (will try again)."));
}

bool shouldDisplayErrorInLogDetails(const QString &text)
{
    return !text.contains(QLatin1String("reason: not a file")) &&
           !text.contains(QLatin1String("txruvo error: some files could not be transferred"));
}

// A count of 8 or less waits long. At 9 or 10, a short retry needs the other engine at 1 to 9
// retries, or else the session ends (count 9 with other 0 ends it). Past 10, nothing is decided.
Retry decideRetry(int count, int otherCount)
{
    if (count > kRetryLimit)
        return Retry::NotDecided;
    if (count < kLongRetries)
        return Retry::AfterLongDelay;
    if (otherCount >= 1 && otherCount <= kLongRetries)
        return Retry::AfterShortDelay;
    return Retry::EndSession;
}

}  // namespace EngineErrorPhrases
