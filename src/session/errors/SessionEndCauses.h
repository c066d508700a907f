#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct EngineErrorReading;

// What ends a backup or restore session besides a success: each cause the session
// met, noted where it met it, with the words that told it (the first of each), what
// it counts or names (failed files, missing selections), and what the engine's error
// texts told of files. The session's end asks which cause decides, by one order, and
// tells that cause's one text; the client and the daemon tell it alike. Main thread only.
class SessionEndCauses
{
public:
    enum class Cause
    {
        // Met as the session runs; each but a failed run stops it.
        KeyRefused,        // words: the engine's verdict that the key is not the account's
        PasswordMismatch,  // words: the engine's verdict that the drive's record holds another password
        Critical,          // the account or the drive cannot go on, or the engine cannot start; words: why
        EngineEnded,       // words: the engine's own error, or how it crashed or ended
        UnderMaintenance,
        NetworkAfterRetries,  // an engine's retries ran out
        Cancel,
        DriveFull,
        QuotaExceeded,
        RunFailed,          // words: an engine error that failed a whole run without naming a file
                            // Met as it runs or found at the end, told only at the end.
        DriveLost,          // words: how the data root went (disconnected, or moved by another user)
        StoredItemsGone,    // words: which stored items left the drive while it was written
        IndexRowsRefused,   // words: the end's text of why the drive's index could not take the rows of what was
                            // stored (BackupEndRules::indexRefusalText)
        SelectionFailed,    // words: a restore's search of the index that failed
        BlocksLost,         // a list block that no engine ran
        SelectionMissing,   // names: the selected items that no longer exist
        MountsSkipped,      // names: the drives mounted below the selection that the walk passed over, with why
        FilesFailed,        // count: the files that failed
        RestoreIncomplete,  // words: how many of the listed files came back
        PicksUnresolved,    // words: the restore's picks that named nothing on the drive
    };

    void reset() { *this = {}; }
    // Keeps the first words of each cause.
    void note(Cause cause, const QString &words = {});
    // Adds to what the cause counts, noting it; a count of none notes nothing.
    void count(Cause cause, long more);
    // Adds one name to what the cause names, noting it.
    void name(Cause cause, const QString &item);
    bool has(Cause cause) const { return find(cause) != nullptr; }
    std::optional<QString> wordsOf(Cause cause) const;
    long countOf(Cause cause) const;
    // A cause met as the session runs, but a failed run, stops the session at once.
    bool stopsSession() const;
    // The first of the refusals (the key, the password, a critical failure): the one told.
    std::optional<Cause> refusal() const;
    // The cause that ends the session, by the order of a backup's or a restore's end: the drive
    // and what it lost first, then the first refusal, the engine's end, the causes of the run in
    // the kind's own order, and last what the end found of the selection and the files.
    std::optional<Cause> deciding(bool restore) const;
    // What the user is told of the cause; `keyToType`: the account has a key of its own to enter.
    QString text(Cause cause, bool keyToType, bool restore = false) const;

    // What one engine error text told of files, kept for the end; its last line is the engine's
    // last word.
    void noteEngineText(const QString &engineText, const EngineErrorReading &reading);
    // Each file's failure by its path, as the engine's texts told them: path -> "Reason: ...".
    const QMap<QString, QString> &fileErrors() const { return mFileErrors; }
    // The last line the engine's error texts held; "" when none.
    const QString &lastEngineWords() const { return mLastEngineWords; }

private:
    struct Met
    {
        Cause cause;
        QString words;
        long count = 0;
        QStringList names;
    };

    const Met *find(Cause cause) const;
    Met &noted(Cause cause);

    QList<Met> mMet;  // in the order met
    QMap<QString, QString> mFileErrors;
    QString mLastEngineWords;
};
