#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// How the session reads the engine's error text line by line: fixed phrases of
// the engine's messages, matched case-sensitively, name the failed files and the
// session's error codes. What ends a run (a verdict, network trouble, a full
// quota, a critical failure) is read by EngineErrorReading.
namespace EngineErrorPhrases {

// Session error codes.
enum ErrorCode
{
    NoErrorCode = 0,
    AccountCancelled = 1001,  // cancelled or expired
    VerificationFailed = 1002,
    ProtocolMismatch = 1003,
    UnderMaintenance = 1004,
    PasswordMismatch = 1005,
};

const QStringList &fileWords();

inline const QString kVerificationUpdate = QStringLiteral("failed verification -- update");

// The error text with the file name of each per-file error line taken out
// ("IOERROR: [<name>], : <reason>" becomes "IOERROR: , : <reason>"): a file's
// own name never decides what an error means.
QString withoutFileNames(const QString &text);

// What the line-by-line reading of an error text found.
struct ParseOutcome
{
    bool recognised = false;
    int failedFiles = 0;
    int errorCode = NoErrorCode;  // unchanged when 0
    bool underMaintenance = false;
};
// currentCode: a code already set that makes every text count as recognised.
ParseOutcome ParseERROR(const QString &text, int currentCode);

// The end-of-session reading of all gathered error text.
struct SessionErrors
{
    QMap<QString, QString> fileErrors;  // path -> "Reason: ..."
    int failedFiles = 0;
    int verificationFailures = 0;
    int errorCode = NoErrorCode;
    bool underMaintenance = false;
};
SessionErrors parseError(const QString &gathered);

// The text between a line's first "[" and its last "]"; none when there is no such pair.
std::optional<QString> PathInBack(const QString &line);
bool isVerificationFailedLine(const QString &line);
// Whether a backup's session log shows this error text.
bool shouldDisplayErrorInLogDetails(const QString &text);

// The retry decision for an engine that stopped wanting a retry.
enum class Retry
{
    NotDecided,
    AfterLongDelay,
    AfterShortDelay,
    EndSession
};
// count: the engine's retries so far; otherCount: the other engine's.
Retry decideRetry(int count, int otherCount);
inline constexpr int kLongRetries = 9;
inline constexpr int kRetryLimit = 10;

}  // namespace EngineErrorPhrases
