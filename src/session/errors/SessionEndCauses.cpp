/*
 * Records the causes that can end a session, in the order they are met, and picks the one to tell.
 * note, count and name add at most one Met entry per cause; deciding walks fixed order tables over
 * those entries; text turns the chosen cause into the user's message. Engine error texts are
 * folded in separately through noteEngineText, whose file reasons feed a restore's failed-files
 * text. The drive, run and selection tables, the three refusals and EngineEnded together cover all
 * twenty causes, so any cause met can decide.
 */
#include "session/errors/SessionEndCauses.h"

#include "engine/controllers/ControllerTexts.h"
#include "engine/parsing/EngineErrorReading.h"
#include "session/errors/BackupEndRules.h"

#include <algorithm>
#include <array>

namespace {

using Cause = SessionEndCauses::Cause;

// The order in which an end tells the causes it met, after the refusals and the engine's end.
constexpr std::array<Cause, 5> kBackupOrder = {Cause::NetworkAfterRetries, Cause::Cancel, Cause::QuotaExceeded,
                                               Cause::UnderMaintenance, Cause::DriveFull};
// Example: with QuotaExceeded and DriveFull both met, a backup tells the quota and a restore tells
// the full drive.
constexpr std::array<Cause, 5> kRestoreOrder = {Cause::UnderMaintenance, Cause::NetworkAfterRetries, Cause::Cancel,
                                                Cause::DriveFull, Cause::QuotaExceeded};

// What the end found of the drive, told before anything the engines said.
constexpr std::array<Cause, 2> kDriveOrder = {Cause::DriveLost, Cause::StoredItemsGone};
// What the end found of the selection and the files, told after the causes of the run.
// Stored files the index cannot list come first: the window could neither show nor restore them.
// Checked folders left out come before failed files: they are not named anywhere else.
constexpr std::array<Cause, 9> kSelectionOrder = {
    Cause::IndexRowsRefused, Cause::SelectionFailed,   Cause::BlocksLost,
    Cause::SelectionMissing, Cause::MountsSkipped,     Cause::RunFailed,
    Cause::FilesFailed,      Cause::RestoreIncomplete, Cause::PicksUnresolved};

// deciding tells the first of these in the order met, not in a fixed order.
bool isRefusal(Cause cause)
{
    return cause == Cause::KeyRefused || cause == Cause::PasswordMismatch || cause == Cause::Critical;
}

// Relies on the enum's declared order: DriveLost and every cause after it are told only at the end
// and never stop the session.
bool isToldAtTheEnd(Cause cause) { return cause >= Cause::DriveLost; }

// One item reads "The selected item /a no longer exists."; several items put the count first and
// join the names with commas.
QString missingSelectionsText(const QStringList &missing)
{
    if (missing.size() == 1)
        return QStringLiteral("The selected item %1 no longer exists.").arg(missing.first());
    return QStringLiteral("%1 selected items no longer exist: %2.").arg(missing.size()).arg(missing.join(", "));
}

// Each name reads "<folder> (<what is mounted there>)".
QString skippedMountsText(const QStringList &skipped)
{
    const QString nextStep =
        QStringLiteral("A drive mounted inside a checked folder is backed up once the Backup page shows it checked: "
                       "open the folder that holds it there.");
    if (skipped.size() == 1)
        return QStringLiteral("The checked folder %1 was not backed up: another drive is mounted there. %2")
            .arg(skipped.first(), nextStep);
    return QStringLiteral("%1 checked folders were not backed up: other drives are mounted there: %2. %3")
        .arg(skipped.size())
        .arg(skipped.join(", "), nextStep);
}

// An engine's reason as the user reads it: its words first, then the system's code they explain.
//   "Reason: Operation not permitted (/t/a cannot be restored in /t, ...)" -> "/t/a cannot be restored in /t, ...
//   (Operation not permitted)"; "Reason: Permission denied" -> "Permission denied"
QString plainReason(QString reason)
{
    // Drops a leading "Reason:" (seven characters) and the spaces around what is left.
    reason = reason.mid(reason.startsWith(QLatin1String("Reason:")) ? 7 : 0).trimmed();
    const qsizetype open = reason.indexOf(QLatin1String(" ("));
    // A text with no " (" after its first character, or one not ending in ')', is returned
    // unchanged. Otherwise the split is at the first " (".
    if (open <= 0 || !reason.endsWith(u')'))
        return reason;
    return QStringLiteral("%1 (%2)").arg(reason.mid(open + 2).chopped(1), reason.left(open));
}

// Why a restore's files did not come back, in plain words: the first few reasons, and how many more the log holds.
QString restoreFailuresText(long failed, const QMap<QString, QString> &fileErrors)
{
    // QMap iterates by key, so these are the reasons of the first three paths in path order.
    // Example: with five reasons, three are shown, followed by "The log names 2 more."
    constexpr qsizetype kToldReasons = 3;
    QStringList reasons;
    for (const QString &reason : fileErrors)
        if (reasons.size() < kToldReasons)
            reasons << plainReason(reason);
    // failed comes from the FilesFailed count and need not equal the number of reasons held.
    QString text = QStringLiteral("%1 file(s) could not be restored.").arg(failed);
    if (!reasons.isEmpty())
        text += u' ' + reasons.join(QStringLiteral("; ")) + u'.';
    if (fileErrors.size() > reasons.size())
        text += QStringLiteral(" The log names %1 more.").arg(fileErrors.size() - reasons.size());
    return text;
}

}  // namespace

