/*
 * Writes the lines of one restore's session log and its ".summary" file through the restore
 * logger, one member per event. The Page chosen at construction changes the wording and the
 * flushing. It also decides which lines reach the interactive session log, the trace and the
 * online log controller. started opens the log, and fileDone and errorsReceived run during the
 * restore. Then succeeded, failed, cancelled or overQuota closes it. report builds the day file's
 * record afterwards, reading the flag that overQuota sets.
 */
#include "client/browser/restore/RestoreSessionLog.h"

#include "client/common/logs/SessionLogText.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/QLLogger.h"

namespace {

const QString kNotRestoredNotice =
    QStringLiteral("Some of the files are not transferred. For details check the 'Error:' in the log messages.");
const QString kRestoredSuccessfully = QStringLiteral("Restored successfully");

}  // namespace

RestoreSessionLog::RestoreSessionLog(QString sessionLogPath, QLBackupProgressLogger &restoreLogger, Page page,
                                     QLBackupProgressLogger &interactiveLogger)
    : mSessionLogPath(std::move(sessionLogPath))
    , mPage(page)
    , mSyncDownLogger(restoreLogger)
    , mInteractiveLogger(interactiveLogger)
{}

void RestoreSessionLog::toLog(const QString &text, bool flush)
{
    mSyncDownLogger.writeSessionLog(text, mSessionLogPath, flush);
}

void RestoreSessionLog::toSummary(const QString &text, bool flush)
{
    mSyncDownLogger.writeSessionLog(text, summaryPath(), flush);
}

void RestoreSessionLog::countsToSummary(const Counts &counts, bool flushEach, const QString &restoredNowLabel)
{
    // With flushEach false, only the third line, which takes the default, asks for a flush; the
    // search page's ends pass true so each line flushes.
    toSummary(QStringLiteral("Files considered for restore: %1").arg(counts.considered), flushEach);
    toSummary(QStringLiteral("Files already present in the restore location: %1").arg(counts.alreadyPresent),
              flushEach);
    // The default label gives "Files restored  now: 3" with two blanks; a failed search restore
    // passes "Files restored now" and gets one.
    toSummary(QStringLiteral("%1: %2").arg(restoredNowLabel).arg(counts.restoredNow));
}

void RestoreSessionLog::started(const QString &userName, const QString &startTime, const QString &destination,
                                const QStringList &contents)
{
    // The search page flushes the user name and writes the location unquoted. The Restore page
    // quotes the location and leaves the user name unflushed.
    const bool fromSearch = mPage == Page::Search;
    toLog(QStringLiteral("Restore Operation"));
    toLog(QStringLiteral("Username: %1").arg(userName), fromSearch);
    toLog(QStringLiteral("Start Time: %1").arg(startTime), false);
    toLog((fromSearch ? QStringLiteral("Restore location: %1\n") : QStringLiteral("Restore location: '%1'\n"))
              .arg(destination),
          false);
    // The content line takes the default flush, after the start time and location were written
    // without one.
    toLog((fromSearch ? QStringLiteral("Restore Content: \n%1\n") : QStringLiteral("Restore Content:\n%1\n"))
              .arg(SessionLogText::arrayDescription(contents)));
}

void RestoreSessionLog::fileDone(const QString &transferMode, const QString &fileName, const QString &fileSize)
{
    // The same line goes to three places: the interactive session log, this session log without a
    // flush, and the online log's operation messages.
    const QString line = QStringLiteral(" %1 File: %2 File size: %3").arg(transferMode, fileName, fileSize);
    mInteractiveLogger.logSyncInteractiveSession(line, false);
    toLog(line, false);
    OnlineLogController::SharedOnlineLogController().AppendOperationMessage(line);
}

void RestoreSessionLog::errorsReceived(const QString &errors)
{
    toLog(errors);
    OnlineLogController::SharedOnlineLogController().AppendOperationMessage(errors);
}

