/*
 * Converts property lists, binary or XML, to and from QVariant trees using libplist. fromData
 * first screens the raw bytes with the PlistStructure check for the detected format, then parses
 * them, then walks the tree with toVariant under a depth bound. toData builds a libplist tree with
 * fromVariant and serialises it. UIDs are carried as one-entry maps keyed "CF$UID", and dates as
 * QDateTime offsets from referenceDate(). read, readDictionary and write wrap these for files and
 * put the path before every error; write goes through QSaveFile, so the target changes only on
 * commit.
 */
#include "platform/PropertyList.h"
#include "platform/ErrorSlot.h"
#include "platform/PlistStructure.h"
#include "platform/VariantKinds.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <memory>

namespace PropertyList {
namespace {

// The key of the one-entry map that stands for a UID reference; a map holding exactly this key,
// and nothing else, is written back as a UID.
const QString kUidKey = QStringLiteral("CF$UID");

// Lets std::unique_ptr own a libplist tree, so the tree is freed on every return path, including
// the one after a walk that went too deep.
struct PlistDeleter
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// The parser's tree as values. The depth is bounded here too, where the reading
// recurses, whatever the checks before parsing let through.
QVariant toVariant(plist_t node, int depth, bool *tooDeep)
{
    // The flag is set and an empty value is returned, but the enclosing loops still run to their
    // ends, so callers must check the flag rather than the value.
    if (depth > PlistStructure::kMaximumDepth) {
        *tooDeep = true;
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return qint64(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        // A null string pointer becomes an empty QString instead of being read.
        return QString::fromUtf8(text ? text : "", text ? qsizetype(length) : 0);
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        // The QByteArray keeps its own copy, so the buffer libplist allocated is freed right
        // after; a null buffer with length 0 gives an empty array.
        const QByteArray result(bytes, qsizetype(length));
        free(bytes);
        return result;
    }
    case PLIST_DATE: {
        int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Plist dates count seconds from the reference date; microseconds are truncated to
        // milliseconds, so 10 s and 2,500 µs give the reference date plus 10,002 ms.
        return referenceDate().addMSecs(qint64(seconds) * 1000 + microseconds / 1000);
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return uidReference(value);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        for (uint32_t i = 0; i < count; ++i)
            list.append(toVariant(plist_array_get_item(node, i), depth + 1, tooDeep));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // A null value marks the end of the dictionary; the key from that last call is freed
            // before leaving, as each earlier key is after being copied.
            if (!value) {
                free(key);
                break;
            }
            map.insert(QString::fromUtf8(key), toVariant(value, depth + 1, tooDeep));
            free(key);
        }
        free(iter);
        return map;
    }
    default:
        // Any node type not handled above reads as an invalid QVariant.
        return {};
    }
}

// Whole numbers are tested before reals, because isNumber also accepts whole numbers; booleans are
// reached only through the switch.
plist_t fromVariant(const QVariant &value)
{
    if (VariantKinds::isWholeNumber(value))
        return plist_new_uint(uint64_t(value.toLongLong()));
    if (VariantKinds::isNumber(value))
        return plist_new_real(value.toDouble());
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 msecs = referenceDate().msecsTo(value.toDateTime());
        // The offset is split into whole seconds and the microseconds left over: 10,002 ms gives
        // 10 s and 2,000 µs.
        return plist_new_date(int32_t(msecs / 1000), int32_t((msecs % 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList())
            plist_array_append_item(array, fromVariant(item));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // A one-entry "CF$UID" map becomes a UID rather than a dictionary, so UIDs read by
        // toVariant round-trip.
        if (isUidReference(value))
            return plist_new_uid(value.toMap().value(kUidKey).toULongLong());
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), fromVariant(it.value()));
        return dict;
    }
    default:
        // Every other type, strings included, is written as its toString() text; a type with no
        // string form gives an empty string.
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

}  // namespace

// The origin of plist dates, built once on first use and shared by reading and writing.
const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

QVariant uidReference(quint64 uid) { return QVariantMap{{kUidKey, uid}}; }

// Only an exact one-entry map counts, so a dictionary that has "CF$UID" beside other keys stays a
// dictionary.
bool isUidReference(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = value.toMap();
    return map.size() == 1 && map.contains(kUidKey);
}

// Empty input fails first. Only bytes that the structural check for their detected format accepts
// ever reach the parser.
std::optional<QVariant> fromData(const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty()) {
        ErrorSlot::fill(error, QStringLiteral("empty property list"));
        return std::nullopt;
    }
    const bool binary = plist_is_binary(bytes.constData(), uint32_t(bytes.size()));
    const QString problem = binary ? PlistStructure::problemInBinary(bytes) : PlistStructure::problemInXml(bytes);
    if (!problem.isEmpty()) {
        ErrorSlot::fill(error, QStringLiteral("not a usable property list: ") + problem);
        return std::nullopt;
    }
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    // The parser leaves root null when it rejects the bytes.
    if (!root) {
        ErrorSlot::fill(error, QStringLiteral("not a property list"));
        return std::nullopt;
    }
    // From here the tree is freed on every return.
    PlistPtr owner(root);
    bool tooDeep = false;
    QVariant value = toVariant(root, 0, &tooDeep);
    // A tree that goes too deep is rejected whole, even though toVariant returned a partial value.
    if (tooDeep) {
        ErrorSlot::fill(error, QStringLiteral("not a usable property list: objects nested deeper than %1")
                                   .arg(PlistStructure::kMaximumDepth));
        return std::nullopt;
    }
    return value;
}

// The tree is freed by PlistPtr, and each output buffer is freed with the free function that
// matches its format once it has been copied.
QByteArray toData(const QVariant &value, Format format)
{
    PlistPtr root(fromVariant(value));
    char *bytes = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &bytes, &length);
        const QByteArray result(bytes, qsizetype(length));
        plist_to_bin_free(bytes);
        return result;
    }
    plist_to_xml(root.get(), &bytes, &length);
    const QByteArray result(bytes, qsizetype(length));
    plist_to_xml_free(bytes);
    return result;
}

std::optional<QVariant> read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorSlot::fill(error, path + ": " + file.errorString());
        return std::nullopt;
    }
    QString reason;
    // The reason is gathered locally so the path can be put before it; an empty file is reported
    // as an empty property list.
    auto value = fromData(file.readAll(), &reason);
    if (!value)
        ErrorSlot::fill(error, path + ": " + reason);
    return value;
}

// Gives an empty map on any failure, and a file holding an empty dictionary gives one too, so
// callers tell the two apart by the error.
QVariantMap readDictionary(const QString &path, QString *error)
{
    const auto value = read(path, error);
    if (!value)
        return {};
    if (value->typeId() != QMetaType::QVariantMap) {
        ErrorSlot::fill(error, path + ": not a dictionary");
        return {};
    }
    return value->toMap();
}

// QSaveFile writes elsewhere and replaces the file at path only on commit, so a failed write
// leaves the old file as it was.
bool write(const QString &path, const QVariant &value, QFileDevice::Permissions mode, Format format, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ErrorSlot::fill(error, path + ": " + file.errorString());
        return false;
    }
    const QByteArray bytes = toData(value, format);
    // A short write, a failed permission change or a failed commit each abandon the save;
    // cancelWriting discards what was written.
    if (file.write(bytes) != bytes.size() || !file.setPermissions(mode) || !file.commit()) {
        ErrorSlot::fill(error, path + ": " + file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace PropertyList
