#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What may end a backup or restore session besides its files: each cause the
// session met as it ran, with the words that told it (the first of each), the
// engine's error text it gathered and the error code the engine named. The
// session's end asks which cause decides and tells that cause's one text.
// Main thread only.
class SessionEndCauses
{
public:
    enum class Cause
    {
        KeyRefused,        // words: the engine's verdict that the key is not the account's
        PasswordMismatch,  // words: the engine's verdict that the drive's record holds another password
        Critical,          // the account or the drive cannot go on, or the engine cannot start; words: why
        EngineEnded,       // words: the engine's own error, or how it crashed or ended
        UnderMaintenance,
        NetworkAfterRetries,  // an engine's retries ran out
        Cancel,
        DriveFull,
        QuotaExceeded,
        RunFailed,  // words: an engine error that failed a whole run without naming a file
    };

    void reset() { *this = {}; }
    // Keeps the first words of each cause.
    void note(Cause cause, const QString &words = {});
    bool has(Cause cause) const { return find(cause) != nullptr; }
    std::optional<QString> wordsOf(Cause cause) const;
    // Every cause but a failed run stops the session at once.
    bool stopsSession() const;
    // The first of the refusals (the key, the password, a critical failure): the one told.
    std::optional<Cause> refusal() const;
    // The cause that ends the session, by the order of a backup's or a restore's end.
    std::optional<Cause> deciding(bool restore) const;
    // What the user is told of the cause; `keyToType`: the account has a key of its own to enter.
    QString text(Cause cause, bool keyToType) const;

    // The engine's error text as the session read it, for the reading of its files at the end.
    void gather(const QString &engineText) { mGathered += engineText; }
    const QString &gathered() const { return mGathered; }
    // The session error code the engine's text set last (EngineErrorPhrases::ErrorCode).
    void noteErrorCode(int code) { mErrorCode = code; }
    int errorCode() const { return mErrorCode; }

private:
    const std::pair<Cause, QString> *find(Cause cause) const;

    QList<std::pair<Cause, QString>> mMet;  // in the order met
    QString mGathered;
    int mErrorCode = 0;
};
