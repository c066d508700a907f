/*
 * Reads the failures an engine run's text names. The of function first blanks the paths of IOERROR
 * lines so that a file name cannot match a phrase. It then sets flags by phrase searches over the
 * whole text, and narrows to the part before the closing summary for network, own and file
 * failures. Finally it scans the raw lines for verification counts and per-file errors keyed by
 * path. The phrase lists are function-local statics, built on first use.
 */
#include "engine/parsing/EngineErrorReading.h"

#include <algorithm>
#include <utility>

namespace EnginePhrases {

// Substring search, case-sensitive; an empty list gives false.
bool containsAny(const QString &text, const QStringList &words)
{
    return std::any_of(words.cbegin(), words.cend(), [&text](const QString &word) { return text.contains(word); });
}

}  // namespace EnginePhrases

namespace {

using EnginePhrases::containsAny;

const QString kKeyRefused = QStringLiteral("encryption verification failed");
const QString kPasswordRefused = QStringLiteral("@ERROR: password mismatch (password is not this account's)");
const QString kAccountExpired = QStringLiteral("@ERROR: account has been expired");
const QString kNoFreeSpace = QStringLiteral("error in file write");
const QString kEngineError = QStringLiteral("txruvo error:");
const QString kUntransferred = QStringLiteral("some files could not be transferred");
const QString kFileError = QStringLiteral("IOERROR");
const QString kVerificationUpdate = QStringLiteral("failed verification -- update");
const QString kVerificationRetained = QStringLiteral("failed verification -- update retained (will try again).");

const QStringList &fileWords()
{
    static const QStringList words{"failed: No such file or directory", "File name too long", "SFERROR", kFileError,
                                   "mkstemp"};
    return words;
}

// A failure of the run in words it knows: a file's or folder's, memory, a write.
bool isKnownFailure(const QString &line)
{
    // Each phrase is a case-sensitive substring, and a paired test needs both phrases on the same
    // line.
    const auto has = [&line](const char *phrase) { return line.contains(QLatin1String(phrase)); };
    return has("No space left on device") || (has("write failed on") && has("txruvo")) ||
           (has("txruvo error") && has("error in file IO")) || has("Permission denied") ||
           has("No such file or directory") || has("Path not Found") || (has("ERROR:") && has("out of memory")) ||
           has("reason: not a file") || has("Operation not permitted");
}

QString withoutFileName(const QString &line)
{
    // Example: "IOERROR: [/a/b], : gone" becomes "IOERROR: , : gone"; the last "], :" is used, so
    // a path containing that text is still removed whole.
    const QString opening = kFileError + QStringLiteral(": [");
    const qsizetype start = line.indexOf(opening);
    if (start < 0)
        return line;
    const qsizetype open = start + opening.size() - 1;
    qsizetype close = line.lastIndexOf(QLatin1String("], :"));
    // The ", :" form is tried first, then the quellon form; with neither closing after the "[",
    // the line stays unchanged.
    if (close < open)
        close = line.lastIndexOf(QLatin1String("] (in quellon), Reason:"));
    if (close < open)
        return line;
    return line.left(open) + line.mid(close + 1);
}

// "IOERROR: [<path>], : <reason>" (or "... (in quellon), Reason:<reason>"): the path and "Reason:<reason>".
std::optional<std::pair<QString, QString>> fileErrorOf(const QString &line)
{
    if (!line.startsWith(kFileError))
        return std::nullopt;
    // Example: "IOERROR: [/a/b], : gone" gives ("/a/b", "Reason: gone"); the reason keeps only the
    // text up to any further separator.
    QStringList pieces = line.split(QStringLiteral(", :"));
    if (pieces.size() == 1)
        pieces = line.split(QStringLiteral(" (in quellon), Reason:"));
    const qsizetype open = pieces.first().indexOf(u'[');
    const qsizetype close = pieces.first().lastIndexOf(u']');
    if (pieces.size() < 2 || open < 0 || close < open)
        return std::nullopt;
    return std::pair{pieces.first().mid(open + 1, close - open - 1), QStringLiteral("Reason:") + pieces.at(1)};
}

const QStringList &networkWords()
{
    static const QStringList words{"Operation timed out", "nodename nor servname provided, or not known",
                                   "failed to connect", "Connection refused"};
    return words;
}

const QStringList &quotaWords()
{
    static const QStringList words{kUntransferred + QStringLiteral(" due to quota over limit"), "[skipped-over limit]"};
    return words;
}

const QStringList &criticalWords()
{
    static const QStringList words{EnginePhrases::kAccountCancelled,
                                   kAccountExpired,
                                   "password mismatch",
                                   "not enough free space on device",
                                   "invalid path",
                                   "invalid source path for operation",
                                   "unable to create destination path",
                                   "device is not connected",
                                   "No space left on device"};
    return words;
}

// The engine's verdicts stand on lines of their own.
std::optional<QString> lineStartingWith(const QString &engineText, const QString &phrase)
{
    // Lines are trimmed before the test, so indentation does not hide a verdict; the first
    // matching line is returned, trimmed.
    for (const QStringView line : QStringView(engineText).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(phrase))
            return trimmed.toString();
    }
    return std::nullopt;
}

