/*
 * Runs the engine's quota command without blocking and turns its answer into a dictionary of
 * figures for the delegate. The command is set up and started in runCalQuota, and ruvoTaskFinished
 * handles the result. It checks for "ERROR" in the output and then in the error text before
 * anything is parsed. An empty output is sorted out through EngineErrorReading. Each failure path
 * ends in fail(), so the delegate hears either figures or one error text.
 */
#include "engine/controllers/RuvoQuotaController.h"

#include "engine/command/EngineCommandLines.h"
#include "engine/controllers/ControllerTexts.h"
#include "engine/controllers/RuvoQuotaControllerDelegateProtocol.h"
#include "engine/parsing/EngineErrorReading.h"
#include "engine/parsing/QLSYNCParser.h"
#include "engine/parsing/QuotaHandlerData.h"

namespace {

const QString kErrorMark = QStringLiteral("ERROR");
// What the quota's reader is told of an account under maintenance.
const QString kNoFiguresText = QStringLiteral("The engine's answer held no quota figures.");
constexpr int kQuotaOutputType = 5;

// Keeps a figure a line gave; one it did not give leaves the earlier one.
void keep(QString &figure, const QString &value, bool &found)
{
    if (value.isNull())
        return;
    figure = value;
    found = true;
}

}  // namespace

void RuvoQuotaController::runCalQuota()
{
    // Cleared before each run so that a verdict from an earlier run does not stay attached to this
    // one.
    mKeyRefused = false;
    reloadProxySettings();
    mCommandExe.setCommandString(mTXSExecutorPath);
    mCommandExe.setCommandArguments(EngineCommandLines::quota(mUserObject, mProxyObject.proxyArgument(), false));
    mCommandExe.setDelegate(this);
    mCommandExe.performAsynchronousExecutionFor(TXCommandExcecuter::kPlainRun, QString());
}

std::optional<QVariantMap> RuvoQuotaController::quotaFromOutput(const QString &output)
{
    QString used = QStringLiteral("");
    QString total = QStringLiteral("");
    QString fileCount = QStringLiteral("");
    bool found = false;
    QuotaHandlerData record;
    const QStringList lines = output.split(u'\n');
    // Figures from later lines override earlier ones. For example, a line giving total "10" and a
    // later one giving used "3" produce total "10", used "3" and filecount "" (still empty).
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // An element broken over two lines.
        if (line.startsWith(u'<') && !line.endsWith(u'>') && i + 1 < lines.size())
            line += u' ' + lines.at(++i);
        // A line that was joined to the one below also consumes that line, so the loop skips it.
        // An unterminated last line is parsed on its own.
        if (QLSYNCParser::ParseLineStr(line, record, kQuotaOutputType) != QLSYNCParser::Parsed)
            continue;
        keep(total, record.totalQuota(), found);
        keep(used, record.usedQuota(), found);
        keep(fileCount, record.totalFilesCount(), found);
    }
    if (!found)
        return std::nullopt;
    return QVariantMap{{kUsedQuotaKey, used}, {kTotalQuotaKey, total}, {kFileCountKey, fileCount}};
}

void RuvoQuotaController::ruvoTaskFinished(TXCommandExcecuter *runner)
{
    const QString output = runner->outStr();
    const QString errors = runner->errorStr();
    // The engine's own failures, whatever else it wrote.
    if (output.contains(kErrorMark))
        return fail(output);
    if (errors.contains(kErrorMark))
        return fail(errors);
    // When the output is empty the verdicts are checked in this order: maintenance, then the key
    // verdict, then the raw error text, then a generic text if even that is empty.
    if (output.isEmpty()) {
        const EngineErrorReading reading = EngineErrorReading::of(errors);
        if (reading.underMaintenance)
            return fail(EnginePhrases::kMaintenance);
        if (reading.keyVerdict) {
            mKeyRefused = true;
            return fail(*reading.keyVerdict);
        }
        return fail(errors.isEmpty() ? ControllerTexts::kNoEngineAnswer : errors);
    }
    const std::optional<QVariantMap> quota = quotaFromOutput(output);
    if (!quota)
        return fail(kNoFiguresText);
    // Without a delegate the figures are dropped.
    if (mDelegateObj)
        mDelegateObj->RuvoQuotaCalculationDidFinishSuccessfully(this, *quota);
}

void RuvoQuotaController::fail(const QString &error)
{
    if (mDelegateObj)
        mDelegateObj->RuvoQuotaCalculationDidFailWithError(error, this);
}
