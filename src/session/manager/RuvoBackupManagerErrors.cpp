// The engines' error text: what it means for the session, and the retries.

#include "session/manager/RuvoBackupManager.h"

#include "common/logging/QLBackupProgressLogger.h"
#include "engine/command/TarnixProcessLib.h"
#include "engine/parsing/EngineErrorReading.h"
#include "session/manager/RuvoBackupRestoreHandlerProtocol.h"
#include "session/operation/OperationFolder.h"

#include <QFile>

using Cause = SessionEndCauses::Cause;

namespace {

QLBackupProgressLogger &logger() { return QLBackupProgressLogger::progressLogger(); }

QString trimmedOfBreaks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u'\n' || text.at(start) == u'\r'))
        ++start;
    while (end > start && (text.at(end - 1) == u'\n' || text.at(end - 1) == u'\r'))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

QString RuvoBackupManager::logNotices(const QString &text)
{
    const QString &kNotice = EngineErrorReading::kNoticeMark;
    if (!text.contains(kNotice))
        return text;
    QStringList rest;
    for (const QString &line : text.split(u'\n')) {
        if (!line.startsWith(kNotice)) {
            rest << line;
            continue;
        }
        QString notice = line.mid(kNotice.size());
        if (!notice.isEmpty())
            notice[0] = notice.at(0).toUpper();
        if (!mNoticesLogged.contains(notice)) {
            mNoticesLogged << notice;
            logger().writeSessionLog(notice + u'\n', sessionLogFile(), true);
        }
    }
    return rest.join(u'\n');
}

void RuvoBackupManager::getError(const QString &rawText, TarnixProcessLib *engine)
{
    if (!mIsRunning)
        return;
    const QString text = logNotices(rawText);
    if (text.trimmed().isEmpty())
        return;
    EngineSlot &slot = slotOf(engine);
    slot.errorThisRun = true;
    logger().logInteractiveTrace(text, false);
    if (isRestore || EngineErrorReading::showsInBackupLog(text))
        logger().writeSessionLog(text, sessionLogFile(), true);
    classifyError(text, slot);
}

void RuvoBackupManager::classifyError(const QString &rawText, EngineSlot &slot)
{
    const EngineErrorReading reading = EngineErrorReading::of(rawText);
    // What the text means is read from its reasons, never from the names of the files it lists.
    const QString error = trimmedOfBreaks(EngineErrorReading::withoutFileNames(rawText));
    const int status = slot.process->terminationStatus();
    // The engine's verdict that the key is not the account's fails every file alike: the
    // session ends on it and says why, in the engine's words.
    if (reading.keyVerdict || reading.quotaExceeded || reading.driveFull) {
        mEnd.note(reading.keyVerdict      ? Cause::KeyRefused
                  : reading.quotaExceeded ? Cause::QuotaExceeded
                                          : Cause::DriveFull,
                  reading.keyVerdict.value_or(QString()));
        stopAll();
        return;
    }
    if (mIsBackupCancel || error.isEmpty() || handleCritialErrors(error, reading))
        return;
    if (reading.underMaintenance) {
        mEnd.note(Cause::UnderMaintenance);
        return;
    }
    const QString focus = EngineErrorReading::focusOf(error);
    mEnd.count(Cause::FilesFailed, reading.failedFiles);
    slot.failuresThisRun += reading.failedFiles;
    if (reading.engineError) {
        // The engine's last word on its run, whatever else its line names: told in its words, never retried.
        endOnEngine(QStringLiteral("the backup engine stopped: %1").arg(*reading.engineError));
    } else if (reading.oldVersion) {
        // Every later run would meet the same protocol.
        endOnEngine(QStringLiteral("the backup engine's protocol is newer than this client's"));
    } else if (!reading.knownFailure && reading.failedFiles == 0) {
        // (A file's line was counted once above, whatever words it holds: a file fails once.)
        if (status == 0 && !reading.network) {
            mEnd.count(Cause::FilesFailed, 1);
            ++slot.failuresThisRun;
            if (!focus.isEmpty())
                mEnd.note(Cause::RunFailed, focus);
        } else if (!reading.network) {
            noteEngineEnd(slot, focus);
        } else {
            markForRetry(slot, focus, rawText, reading.verificationUpdates > 0);
        }
    }
    recordError(rawText, reading, slot);
}

