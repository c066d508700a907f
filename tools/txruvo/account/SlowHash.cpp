#include "txruvo/account/SlowHash.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <limits>

#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace SlowHash {

const char kCryptoLibrary[] = TXRUVO_CRYPTO_LIBRARY;

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

// The crypto library's calls, from the library loaded at the first digest rather
// than at the engine's start: loading it (binding its symbols, writing its
// pages) is a good part of a start that computes none.
struct CryptoCalls
{
    decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::CRYPTO_memcmp) memcmp = nullptr;
};

// None when the library or one of its calls cannot be had: no digest is then made, and no value matches.
const CryptoCalls *crypto()
{
    static const std::optional<CryptoCalls> calls = []() -> std::optional<CryptoCalls> {
        void *library = ::dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        CryptoCalls found;
        found.pbkdf2 = reinterpret_cast<decltype(found.pbkdf2)>(::dlsym(library, "PKCS5_PBKDF2_HMAC"));
        found.sha256 = reinterpret_cast<decltype(found.sha256)>(::dlsym(library, "EVP_sha256"));
        found.memcmp = reinterpret_cast<decltype(found.memcmp)>(::dlsym(library, "CRYPTO_memcmp"));
        if (!found.pbkdf2 || !found.sha256 || !found.memcmp)
            return std::nullopt;
        return found;
    }();
    return calls ? &*calls : nullptr;
}

QByteArray digestOf(const QString &value, const QByteArray &salt, int rounds)
{
    const CryptoCalls *calls = crypto();
    if (!calls)
        return {};
    const QByteArray secret = value.toUtf8();
    QByteArray digest(kDigestBytes, Qt::Uninitialized);
    if (calls->pbkdf2(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), rounds, calls->sha256(), kDigestBytes,
                      reinterpret_cast<unsigned char *>(digest.data())) != 1)
        return {};
    return digest;
}

bool withinBounds(qint64 rounds) { return rounds >= 1 && rounds <= kMostRounds; }

// The rounds a hash names, written as a number is (no leading zero); a count too large for any
// number still counts, as one out of bounds.
std::optional<qint64> roundsField(const QString &field)
{
    bool numeric = false;
    const qint64 rounds = field.toLongLong(&numeric);
    if (numeric && field == QString::number(rounds))
        return rounds;
    const bool digits = !field.isEmpty() && field.front() != u'0' &&
                        std::all_of(field.begin(), field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digits ? std::optional<qint64>(std::numeric_limits<qint64>::max()) : std::nullopt;
}

// The parts of a hash of this form: rounds (whatever they are), salt and digest; none for any other text.
struct Parts
{
    qint64 rounds = 0;
    QByteArray salt;
    QByteArray digest;
};

std::optional<Parts> partsOf(const QString &text)
{
    const QStringList fields = text.split(u'$');
    if (fields.size() != 4 || fields.at(0) != kScheme)
        return std::nullopt;
    const std::optional<qint64> rounds = roundsField(fields.at(1));
    const auto hex = [](const QString &field, int bytes) {
        const QByteArray latin = field.toLatin1();
        const QByteArray decoded = QByteArray::fromHex(latin);
        // fromHex skips what is not a digit: only a round trip proves the field was all digits.
        return decoded.size() == bytes && decoded.toHex() == latin ? decoded : QByteArray();
    };
    Parts parts{rounds.value_or(0), hex(fields.at(2), kSaltBytes), hex(fields.at(3), kDigestBytes)};
    if (!rounds || parts.salt.isEmpty() || parts.digest.isEmpty())
        return std::nullopt;
    return parts;
}

// Whether this engine runs from the build folder its tests are built in (an installed copy does not).
bool runsInTestBuild()
{
    const QString folder = QFileInfo(QStringLiteral(TXRUVO_TEST_BUILD_FOLDER)).canonicalFilePath();
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return !folder.isEmpty() && program.startsWith(folder + u'/');
}

}  // namespace

QString make(const QString &value, int rounds)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    const QByteArray digest = digestOf(value, salt, rounds);
    if (digest.isEmpty())
        return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme, QString::number(rounds), QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()));
}

int roundsForNewHashes()
{
    if (!qEnvironmentVariableIsSet(kRoundsVariable) || !runsInTestBuild())
        return kDefaultRounds;
    bool numeric = false;
    const int rounds = qEnvironmentVariableIntValue(kRoundsVariable, &numeric);
    return numeric && withinBounds(rounds) ? rounds : kDefaultRounds;
}

Form formOf(const QString &text)
{
    const std::optional<Parts> parts = partsOf(text);
    if (!parts)
        return Form::Other;
    return withinBounds(parts->rounds) ? Form::Hash : Form::RoundsOutOfBounds;
}

int roundsOf(const QString &hash)
{
    const std::optional<Parts> parts = partsOf(hash);
    return parts && withinBounds(parts->rounds) ? int(parts->rounds) : 0;
}

std::optional<bool> matches(const QString &hash, const QString &value)
{
    const std::optional<Parts> parts = partsOf(hash);
    if (!parts || !withinBounds(parts->rounds))
        return false;
    const QByteArray digest = digestOf(value, parts->salt, int(parts->rounds));
    if (digest.size() != kDigestBytes)
        return std::nullopt;
    return crypto()->memcmp(digest.constData(), parts->digest.constData(), kDigestBytes) == 0;
}

}  // namespace SlowHash
