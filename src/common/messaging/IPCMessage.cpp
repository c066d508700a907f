/*
 * Builds, checks and converts the four-item messages that the client and the monitor exchange.
 * build accepts only a text or dictionary payload and writes the type as decimal text. encode
 * writes the list as a binary property list. decode does the reverse in order: it checks the magic
 * bytes, parses the list, requires a list at the root, then checks the shape with shapeProblem.
 * typeOf reads only the second item, so it also works on lists that have not passed that check.
 */
#include "common/messaging/IPCMessage.h"

#include "platform/PropertyList.h"

namespace IPCMessage {
namespace {

const QByteArray kBinaryPlistMagic = QByteArrayLiteral("bplist00");

// A payload is a QString or a QVariantMap only; a byte array or a number is refused both when
// building and when decoding.
bool isPayload(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::QString || type == QMetaType::QVariantMap;
}

bool isText(const QVariant &value) { return value.typeId() == QMetaType::QString; }

// Why the items are not a message, or "" when they are one.
QString shapeProblem(const QVariantList &items)
{
    // The count is checked first, so the item indexing below always stays within the four items; a
    // five-item list gives "it holds 5 items instead of 4" before any item is looked at.
    if (items.size() != kItemCount)
        return QStringLiteral("it holds %1 items instead of %2").arg(items.size()).arg(kItemCount);
    if (!isPayload(items[0]))
        return QStringLiteral("its payload is neither a text nor a dictionary");
    for (qsizetype i = 1; i < kItemCount; ++i) {
        if (!isText(items[i]))
            return QStringLiteral("its item %1 is not a text").arg(i + 1);
    }
    // The type only has to parse with toInt: "8" passes, while "8.0" or "" fails; whether the
    // number is in the enum is not checked here.
    bool isNumber = false;
    items[1].toString().toInt(&isNumber);
    if (!isNumber)
        return QStringLiteral("its type \"%1\" is not a number").arg(items[1].toString());
    return {};
}

}  // namespace

std::optional<QVariantList> build(const QVariant &payload, IPCMessageType type, const QString &localName,
                                  const QString &remoteName)
{
    if (!isPayload(payload))
        return std::nullopt;
    return QVariantList{payload, QString::number(int(type)), localName, remoteName};
}

std::optional<IPCMessageType> typeOf(const QVariantList &message)
{
    // Fewer than two items means there is no type item to read.
    if (message.size() < 2)
        return std::nullopt;
    bool isNumber = false;
    const int type = message.at(1).toString().toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    // A number outside the enum, for example 7, comes back as IPCMessageType(7) and is not
    // rejected.
    return IPCMessageType(type);
}

QByteArray encode(const QVariantList &message) { return PropertyList::toData(message, PropertyList::Format::Binary); }

std::optional<QVariantList> decode(const QByteArray &bytes, QString *reason)
{
    // Only the binary form is taken: the XML parser has no business with a peer's bytes.
    if (!bytes.startsWith(kBinaryPlistMagic)) {
        *reason = QStringLiteral("it is not a binary property list");
        return std::nullopt;
    }
    QString parseError;
    const std::optional<QVariant> root = PropertyList::fromData(bytes, &parseError);
    if (!root) {
        *reason = QStringLiteral("it cannot be read: %1").arg(parseError);
        return std::nullopt;
    }
    if (root->typeId() != QMetaType::QVariantList) {
        *reason = QStringLiteral("it is not a list");
        return std::nullopt;
    }
    const QVariantList items = root->toList();
    *reason = shapeProblem(items);
    if (!reason->isEmpty())
        return std::nullopt;
    return items;
}

}  // namespace IPCMessage
