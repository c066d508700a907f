/*
 * Keys SQLite connections by reading the salt at the head of each connection's own file and
 * turning salt plus passphrase into the library's raw-key text, so the slow PBKDF2 derivation runs
 * once per salt and passphrase in the process. gKeyTexts is the process-wide cache that
 * keyTextForSalt fills and wouldDerive consults, guarded by gKeysLock. keyConnection has to run
 * before the connection's first statement; a file without a salt is keyed with the passphrase
 * itself.
 */
#include "index/sqlite/FMDatabaseKey.h"

#include <QHash>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <mutex>

namespace {

// Held only around lookups and inserts, never across the derivation, so two threads missing the
// same salt may both derive; the second insert stores the same text again.
std::mutex gKeysLock;
// Salt and passphrase to the raw-key text.
QHash<QByteArray, QByteArray> gKeyTexts;

// The salt at the head of the connection's file; none for a file shorter than a
// salt or a database without a file.
QByteArray saltOfConnection(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    // The connection's own file handle is used, so no second descriptor is opened; no handle or no
    // method table (no file behind the database) gives no salt.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    QByteArray salt(FMDatabaseKey::kSaltBytes, '\0');
    // A file shorter than kSaltBytes makes xRead report a short read rather than SQLITE_OK, so a
    // new or empty file yields no salt.
    if (file->pMethods->xRead(file, salt.data(), int(salt.size()), 0) != SQLITE_OK)
        return {};
    return salt;
}

}  // namespace

QByteArray FMDatabaseKey::derivedKey(const QByteArray &passphrase, const QByteArray &salt)
{
    QByteArray key(kKeyBytes, '\0');
    // A result other than 1 from OpenSSL gives an empty key, which keyTextForSalt answers with the
    // plain passphrase.
    if (PKCS5_PBKDF2_HMAC(passphrase.constData(), int(passphrase.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          kDerivationRounds, EVP_sha1(), kKeyBytes, reinterpret_cast<unsigned char *>(key.data())) != 1)
        return {};
    return key;
}

QByteArray FMDatabaseKey::keyTextForSalt(const QByteArray &salt, const QByteArray &passphrase)
{
    // Salts from saltOfConnection are always kSaltBytes long, so salt followed by passphrase keeps
    // different pairs apart.
    const QByteArray cacheKey = salt + passphrase;
    {
        const std::lock_guard lock(gKeysLock);
        if (const auto known = gKeyTexts.constFind(cacheKey); known != gKeyTexts.cend())
            return *known;
    }
    const QByteArray key = derivedKey(passphrase, salt);
    // The library then derives the key from the passphrase itself.
    if (key.isEmpty())
        return passphrase;
    // 32 key bytes and 16 salt bytes give "x'", 64 plus 32 hex digits and "'", 99 characters in
    // all.
    const QByteArray keyText = "x'" + key.toHex() + salt.toHex() + "'";
    // Only successful derivations are cached, so a failed one is tried again on the next call.
    const std::lock_guard lock(gKeysLock);
    gKeyTexts.insert(cacheKey, keyText);
    return keyText;
}

bool FMDatabaseKey::keyConnection(sqlite3 *db, const QByteArray &passphrase)
{
    const QByteArray salt = saltOfConnection(db);
    const QByteArray keyText = salt.isEmpty() ? passphrase : keyTextForSalt(salt, passphrase);
    sqlite3_key(db, keyText.constData(), int(keyText.size()));
    // The answer says whether a salt was found, not whether the key was accepted.
    return !salt.isEmpty();
}

bool FMDatabaseKey::wouldDerive(sqlite3 *db, const QByteArray &passphrase)
{
    const QByteArray salt = saltOfConnection(db);
    if (salt.isEmpty())
        return false;
    const std::lock_guard lock(gKeysLock);
    // Uses the same cache key as keyTextForSalt and never derives, so it costs only the salt read.
    return !gKeyTexts.contains(salt + passphrase);
}