// A cause already met keeps its first words, count and names; later words are dropped.
void SessionEndCauses::note(Cause cause, const QString &words)
{
    if (!has(cause))
        mMet.append({cause, words, 0, {}});
}

// A count of zero or below is ignored, so it neither notes the cause nor lowers its count.
void SessionEndCauses::count(Cause cause, long more)
{
    if (more > 0)
        noted(cause).count += more;
}

// Names are appended as given, repeats included; a new cause is noted with empty words.
void SessionEndCauses::name(Cause cause, const QString &item) { noted(cause).names.append(item); }

const SessionEndCauses::Met *SessionEndCauses::find(Cause cause) const
{
    const auto it = std::find_if(mMet.cbegin(), mMet.cend(), [cause](const Met &met) { return met.cause == cause; });
    return it == mMet.cend() ? nullptr : &*it;
}

// note runs first, so the search below always finds the entry. The reference stays valid only
// until the next append to mMet.
SessionEndCauses::Met &SessionEndCauses::noted(Cause cause)
{
    note(cause);
    return *std::find_if(mMet.begin(), mMet.end(), [cause](const Met &met) { return met.cause == cause; });
}

std::optional<QString> SessionEndCauses::wordsOf(Cause cause) const
{
    const Met *met = find(cause);
    return met ? std::optional<QString>(met->words) : std::nullopt;
}

long SessionEndCauses::countOf(Cause cause) const
{
    const Met *met = find(cause);
    return met ? met->count : 0;
}

// True once any cause that comes before DriveLost has been met, other than RunFailed.
bool SessionEndCauses::stopsSession() const
{
    return std::any_of(mMet.cbegin(), mMet.cend(),
                       [](const Met &met) { return met.cause != Cause::RunFailed && !isToldAtTheEnd(met.cause); });
}

std::optional<SessionEndCauses::Cause> SessionEndCauses::refusal() const
{
    const auto it = std::find_if(mMet.cbegin(), mMet.cend(), [](const Met &met) { return isRefusal(met.cause); });
    return it == mMet.cend() ? std::nullopt : std::optional<Cause>(it->cause);
}

// Example: a backup that met Cancel, then KeyRefused, then DriveLost tells DriveLost; without
// DriveLost it tells KeyRefused, even though Cancel came first.
std::optional<SessionEndCauses::Cause> SessionEndCauses::deciding(bool restore) const
{
    for (const Cause cause : kDriveOrder)
        if (has(cause))
            return cause;
    if (const std::optional<Cause> first = refusal())
        return first;
    if (has(Cause::EngineEnded))
        return Cause::EngineEnded;
    for (const Cause cause : restore ? kRestoreOrder : kBackupOrder)
        if (has(cause))
            return cause;
    for (const Cause cause : kSelectionOrder)
        if (has(cause))
            return cause;
    return std::nullopt;
}

// A later text replaces a path's earlier reason. The last non-empty line of the trimmed text
// becomes the engine's last words, and an empty text keeps the previous ones.
void SessionEndCauses::noteEngineText(const QString &engineText, const EngineErrorReading &reading)
{
    for (auto it = reading.fileErrors.cbegin(); it != reading.fileErrors.cend(); ++it)
        mFileErrors.insert(it.key(), it.value());
    const QString lastLine = engineText.trimmed().section(u'\n', -1).trimmed();
    if (!lastLine.isEmpty())
        mLastEngineWords = lastLine;
}

// A cause that was not met is read with empty words, and the name-based causes then give an empty
// string.
QString SessionEndCauses::text(Cause cause, bool keyToType, bool restore) const
{
    const Met *met = find(cause);
    const QString words = met ? met->words : QString();
    switch (cause) {
    case Cause::KeyRefused:
        return ControllerTexts::keyRefusedText(words, keyToType);
    case Cause::PasswordMismatch:
        return ControllerTexts::passwordRefusedText(words);
    case Cause::Critical:
        return words;
    case Cause::EngineEnded:
        return QStringLiteral("Unable to continue the operation. Reason: %1.").arg(words);
    case Cause::UnderMaintenance:
        return QStringLiteral("Account is under maintenance");
    case Cause::NetworkAfterRetries:
        return QStringLiteral("Unable to continue the operation. Reason: Connection Failed. Unable to connect to the "
                              "server. Try later");
    case Cause::Cancel:
        return {};
    case Cause::DriveFull:
        return QStringLiteral("Not enough free space on device");
    case Cause::QuotaExceeded:
        return QStringLiteral("Quota Exceeded");
    case Cause::RunFailed:
        return QStringLiteral("The engine's run failed: %1").arg(words);
    case Cause::BlocksLost:
        return QStringLiteral("Unable to continue the operation. Reason: the file list could not be written.");
    case Cause::SelectionMissing:
        return met ? missingSelectionsText(met->names) : QString();
    case Cause::MountsSkipped:
        return met ? skippedMountsText(met->names) : QString();
    case Cause::FilesFailed:
        // A restore lists the reasons gathered by noteEngineText; a backup leaves the wording to
        // BackupEndRules, passing no reason text.
        return restore ? restoreFailuresText(countOf(cause), mFileErrors)
                       : BackupEndRules::failureReason(countOf(cause), QString());
    case Cause::DriveLost:
    case Cause::StoredItemsGone:
    case Cause::IndexRowsRefused:
    case Cause::SelectionFailed:
    case Cause::RestoreIncomplete:
    case Cause::PicksUnresolved:
        return words;
    }
    // Reached only for a value outside the enum, since every case returns.
    return {};
}
