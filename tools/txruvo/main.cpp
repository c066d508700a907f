// txruvo: the stand-in for the storage engine. It honours the argument
// vectors the client builds and stores, versions and restores files on the
// local backup drive; README.md states the contract.

#include "txruvo/lines/AnswerRun.h"
#include "txruvo/operations/BackupOperation.h"
#include "txruvo/operations/DeleteOperation.h"
#include "txruvo/operations/EncodeOperation.h"
#include "txruvo/operations/ImageMetadataOperation.h"
#include "txruvo/operations/MoveToOriginalOperation.h"
#include "txruvo/operations/Operation.h"
#include "txruvo/operations/QuotaOperation.h"
#include "txruvo/operations/RebuildOperation.h"
#include "txruvo/operations/RestoreOperation.h"
#include "txruvo/operations/SessionRun.h"
#include "txruvo/operations/TransferRateOperation.h"
#include "txruvo/operations/VersionInfoOperation.h"
#include "txruvo/run/ArgvLog.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/ExitStatus.h"
#include "txruvo/run/Scenario.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// Runs the operations that go through a session over the drive; when prepare() stops the run
// first, its exit status is returned as it stands.
int runSession(const CommandLine &commandLine, const Scenario &scenario, OperationKind kind)
{
    SessionRun session(commandLine, scenario);
    // Only backup and the two upload kinds store on the drive; image metadata and restore only
    // read it.
    const bool stores =
        kind == OperationKind::Backup || kind == OperationKind::ThumbnailUpload || kind == OperationKind::LogUpload;
    if (const std::optional<SessionRun::Stop> stop =
            session.prepare(stores ? SessionRun::DriveUse::Stores : SessionRun::DriveUse::Reads))
        return stop->exitStatus;
    switch (kind) {
    case OperationKind::Backup:
        return BackupOperation(session, BackupOperation::Kind::Items).run();
    case OperationKind::ThumbnailUpload:
        return BackupOperation(session, BackupOperation::Kind::Thumbnails).run();
    case OperationKind::LogUpload:
        return BackupOperation(session, BackupOperation::Kind::Logs).run();
    case OperationKind::ImageMetadata:
        return ImageMetadataOperation(session).run();
    // Of the kinds runOperation sends here, only Restore reaches this branch.
    default:
        return RestoreOperation(session).run();
    }
}

// Runs the operations answered without a session; a kind not tested above runs as a transfer rate.
int runAnswer(const CommandLine &commandLine, const Scenario &scenario, OperationKind kind)
{
    AnswerRun answer(commandLine, scenario);
    if (kind == OperationKind::Quota)
        return QuotaOperation(answer).run();
    if (kind == OperationKind::VersionInfo)
        return VersionInfoOperation(answer).run();
    if (kind == OperationKind::Delete)
        return DeleteOperation(answer).run();
    if (kind == OperationKind::MoveToOriginal)
        return MoveToOriginalOperation(answer).run();
    return TransferRateOperation(answer).run();
}

// The decoded arguments go to ArgvLog before any check, so even a run refused later reaches it;
// then the scenario is read and one operation is chosen.
int runOperation(int argc, char *argv[])
{
    QStringList arguments;
    // Each argument is decoded with the file-name encoding; argument 0, the program's name, is
    // kept here but dropped when the CommandLine is built below.
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    ArgvLog::append(arguments);

    QString error;
    const std::optional<Scenario> scenario = Scenario::fromEnvironment(&error);
    // An unusable scenario stops the run with the malformed status before any operation starts,
    // with the reason from error.
    if (!scenario) {
        std::fprintf(stderr, "txruvo error: scenario file unusable: %s\n", qPrintable(error));
        return ExitStatus::kMalformed;
    }
    const CommandLine commandLine(arguments.mid(1));
    const OperationChoice choice = chooseOperation(commandLine);
    switch (choice.kind) {
    case OperationKind::Encode:
        // Encode needs only the --utf8-cmd value and runs without the scenario.
        return EncodeOperation(commandLine.value(QStringLiteral("--utf8-cmd"))).run();
    case OperationKind::IndexRebuild:
        return RebuildOperation(commandLine, *scenario).run();
    case OperationKind::Backup:
    case OperationKind::ThumbnailUpload:
    case OperationKind::LogUpload:
    case OperationKind::ImageMetadata:
    case OperationKind::Restore:
        return runSession(commandLine, *scenario, choice.kind);
    case OperationKind::Quota:
    case OperationKind::VersionInfo:
    case OperationKind::TransferRate:
    case OperationKind::Delete:
    case OperationKind::MoveToOriginal:
        return runAnswer(commandLine, *scenario, choice.kind);
    // NotProvided carries the option it saw, which the message names; the run counts as failed,
    // not malformed.
    case OperationKind::NotProvided:
        std::fprintf(stderr, "txruvo error: %s is not supported by this engine\n", qPrintable(choice.option));
        return ExitStatus::kFailed;
    // Malformed leaves the switch to share the invalid-path message below, as does any kind no
    // case names.
    case OperationKind::Malformed:
        break;
    }
    std::fprintf(stderr, "txruvo error: invalid path (no remote USER@SERVER::home<path> given)\n");
    return ExitStatus::kMalformed;
}

}  // namespace

int main(int argc, char *argv[])
{
    const int status = runOperation(argc, argv);
    // Every file of the run is written and closed by now. What is left are
    // the libraries' own clean-ups at exit, which touch code not used
    // before: a run of a few milliseconds would spend a good part of its
    // time on them.
    std::fflush(nullptr);
    // _Exit skips atexit handlers and static destructors, so the fflush above is what writes out
    // any stdio output still buffered.
    std::_Exit(status);
}
