/*
 * Gates every privileged command through the allow-list, then hands it to a runner that either
 * runs it directly (when already root) or through pkexec. The allow-list matches a tool, its exact
 * leading options and its operands against one verb at a time. Both runners share runProgram,
 * which discards output, waits without a time limit and turns how the process ended into a Result.
 */
#include "platform/PrivilegedRunner.h"

#include <QDir>
#include <QProcess>
#include <QSet>

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

// pkexec's own exit codes: the rights were refused or the dialog dismissed (126),
// or it was not authorised, found no authentication agent, or failed before
// running anything (127).
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorised = 127;

// Rejects relative paths, ones with ".", "..", doubled or trailing slashes, and "/" itself:
// "/tmp/../etc" cleans to "/etc" and so fails.
bool isCleanAbsolutePath(const QString &path)
{
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path && path != QLatin1String("/");
}

// The round trip through QString::number rejects any other spelling of the number, such as "007"
// or "+7".
bool isProcessId(const QString &text)
{
    bool ok = false;
    const qlonglong pid = text.toLongLong(&ok);
    return ok && pid > 0 && text == QString::number(pid);
}

}  // namespace

PrivilegedAllowList::PrivilegedAllowList(QList<PrivilegedVerb> verbs, QStringList paths)
    : mVerbs(std::move(verbs))
    , mPaths(std::move(paths))
{}

bool PrivilegedAllowList::permits(const QString &tool, const QStringList &arguments) const
{
    for (const PrivilegedVerb &verb : mVerbs) {
        // Operands are whatever follows as many arguments as the verb has options; those leading
        // arguments must equal the options exactly.
        const QStringList operands = arguments.mid(verb.options.size());
        // AllowedPaths takes one or more operands; every other kind takes exactly one.
        const bool operandCountFits =
            verb.operand == PrivilegedVerb::Operand::AllowedPaths ? !operands.isEmpty() : operands.size() == 1;
        if (verb.tool != tool || !isCleanAbsolutePath(tool) || !operandCountFits ||
            arguments.mid(0, verb.options.size()) != verb.options)
            continue;
        // A path named twice makes the list longer than its set, and the verb does not match.
        if (verb.operand == PrivilegedVerb::Operand::AllowedPaths &&
            QSet(operands.begin(), operands.end()).size() != operands.size())
            continue;
        // A match needs every operand to fit; otherwise the next verb is tried.
        if (std::all_of(operands.begin(), operands.end(),
                        [&](const QString &operand) { return permitsOperand(verb.operand, operand); }))
            return true;
    }
    return false;
}

bool PrivilegedAllowList::permitsOperand(PrivilegedVerb::Operand kind, const QString &operand) const
{
    switch (kind) {
    case PrivilegedVerb::Operand::AllowedPath:
    case PrivilegedVerb::Operand::AllowedPaths:
        return isCleanAbsolutePath(operand) && mPaths.contains(operand);
    case PrivilegedVerb::Operand::ProcessId:
        return isProcessId(operand);
    }
    // Reached only for a value outside the enum.
    return false;
}

PrivilegedRunner::PrivilegedRunner(PrivilegedAllowList allowList)
    : mAllowList(std::move(allowList))
{}

PrivilegedRunner::~PrivilegedRunner() = default;

PrivilegedRunner::Result PrivilegedRunner::run(const QString &tool, const QStringList &arguments)
{
    if (!mAllowList.permits(tool, arguments))
        return {Outcome::Refused, -1};
    return execute(tool, arguments);
}

std::unique_ptr<PrivilegedRunner> PrivilegedRunner::forThisProcess(PrivilegedAllowList allowList)
{
    if (geteuid() == 0)
        return std::make_unique<DirectPrivilegedRunner>(std::move(allowList));
    return std::make_unique<PkexecPrivilegedRunner>(std::move(allowList));
}

PrivilegedRunner::Result PrivilegedRunner::runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // -1 waits without a limit; a program that cannot be found or executed ends here.
    if (!process.waitForStarted(-1))
        return {Outcome::NotStarted, -1};
    process.waitForFinished(-1);
    // A crashed or killed program counts as finished with exit code -1, so succeeded() is false.
    if (process.exitStatus() != QProcess::NormalExit)
        return {Outcome::Finished, -1};
    return {Outcome::Finished, process.exitCode()};
}

PrivilegedRunner::Result DirectPrivilegedRunner::execute(const QString &tool, const QStringList &arguments)
{
    return runProgram(tool, arguments);
}

PkexecPrivilegedRunner::PkexecPrivilegedRunner(PrivilegedAllowList allowList, QString pkexecPath)
    : PrivilegedRunner(std::move(allowList))
    , mPkexecPath(std::move(pkexecPath))
{}

PrivilegedRunner::Result PkexecPrivilegedRunner::execute(const QString &tool, const QStringList &arguments)
{
    // pkexec gets the tool as its first argument, followed by the checked arguments unchanged.
    Result result = runProgram(mPkexecPath, QStringList{tool} + arguments);
    // A tool that itself exits with 126 or 127 is reported the same way.
    if (result.outcome == Outcome::Finished &&
        (result.exitCode == kPkexecDismissed || result.exitCode == kPkexecNotAuthorised))
        result = {Outcome::NotAuthorised, result.exitCode};
    return result;
}
