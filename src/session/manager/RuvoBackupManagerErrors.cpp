// The engines' error text: what it means for the session, and the retries.

#include "session/manager/RuvoBackupManager.h"

#include "common/logging/QLBackupProgressLogger.h"
#include "engine/command/TarnixProcessLib.h"
#include "engine/controllers/ControllerTexts.h"
#include "session/errors/EngineErrorPhrases.h"
#include "session/manager/RuvoBackupRestoreHandlerProtocol.h"
#include "session/operation/OperationFolder.h"

#include <QFile>

using namespace EngineErrorPhrases;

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
    static const QString kNotice = QStringLiteral("txruvo notice: ");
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
    if (isRestore || shouldDisplayErrorInLogDetails(text))
        logger().writeSessionLog(text, sessionLogFile(), true);
    classifyError(text, slot);
}

void RuvoBackupManager::classifyError(const QString &rawText, EngineSlot &slot)
{
    // What the text means is read from its reasons, never from the names of the files it lists.
    const QString raw = withoutFileNames(rawText);
    const QString error = trimmedOfBreaks(raw);
    const int status = slot.process->terminationStatus();
    // The engine's verdict that the key is not the account's fails every file alike: the
    // session ends on it and says why, in the engine's words.
    if (const auto verdict = ControllerTexts::keyVerdict(raw)) {
        if (!mCriticalError) {
            mCriticalError = ControllerTexts::keyRefusedText(*verdict, mUserObject.hasKeyToType());
            mKeyRefused = true;
        }
        stopAll();
        return;
    }
    if (containsAny(raw, quotaWords())) {
        mRuvoQuotaExceeded = true;
        stopAll();
        return;
    }
    if (raw.contains(kNoFreeSpace)) {
        mNotEnoughFreeSpace = true;
        stopAll();
        return;
    }
    if (mIsBackupCancel || error.isEmpty() || handleCritialErrors(error))
        return;
    if (error.contains(kMaintenance)) {
        mAccountUnderMaintananceErrFlag = true;
        return;
    }
    const QString focus = focusOf(error);
    const ParseOutcome outcome = ParseERROR(focus, mErrorCode);
    mFailureCount += outcome.failedFiles;
    slot.failuresThisRun += outcome.failedFiles;
    if (outcome.errorCode != NoErrorCode)
        mErrorCode = outcome.errorCode;
    mAccountUnderMaintananceErrFlag = mAccountUnderMaintananceErrFlag || outcome.underMaintenance;
    if (const std::optional<QString> words = engineOwnError(focus)) {
        // The engine's last word on its run, whatever else its line names: told in its words, never retried.
        endOnEngine(QStringLiteral("the backup engine stopped: %1").arg(*words));
    } else if (!outcome.recognised && outcome.failedFiles == 0) {
        // (A file's line was counted once above, whatever words it holds: a file fails once.)
        const bool network = containsAny(focus, networkWords());
        if (status == 0 && !network) {
            ++mFailureCount;
            ++slot.failuresThisRun;
            if (!mRunFailure && !focus.isEmpty())
                mRunFailure = focus;
        } else if (!network) {
            noteEngineEnd(slot, focus);
        } else {
            markForRetry(slot, focus, rawText);
        }
    }
    recordError(rawText, slot);
}

void RuvoBackupManager::markForRetry(EngineSlot &slot, const QString &focus, const QString &rawText)
{
    // Network trouble: another run of the block may get through.
    slot.networkTroubleThisRun = true;
    notify([this](RuvoBackupRestoreHandlerProtocol &d) { d.makeScriptCallForObject(this); });
    if (focus.isEmpty() || mAccountUnderMaintananceErrFlag || focus.contains(kVerificationUpdate))
        return;
    slot.retryFlag = true;
    logger().logInteractiveTrace(QStringLiteral("Engine %1 encountered an error  - (%2) ")
                                     .arg(slot.number == 1 ? QStringLiteral("one") : QStringLiteral("two"), rawText),
                                 slot.number == 1);
}

void RuvoBackupManager::recordError(const QString &rawText, const EngineSlot &slot)
{
    mEngineErrorStr += rawText;
    const QString line = QStringLiteral("Mac: Engine %1 encountered an error  - (%2) \n")
                             .arg(slot.number == 1 ? QStringLiteral("one") : QStringLiteral("two"), rawText);
    logger().logInteractiveTrace(line, false);
}

void RuvoBackupManager::noteEngineEnd(const EngineSlot &slot, const QString &lastWords)
{
    // The engine ended by itself, naming no network trouble: a retry would only meet the same end.
    if (!mEngineEnd) {
        const TarnixProcessLib &engine = *slot.process;
        QString end = engine.crashed()
                          ? QStringLiteral("the backup engine crashed (signal %1)").arg(engine.terminationStatus())
                          : QStringLiteral("the backup engine ended with status %1").arg(engine.terminationStatus());
        // The engine's own words, when the text that ended it named none: the last it wrote.
        const QString words =
            lastWords.isEmpty() ? mEngineErrorStr.trimmed().split(QLatin1Char('\n')).last().trimmed() : lastWords;
        if (!words.isEmpty())
            end += QStringLiteral(": ") + words;
        endOnEngine(end);
    }
    stopAll();
}

void RuvoBackupManager::endOnEngine(const QString &reason)
{
    if (!mEngineEnd) {
        mEngineEnd = QStringLiteral("Unable to continue the operation. Reason: %1.").arg(reason);
        trace(QStringLiteral("Session ends on the engine: %1").arg(*mEngineEnd));
    }
    stopAll();
}

bool RuvoBackupManager::handleCritialErrors(const QString &text)
{
    if (!containsAny(text, criticalWords()))
        return false;
    if (mCriticalError)
        return true;
    // The account or the drive cannot go on: both engines stop, and this is the session's one end state.
    if (const int code = criticalErrorCode(text))
        mErrorCode = code;
    const std::optional<QString> passwordVerdict = ControllerTexts::passwordVerdict(text);
    mCriticalError = passwordVerdict ? ControllerTexts::passwordRefusedText(*passwordVerdict) : text;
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
        mRetriesUsedUp = true;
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
    for (EngineSlot &slot : mEngines) {
        slot.retryFlag = false;
        slot.retryTimer->stop();
    }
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
