#pragma once

#include <QString>

#include <optional>

// The form in which the account record keeps a secret: PBKDF2-HMAC-SHA256 of
// its UTF-8 bytes with a random salt of its own, written
// "pbkdf2-sha256$<rounds>$<salt, hex>$<digest, hex>". The record may lie where
// other users can read it (a drive without modes, open to all): each guess
// then costs them the rounds, and no table of digests serves for two values.
namespace SlowHash {

// The rounds a new hash gets; a record names its own, so that one made with
// fewer (a test's) still checks.
inline constexpr int kDefaultRounds = 600000;
// The most rounds a hash may ask: room for a stronger hash than ours, while
// a record asking more is damaged, not slower (it would hold every run for minutes).
inline constexpr int kMostRounds = 5 * kDefaultRounds;
// Test hook: the rounds a new hash gets instead, named by this variable, so
// that the many runs of the tests do not each spend the product's. Only an
// engine that runs from the build folder its tests are built in reads it.
inline constexpr const char *kRoundsVariable = "TXRUVO_ACCOUNT_HASH_ROUNDS";

// The crypto library the hash is computed with, loaded when a hash is first
// computed rather than at every start (most starts go by a kept proof).
extern const char kCryptoLibrary[];

// The rounds a new hash gets: kDefaultRounds, or, in the build folder, those kRoundsVariable names.
int roundsForNewHashes();

// A new hash of the value, with a fresh salt; "" when none could be made (the crypto library cannot be loaded).
QString make(const QString &value, int rounds);

enum class Form
{
    Hash,               // of this form, its rounds within the bounds
    RoundsOutOfBounds,  // of this form, but asking no rounds or more than kMostRounds
    Other
};
Form formOf(const QString &text);
// Whether the text is a hash of this form, its rounds within the bounds a record may ask.
inline bool isHash(const QString &text) { return formOf(text) == Form::Hash; }

// The rounds a hash of this form names.
int roundsOf(const QString &hash);

// Whether the hash (of this form) was made of the value; none when it cannot be told (the crypto
// library cannot be loaded).
std::optional<bool> matches(const QString &hash, const QString &value);

}  // namespace SlowHash
