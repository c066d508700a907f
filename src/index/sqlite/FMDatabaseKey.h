#pragma once

#include <QByteArray>

struct sqlite3;

// How a connection to an index file is keyed.
//
// The library turns the passphrase and the salt at the head of a file into the
// page key by a deliberately slow derivation (tens of milliseconds). A file
// that already has its salt gets the library's raw-key form instead
// (x'<key><salt>' in hexadecimal), derived here once per salt and kept for
// the process's lifetime, in memory only. The stored format is the same
// either way: the derivation below uses the library's own settings.
class FMDatabaseKey
{
public:
    // The settings of the library's key derivation for this format.
    static constexpr int kSaltBytes = 16;
    static constexpr int kKeyBytes = 32;
    static constexpr int kDerivationRounds = 64000;  // PBKDF2 with HMAC-SHA1

    // Keys a connection just opened, before its first statement: with the raw
    // key when its file has a salt, with the passphrase otherwise (a new or
    // empty file, an in-memory database). The salt is read through the
    // connection's own descriptor of the file: opening and closing another one
    // would drop every lock the program's connections hold on it. True when
    // the file had its salt.
    static bool keyConnection(sqlite3 *db, const QByteArray &passphrase);
    // Whether keying the connection would derive a key first: its file has a salt whose key
    // this process has not derived yet.
    static bool wouldDerive(sqlite3 *db, const QByteArray &passphrase);
    // The raw-key text for the passphrase and a file's salt.
    static QByteArray keyTextForSalt(const QByteArray &salt, const QByteArray &passphrase);
    // The page key for the passphrase and salt, as the library derives it.
    static QByteArray derivedKey(const QByteArray &passphrase, const QByteArray &salt);
};
