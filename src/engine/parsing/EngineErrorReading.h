#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// What the engine's error text says of its run, read by this one parser: the
// session and every operation controller decide from these facts, each in its
// own order, and never match the engine's words themselves. The phrases are the
// engine's own, matched case-sensitively.
struct EngineErrorReading
{
    // The engine's verdict that the key is not the account's own: the line that begins with
    // "encryption verification failed", as it stands. The engine says it only when the account's
    // own readable record holds another key; any other cause it names in a "txruvo error:" line,
    // which is never a verdict on the key.
    std::optional<QString> keyVerdict;
    // The engine's verdict that the password is not the one the drive's record of this user name
    // holds (that record was made by another account of the same name): the line as it stands.
    // A password file the engine could not use is no verdict on the account.
    std::optional<QString> passwordVerdict;
    // The account or the drive cannot go on: the account cancelled or expired, a password
    // refused, a destination that is not there or full.
    bool critical = false;
    bool accountCancelled = false;  // cancelled or expired
    bool underMaintenance = false;
    bool oldVersion = false;  // the engine's protocol is newer than this client's
    bool quotaExceeded = false;
    bool driveFull = false;  // a write failed for want of room
    // Network trouble: another run may get through.
    bool network = false;
    // The engine's own words when its text holds a "txruvo error: <why>" line (before its closing
    // summary of untransferred files) and names no network trouble: its last word on the run,
    // which another run would only meet again. A file it could not read or write is that file's
    // failure, not the run's end.
    std::optional<QString> engineError;

    // What the text tells of files, before the closing summary: each line that names a file's
    // failure counts once ("IOERROR", "SFERROR", ...).
    int failedFiles = 0;
    // A failure in known words (a file or folder not found or refused, memory, a write): the
    // run's own, which neither ends the session nor asks for a retry.
    bool knownFailure = false;
    // The verifications the engine is to update, each a failed file, and of those the ones it
    // retained to try again.
    int verificationUpdates = 0;
    int verificationFailures = 0;
    // Each file's failure by its path, the last for a path: path -> "Reason: ...".
    QMap<QString, QString> fileErrors;

    static EngineErrorReading of(const QString &engineText);

    // The part of an error text that tells of the run: what stands before the engine's closing
    // summary of untransferred files.
    static QString focusOf(const QString &engineText);

    // The error text with the file name of each per-file error line taken out
    // ("IOERROR: [<name>], : <reason>" becomes "IOERROR: , : <reason>"): a file's
    // own name never decides what an error means. Every reading above is of such a text.
    static QString withoutFileNames(const QString &engineText);

    // One item's failure in a delete run: "IOERROR [<item>] Reason: <reason>". The reason as
    // written after "Reason:"; notFound: the item was not on the drive, which a delete counts as done.
    struct ItemFailure
    {
        QString item;
        QString reason;
        bool notFound = false;
    };
    static std::optional<ItemFailure> itemFailureOf(const QString &line);

    // What begins a line the engine writes of what it noticed, which fails nothing: "txruvo notice: <words>".
    static inline const QString kNoticeMark = QStringLiteral("txruvo notice: ");

    // Whether a backup's session log shows this error text: not a closing summary nor a
    // line the engine passed over.
    static bool showsInBackupLog(const QString &engineText);
};

// The engine's phrases that the line-by-line readings of its error text look for as well.
namespace EnginePhrases {

inline const QString kMaintenance = QStringLiteral("account is under maintenance");
inline const QString kAccountCancelled = QStringLiteral("@ERROR: account has been cancelled");
inline const QString kOldVersion = QStringLiteral("@ERROR: protocol version mismatch");

bool containsAny(const QString &text, const QStringList &words);

}  // namespace EnginePhrases
