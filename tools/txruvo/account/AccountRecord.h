#pragma once

#include "txruvo/drive/BrandFolders.h"

#include <QString>

#include <optional>

class AccountProofs;
class UserFolderFiles;

// What the engine knows of an account on one drive, as the storage service
// would: fingerprints of the password and the private key its runs there
// carried (each a slow, salted hash: SlowHash), kept in the user folder the runs use as
// "<user folder>/.txruvo-account-<user>" (mode 0600; the user's name in lower
// case, percent-encoded). The first run that carries a value records it;
// every later run that carries one must carry the same. Only this local
// user's own regular file in its own user folder is a record: something else
// at the name is removed by a run that may record, and a record that cannot
// be read or is not one is a trouble of its own, never a verdict on the key.
// An empty file at the name (a run killed as it named the record) is none.
// An older engine's record beside the user folders
// ("<brand folder>/.txruvo-account-<user>") still serves when it is this
// user's, and is moved into the user folder by the next run that may record.
// An older engine's fingerprint (a plain SHA-256) still holds the account, and
// the next run that may record and carries the right value keeps the slow
// hash in its place, as it does for a hash of fewer rounds than its own.
// A slow hash is checked in full once per value and hash in a user's session;
// the proof that it matched (AccountProofs) serves the session's later runs.
// A hash asking rounds out of bounds makes the record damaged, not slow.
class AccountRecord
{
public:
    enum class Outcome
    {
        Accepted,
        PasswordMismatch,
        KeyMismatch,
        Trouble,    // the record could not be consulted: why names the file and the reason
        Unrecorded  // accepted, but the record could not be kept: why names the file and the reason
    };

    // rounds: those of the hash a value newly recorded gets (SlowHash::kDefaultRounds but in tests);
    // proofs: those of this user's session, which outlive the record.
    AccountRecord(const BrandFolders::UserFolder &folder, const QString &user, int rounds, AccountProofs &proofs);

    // Compares the values a run carries (none: it carries none) with the
    // record; with mayRecord, a value the record lacks is recorded. Why a
    // value was refused, or the record could not be consulted, goes to *why.
    Outcome check(const std::optional<QString> &password, const std::optional<QString> &key, bool mayRecord,
                  QString *why) const;

private:
    struct Fingerprints
    {
        QString password;
        QString key;
    };
    // The record as found: in the user folder, or an older engine's beside it.
    struct Recorded
    {
        std::optional<Fingerprints> fingerprints;
        bool inUserFolder = false;
        QString trouble;
        bool emptyLeft = false;  // an empty file at the name in the user folder, to be replaced
    };

    // How a value compares with what the record holds of it.
    enum class Match
    {
        Same,
        Other,
        Failed  // no hash could be made of it, to record or to compare
    };
    // Compares the value with the stored fingerprint; with mayRecord, records it where there is none
    // and puts it in the current form where the stored one is older or weaker.
    Match compare(const QString &kind, const QString &value, QString &stored, bool mayRecord) const;
    // Whether the slow hash was made of the value: proven earlier in the session, or checked in full
    // now; none when it cannot be checked.
    std::optional<bool> matchesSlowHash(const QString &hash, const QString &value) const;
    QString plainFingerprint(const QString &kind, const QString &value) const;
    Recorded load(const UserFolderFiles &files, bool mayRecord) const;
    Recorded parse(const QString &path, const QByteArray &content, bool inUserFolder) const;
    QString serialize(const Fingerprints &fingerprints) const;

    BrandFolders::UserFolder mFolder;
    QString mUser;
    QString mName;
    int mRounds;
    AccountProofs &mProofs;
};