void RuvoBackupManager::markForRetry(EngineSlot &slot, const QString &focus, const QString &rawText,
                                     bool verificationUpdate)
{
    // Network trouble: another run of the block may get through.
    slot.networkTroubleThisRun = true;
    notify([this](RuvoBackupRestoreHandlerProtocol &d) { d.makeScriptCallForObject(this); });
    if (focus.isEmpty() || mEnd.has(Cause::UnderMaintenance) || verificationUpdate)
        return;
    slot.retryFlag = true;
    logger().logInteractiveTrace(QStringLiteral("Engine %1 encountered an error  - (%2) ").arg(slot.name(), rawText),
                                 slot.number == 1);
}

void RuvoBackupManager::recordError(const QString &rawText, const EngineErrorReading &reading, const EngineSlot &slot)
{
    mEnd.noteEngineText(rawText, reading);
    mEnd.count(Cause::FilesFailed, reading.verificationUpdates);
    mVerificationFailedCount += reading.verificationFailures;
    const QString line = QStringLiteral("Mac: Engine %1 encountered an error  - (%2) \n").arg(slot.name(), rawText);
    logger().logInteractiveTrace(line, false);
}

void RuvoBackupManager::noteEngineEnd(const EngineSlot &slot, const QString &lastWords)
{
    // The engine ended by itself, naming no network trouble: a retry would only meet the same end.
    if (!mEnd.has(Cause::EngineEnded)) {
        const TarnixProcessLib &engine = *slot.process;
        QString end = engine.crashed()
                          ? QStringLiteral("the backup engine crashed (signal %1)").arg(engine.terminationStatus())
                          : QStringLiteral("the backup engine ended with status %1").arg(engine.terminationStatus());
        // The engine's own words, when the text that ended it named none: the last it wrote.
        const QString words = lastWords.isEmpty() ? mEnd.lastEngineWords() : lastWords;
        if (!words.isEmpty())
            end += QStringLiteral(": ") + words;
        endOnEngine(end);
    }
    stopAll();
}

void RuvoBackupManager::endOnEngine(const QString &reason)
{
    if (!mEnd.has(Cause::EngineEnded)) {
        mEnd.note(Cause::EngineEnded, reason);
        trace(QStringLiteral("Session ends on the engine: %1").arg(mEnd.text(Cause::EngineEnded, false)));
    }
    stopAll();
}

bool RuvoBackupManager::handleCritialErrors(const QString &text, const EngineErrorReading &reading)
{
    if (!reading.critical)
        return false;
    if (mEnd.refusal())
        return true;
    // The account or the drive cannot go on: both engines stop, and this is the session's one end state.
    if (reading.passwordVerdict)
        mEnd.note(Cause::PasswordMismatch, *reading.passwordVerdict);
    else
        mEnd.note(Cause::Critical, text);
    stopAll();
    return true;
}

// The engine's error file is normally gone by now (its wrapper reads it to the
// end and removes it); one left behind is read here.
void RuvoBackupManager::parseErrorFileforEngine(EngineSlot &slot)
{
    const QString path = mOperationFolder.errorFile(slot.blockNumber);
    const std::optional<QString> text = OperationFolder::readText(path);
    QFile::remove(path);
    if (text && !text->isEmpty())
        classifyError(*text, slot);
}

void RuvoBackupManager::applyRetryDecision(EngineSlot &slot)
{
    const RetryPolicy::Decision decision = mRetries.decide(slot.index());
    if (decision.kind == RetryPolicy::Decision::None)
        return;
    if (decision.kind == RetryPolicy::Decision::EndSession) {
        mEnd.note(Cause::NetworkAfterRetries);
        stopAll();
        finishIfIdle();
        return;
    }
    logger().logInteractiveTrace(QStringLiteral("Retrying block -- %1").arg(slot.number), false);
    countFixedWait(decision.delay);
    slot.retryTimer->start(decision.delay);
}

void RuvoBackupManager::clearRetries()
{
    mRetries.reset();
    for (EngineSlot &slot : mEngines)
        slot.clearRetry();
}

void RuvoBackupManager::retryEngine(EngineSlot &slot)
{
    if (!mIsRunning || sessionMustStop()) {
        finishIfIdle();
        return;
    }
    slot.retryFlag = false;
    notify([this](RuvoBackupRestoreHandlerProtocol &d) { d.operationStartedRetrying(this); });
    launchEngine(slot);
}