std::optional<QString> ownError(const QString &focus)
{
    for (const QString &line : focus.split(u'\n')) {
        // Yields the text after "txruvo error:" on the first line that is not a file IO error. The
        // summary line is already cut off by focusOf, so it is never returned.
        const qsizetype start = line.indexOf(kEngineError);
        if (start >= 0 && !line.contains(QLatin1String("error in file IO")))
            return line.mid(start + kEngineError.size()).trimmed();
    }
    return std::nullopt;
}

}  // namespace

EngineErrorReading EngineErrorReading::of(const QString &rawText)
{
    // Every phrase test below except the last loop runs on this path-free text.
    const QString engineText = withoutFileNames(rawText);
    EngineErrorReading reading;
    reading.keyVerdict = lineStartingWith(engineText, kKeyRefused);
    reading.passwordVerdict = lineStartingWith(engineText, kPasswordRefused);
    reading.critical = containsAny(engineText, criticalWords());
    reading.accountCancelled =
        engineText.contains(EnginePhrases::kAccountCancelled) || engineText.contains(kAccountExpired);
    reading.underMaintenance = engineText.contains(EnginePhrases::kMaintenance);
    reading.oldVersion = engineText.contains(EnginePhrases::kOldVersion);
    reading.quotaExceeded = containsAny(engineText, quotaWords());
    reading.driveFull = engineText.contains(kNoFreeSpace);
    // Network words and the engine's own error are looked for only before the summary, and the own
    // error only when there is no network failure.
    const QString focus = focusOf(engineText);
    reading.network = containsAny(focus, networkWords());
    if (!reading.network)
        reading.engineError = ownError(focus);
    // failedFiles counts lines, not words, so a line with two file phrases counts once;
    // knownFailure stays true once set.
    for (const QString &line : focus.split(u'\n')) {
        if (containsAny(line, fileWords()))
            ++reading.failedFiles;
        reading.knownFailure = reading.knownFailure || isKnownFailure(line);
    }
    // The raw text is used here because fileErrorOf needs the paths that withoutFileNames removed.
    // The retained phrase contains the update phrase, so verificationFailures counts a subset of
    // verificationUpdates.
    for (const QString &line : rawText.split(u'\n')) {
        if (line.contains(kVerificationUpdate)) {
            ++reading.verificationUpdates;
            if (line.contains(kVerificationRetained))
                ++reading.verificationFailures;
        }
        if (const auto failure = fileErrorOf(line))
            reading.fileErrors.insert(failure->first, failure->second);
    }
    return reading;
}

QString EngineErrorReading::withoutFileNames(const QString &engineText)
{
    // Text with no IOERROR is returned as it is, without being split.
    if (!engineText.contains(kFileError))
        return engineText;
    QStringList lines = engineText.split(u'\n');
    for (QString &line : lines)
        line = withoutFileName(line);
    return lines.join(u'\n');
}

std::optional<EngineErrorReading::ItemFailure> EngineErrorReading::itemFailureOf(const QString &line)
{
    if (!line.startsWith(kFileError))
        return std::nullopt;
    // Splits on "Reason:" alone, so the reason keeps its leading space. "IOERROR: [/a] (in
    // quellon), Reason: No such file or directory" gives path "/a", marked missing; only that
    // exact reason marks an item as missing.
    const QStringList pieces = line.split(QStringLiteral("Reason:"));
    const qsizetype open = pieces.first().indexOf(u'[');
    const qsizetype close = pieces.first().lastIndexOf(u']');
    if (pieces.size() < 2 || open < 0 || close <= open)
        return std::nullopt;
    const QString &reason = pieces.at(1);
    return ItemFailure{pieces.first().mid(open + 1, close - open - 1), reason,
                       reason == QLatin1String(" No such file or directory")};
}

bool EngineErrorReading::showsInBackupLog(const QString &engineText)
{
    // Text naming "reason: not a file", or the summary "txruvo error: some files could not be
    // transferred", stays out of the backup log.
    return !engineText.contains(QLatin1String("reason: not a file")) &&
           !engineText.contains(kEngineError + u' ' + kUntransferred);
}

QString EngineErrorReading::focusOf(const QString &engineText)
{
    if (!engineText.contains(kUntransferred))
        return engineText;
    // The phrase may appear without the "txruvo error: " in front of it; the text is then kept
    // whole.
    const qsizetype summary = engineText.indexOf(kEngineError + u' ' + kUntransferred);
    return summary < 0 ? engineText : engineText.left(summary);
}
