#pragma once

#include "platform/UniqueFd.h"

#include <QString>

#include <optional>

// Keeps one user's merges into an index folder apart across processes (the
// client and the backup daemon merge the same journals): an advisory lock
// (flock) on "<user>.qlenc.lock" beside the index, taken for a whole pass.
// A lock file of its own, never the index: closing any descriptor of a
// database file would drop the locks SQLite holds on it, and flock belongs to
// the open file, so it never meets SQLite's own locks. The file holds nothing,
// is the user's alone (0600), is never followed when it is a link, and is
// there only while a merge holds it: the holder removes it before letting go,
// and a merge that locked a file removed meanwhile tries the new one.
class JournalMergeLock
{
public:
    enum class State
    {
        Held,
        Busy,     // another merge of this user holds it
        Refused,  // the lock file cannot be used; the reason says why
    };

    static QString pathFor(const QString &folder, const QString &user);

    // Takes the lock when nobody holds it, without waiting. A lock file
    // another user left is removed where the folder is this user's, and
    // refused otherwise.
    JournalMergeLock(const QString &folder, const QString &user);
    ~JournalMergeLock();
    JournalMergeLock(const JournalMergeLock &) = delete;
    JournalMergeLock &operator=(const JournalMergeLock &) = delete;

    State state() const { return mState; }
    const QString &reason() const { return mReason; }

private:
    // Locks the file at mPath when nobody holds it; none when the file was
    // removed or replaced meanwhile.
    std::optional<State> lockOnce();

    QString mPath;
    UniqueFd mFd;  // closing it lets the lock go
    State mState = State::Refused;
    QString mReason;
};
