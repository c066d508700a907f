#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

// Proofs, kept for this user's login session, that a value matched the slow
// hash an account record keeps of it (SlowHash), so that a session's many
// engine starts pay for the slow hash once. A proof is an empty file named by
// an HMAC-SHA256 of the hash and the value, keyed with a random secret of this
// user's; both live in a folder of this user's private runtime folder (0700),
// judged on the descriptor the engine then acts through. A proof speaks for one
// value and one hash (its salt, rounds and digest): a record changed on the
// drive names another hash and is checked in full again, and a wrong value
// names no proof, since only a value that passed the slow check was ever kept.
// Where no such folder can be had, every check is the slow one.
class AccountProofs
{
public:
    // "<runtime root>/txruvo-account-proofs".
    static QString defaultFolder();

    explicit AccountProofs(const QString &folder = defaultFolder());

    // Whether a proof that the value matches the hash is kept.
    bool holds(const QString &hash, const QString &value);
    // Keeps the proof that the value matches the hash; the slow check has just shown it.
    void keep(const QString &hash, const QString &value);

private:
    // Opens the folder and its secret on first use; false when either is not this user's alone.
    bool open();
    bool openFolder();
    bool readSecret();
    // A fresh secret, named only once whole; false when none could be made.
    bool makeSecret();
    QByteArray proofName(const QString &hash, const QString &value) const;

    QString mPath;
    bool mTried = false;
    UniqueFd mFolder;
    QByteArray mSecret;
};