void RestoreSessionLog::succeeded(const QString &endTime, const Counts &counts)
{
    // A rule of 50 dashes and a newline closes the success block.
    const QString rule = QString(50, QLatin1Char('-')) + QLatin1Char('\n');
    // A search restore writes its end time first. It sends the online log the counts in its own
    // spelling (" :" before each number), then writes the summary counts with each line flushed.
    if (mPage == Page::Search) {
        toLog(QStringLiteral("End time: %1\n").arg(endTime));
        OnlineLogController::SharedOnlineLogController().AppendOperationMessage(
            kRestoredSuccessfully + QStringLiteral(",\n") + rule +
            QStringLiteral("Files considered for restore :%1\nFiles already present in the restore location :%2\n"
                           "Files restored  now :%3")
                .arg(counts.considered)
                .arg(counts.alreadyPresent)
                .arg(counts.restoredNow));
        toLog(kRestoredSuccessfully + QStringLiteral(",\n") + rule);
        countsToSummary(counts, true);
        return;
    }
    // A Restore-page success is also traced and written to the interactive session log; its
    // summary counts flush only on the last line.
    toLog(QStringLiteral("End Time: %1\n").arg(endTime));
    QLLogger::logInteractiveTrace(QStringLiteral("Restored  successfully"));
    toLog(kRestoredSuccessfully);
    toLog(rule);
    mInteractiveLogger.logSyncInteractiveSession(kRestoredSuccessfully, true);
    countsToSummary(counts);
}

void RestoreSessionLog::failed(const QString &errorText, const QString &endTime, const Counts &counts)
{
    // Told only when files were listed and not all came back: a restore refused before any file,
    // or whose every file came back, has no 'Error:' of a file to point at.
    const bool filesMissing = counts.considered > counts.alreadyPresent + counts.restoredNow;
    // Trace: 10 considered, 4 already present and 5 restored gives 10 > 9, so the notice is
    // written; with 10, 4 and 6 it is not.
    if (mPage == Page::Search) {
        if (!errorText.isEmpty()) {
            toLog(errorText);
            toSummary(errorText);
        }
        if (filesMissing) {
            toLog(kNotRestoredNotice);
            toSummary(kNotRestoredNotice);
        }
        // For a search restore, the error and the notice go to both the log and the summary, and
        // the counts follow, each flushed, under the one-blank label.
        countsToSummary(counts, true, QStringLiteral("Files restored now"));
        toLog(QStringLiteral("End Time: %1").arg(endTime));
        return;
    }
    if (!errorText.isEmpty())
        toLog(errorText);
    if (filesMissing) {
        toLog(kNotRestoredNotice);
        mInteractiveLogger.logSyncInteractiveSession(kNotRestoredNotice, true);
    }
    // For the Restore page, the summary gets the counts, then the notice, then errorText, which is
    // written here whether or not it is empty.
    countsToSummary(counts);
    if (filesMissing)
        toSummary(kNotRestoredNotice);
    toSummary(errorText);
    toLog(QStringLiteral("End Time: %1\n").arg(endTime));
}

void RestoreSessionLog::noticesToSummary(const QStringList &notices)
{
    for (const QString &notice : notices)
        toSummary(notice);
}

void RestoreSessionLog::cancelled(const QString &endTime, const Counts &counts)
{
    // A cancelled search restore writes only its end time; its summary gets nothing.
    if (mPage == Page::Search) {
        toLog(QStringLiteral("End Time: %1").arg(endTime));
        return;
    }
    toLog(QStringLiteral("Restore operation cancelled"));
    toLog(QStringLiteral("End time: %1").arg(endTime));
    countsToSummary(counts);
}

void RestoreSessionLog::overQuota(const QString &text, const QString &endTime, int considered)
{
    // The flag makes a later report record 0 files already present.
    mEndedOverQuota = true;
    toSummary(text);
    // Only the Restore page adds the considered count. Apart from that, the end line differs
    // between pages only in "Time" and "time".
    if (mPage == Page::Restore)
        toSummary(QStringLiteral("Files considered for restore: %1").arg(considered));
    toLog(QStringLiteral("End %1: %2")
              .arg(mPage == Page::Search ? QStringLiteral("Time") : QStringLiteral("time"), endTime));
}

SessionLogReport RestoreSessionLog::report(const QString &endTime, const Counts &counts) const
{
    // Considered always passes through; already present becomes 0 after an over-quota end,
    // whatever counts holds.
    return SessionLogReport::of(QStringLiteral("Restore"), counts.considered,
                                mEndedOverQuota ? 0 : counts.alreadyPresent, mSessionLogPath, endTime);
}
