#include "txruvo/account/SlowHash.h"

#include <QByteArray>
#include <QtGlobal>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace SlowHash {
namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
// A record asking more rounds than this is damaged, not a slower hash: it would hold every run for
// minutes.
constexpr int kMostRounds = 100000000;

QByteArray digestOf(const QString &value, const QByteArray &salt, int rounds)
{
    const QByteArray secret = value.toUtf8();
    QByteArray digest(kDigestBytes, Qt::Uninitialized);
    if (::PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                            int(salt.size()), rounds, ::EVP_sha256(), kDigestBytes,
                            reinterpret_cast<unsigned char *>(digest.data())) != 1)
        return {};
    return digest;
}

// The parts of a hash of this form: rounds, salt and digest; none for any other text.
struct Parts
{
    int rounds = 0;
    QByteArray salt;
    QByteArray digest;
};

std::optional<Parts> partsOf(const QString &text)
{
    const QStringList fields = text.split(u'$');
    if (fields.size() != 4 || fields.at(0) != kScheme)
        return std::nullopt;
    bool numeric = false;
    const int rounds = fields.at(1).toInt(&numeric);
    const auto hex = [](const QString &field, int bytes) {
        const QByteArray latin = field.toLatin1();
        const QByteArray decoded = QByteArray::fromHex(latin);
        // fromHex skips what is not a digit: only a round trip proves the field was all digits.
        return decoded.size() == bytes && decoded.toHex() == latin ? decoded : QByteArray();
    };
    Parts parts{rounds, hex(fields.at(2), kSaltBytes), hex(fields.at(3), kDigestBytes)};
    if (!numeric || rounds < 1 || rounds > kMostRounds || parts.salt.isEmpty() || parts.digest.isEmpty() ||
        fields.at(1) != QString::number(rounds))
        return std::nullopt;
    return parts;
}

}  // namespace

QString make(const QString &value, int rounds)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (::RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        return {};
    const QByteArray digest = digestOf(value, salt, rounds);
    if (digest.isEmpty())
        return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme, QString::number(rounds), QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()));
}

int roundsFromEnvironment()
{
    bool numeric = false;
    const int rounds = qEnvironmentVariableIntValue(kRoundsVariable, &numeric);
    return numeric && rounds >= 1 && rounds <= kMostRounds ? rounds : kDefaultRounds;
}

bool isHash(const QString &text) { return partsOf(text).has_value(); }

int roundsOf(const QString &hash)
{
    const std::optional<Parts> parts = partsOf(hash);
    return parts ? parts->rounds : 0;
}

bool matches(const QString &hash, const QString &value)
{
    const std::optional<Parts> parts = partsOf(hash);
    if (!parts)
        return false;
    const QByteArray digest = digestOf(value, parts->salt, parts->rounds);
    return digest.size() == kDigestBytes && ::CRYPTO_memcmp(digest.constData(), parts->digest.constData(), kDigestBytes) == 0;
}

}  // namespace SlowHash
