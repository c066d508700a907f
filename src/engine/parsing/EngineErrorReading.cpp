#include "engine/parsing/EngineErrorReading.h"

#include <algorithm>

namespace EnginePhrases {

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
        const qsizetype start = line.indexOf(kEngineError);
        if (start >= 0 && !line.contains(QLatin1String("error in file IO")))
            return line.mid(start + kEngineError.size()).trimmed();
    }
    return std::nullopt;
}

}  // namespace

EngineErrorReading EngineErrorReading::of(const QString &engineText)
{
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
    const QString focus = focusOf(engineText);
    reading.network = containsAny(focus, networkWords());
    if (!reading.network)
        reading.engineError = ownError(focus);
    return reading;
}

QString EngineErrorReading::focusOf(const QString &engineText)
{
    if (!engineText.contains(kUntransferred))
        return engineText;
    const qsizetype summary = engineText.indexOf(kEngineError + u' ' + kUntransferred);
    return summary < 0 ? engineText : engineText.left(summary);
}
