/*
 * Encodes text by taking its UTF-8 bytes, XOR-ing each byte with a value that depends on its
 * position, and writing the result as unpadded base64url after the prefix. Decoding undoes these
 * steps.
 */
#include "txruvo/account/EngineEncoding.h"

namespace {

const QString kPrefix = QStringLiteral("TXE1:");
constexpr auto kBase64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Mixing is its own inverse.
QByteArray mixed(QByteArray bytes)
{
    // Applying this twice restores the bytes, so encode and decode share it.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(quint8(bytes.at(i)) ^ quint8(0x5A + 7 * i));
    return bytes;
}

}  // namespace

QString EngineEncoding::encode(const QString &text)
{
    return kPrefix + QString::fromLatin1(mixed(text.toUtf8()).toBase64(kBase64Options));
}

std::optional<QString> EngineEncoding::decode(const QString &encoded)
{
    if (!encoded.startsWith(kPrefix))
        return std::nullopt;
    // Malformed base64 aborts rather than yielding partial bytes, so decode returns none, just as
    // it does for text without the prefix.
    const auto decoded = QByteArray::fromBase64Encoding(encoded.mid(kPrefix.size()).toLatin1(),
                                                        kBase64Options | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QString::fromUtf8(mixed(*decoded));
}
