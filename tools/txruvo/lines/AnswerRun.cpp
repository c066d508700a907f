/*
 * Carries the shared steps of an operation that answers on standard output. begin() or
 * beginAtRemote() reports the scenario's error text and runs the credential check. write() and
 * writePlain() send lines through a LineWriter shaped by the scenario. finish() or
 * finishWithSummary() gives the exit status. Each line first asks the scenario whether to stop,
 * given the count of lines written so far, which is the only state kept between calls. A status
 * returned by any method means the run ends there.
 */
#include "txruvo/lines/AnswerRun.h"

#include "txruvo/account/Credentials.h"
#include "txruvo/lines/ProgressLine.h"
#include "txruvo/run/ExitStatus.h"

#include <cstdio>
#include <unistd.h>

AnswerRun::AnswerRun(const CommandLine &commandLine, const Scenario &scenario)
    : mCommandLine(commandLine)
    , mScenario(scenario)
    , mOut(STDOUT_FILENO)
{
    // Every line the run writes goes through mOut, so the scenario's split writes, delays and
    // missing final break apply to all of them.
    mOut.distortAs(&mScenario);
}

std::optional<int> AnswerRun::begin()
{
    if (!mScenario.errorText.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(mScenario.errorText));
        // Flushed before the credential check, so the text is out even when the run ends there.
        std::fflush(stderr);
    }
    if (const std::optional<QString> refusal = Credentials(mCommandLine, mScenario).refusal())
        return fail(*refusal);
    return std::nullopt;
}

std::optional<int> AnswerRun::write(const AnswerLine &line)
{
    // Asked with the count of lines already written, before this one, so a status returned for 2
    // means exactly two lines went out.
    if (const std::optional<int> status = mScenario.stopAfter(mLinesWritten))
        return *status;
    if (mScenario.lineForm == Scenario::LineForm::Bracket)
        mOut.writeLine(QByteArray('[' + line.columns.join(QStringLiteral("][")).toUtf8() + ']'));
    else
        mOut.writeLine(elementText(line));
    ++mLinesWritten;
    return std::nullopt;
}

std::optional<int> AnswerRun::writePlain(const QString &line)
{
    if (const std::optional<int> status = mScenario.stopAfter(mLinesWritten))
        return *status;
    mOut.writeLine(line);
    ++mLinesWritten;
    return std::nullopt;
}

QByteArray AnswerRun::elementText(const AnswerLine &line) const
{
    QString text = u'<' + line.element;
    for (qsizetype i = 0; i < line.attributes.size(); ++i) {
        const auto &[key, value] = line.attributes.at(i);
        // The broken form: the line ends after its first attribute, the rest follows on the next.
        const QChar separator = i == 1 && mScenario.breakElementLines ? u'\n' : u' ';
        text += separator + key + QStringLiteral("=\"") + escapeAttribute(value) + u'"';
    }
    return (text + QStringLiteral("/>")).toUtf8();
}

std::optional<int> AnswerRun::beginAtRemote(std::optional<RemoteSpec> *remote)
{
    if (const std::optional<int> status = begin())
        return status;
    *remote = RemoteSpec::parse(mCommandLine.positionals().value(0));
    if (!*remote)
        return fail(QStringLiteral("txruvo error: invalid path (no remote USER@SERVER::home<path> given)"));
    return std::nullopt;
}

int AnswerRun::fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return ExitStatus::kFailed;
}

int AnswerRun::finish() const
{
    // Checked once more after the last line, so the scenario can end the run with its own status
    // even when every line was written.
    if (const std::optional<int> status = mScenario.stopAfter(mLinesWritten))
        return *status;
    return mScenario.exitCode.value_or(0);
}

int AnswerRun::finishWithSummary(const QString &key, int count)
{
    const QString text = QString::number(count);
    // The summary goes out as one attribute and as two columns, key then count: count 7 under
    // "files" gives `<summary files="7"/>` or `[files][7]`.
    if (const std::optional<int> stop = write({QStringLiteral("summary"), {{key, text}}, {key, text}}))
        return *stop;
    return finish();
}
