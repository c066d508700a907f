#pragma once

#include <QString>

#include <optional>

// What the engine knows of an account on one drive, as the storage service
// would: fingerprints of the password and the private key its runs there
// carried, kept beside the account's user folders as
// "<brand folder>/.txruvo-account-<user>" (mode 0600; the user's name in
// lower case, percent-encoded). The first run that carries a value records
// it; every later run that carries one must carry the same.
class AccountRecord
{
public:
    enum class Mismatch
    {
        None,
        Password,
        Key
    };

    AccountRecord(const QString &brandFolder, const QString &user);

    const QString &path() const { return mPath; }

    // Compares the values a run carries (none: it carries none) with the
    // record; with mayRecord, a value the record lacks is recorded. Why a
    // value was refused goes to *why.
    Mismatch check(const std::optional<QString> &password, const std::optional<QString> &key, bool mayRecord,
                   QString *why) const;

private:
    struct Fingerprints
    {
        QString password;
        QString key;
    };

    QString fingerprint(const QString &kind, const QString &value) const;
    std::optional<Fingerprints> read(QString *error) const;
    // Writes the record; a new one only when no other run made it meanwhile.
    bool write(const Fingerprints &fingerprints, bool replace) const;

    QString mUser;
    QString mPath;
};
