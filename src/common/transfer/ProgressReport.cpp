/*
 * Turns a progress report into text and into a dictionary. One table holds each field's key in the
 * enum's order, and a second copy sorted by key lets the dictionary be built by appending. A file
 * size set as a byte count is formatted only when its value is read.
 */
#include "common/transfer/ProgressReport.h"

#include "common/utility/QLUtility.h"

#include <algorithm>
#include <map>

namespace {

// A key paired with the field it names, so the pairs can be sorted by key and still know their
// field.
struct NamedField
{
    QString key;
    ProgressReport::Field field;
};

// The key of each field, indexed by the enum value: this order must stay that of
// ProgressReport::Field, or every key lands on the wrong field.
const std::array<QString, ProgressReport::FieldCount> &keysByField()
{
    static const std::array<QString, ProgressReport::FieldCount> keys = {
        QStringLiteral("totalFileCount"), QStringLiteral("fileTransferedStatus"),
        QStringLiteral("encFilename"),    QStringLiteral("mpcName"),
        QStringLiteral("folderID"),       QStringLiteral("filename"),
        QStringLiteral("relativePath"),   QStringLiteral("filesize"),
        QStringLiteral("tansferMode"),    QStringLiteral("percentage"),
        QStringLiteral("totalsize"),      QStringLiteral("cumulativetransfersize"),
        QStringLiteral("transferSpeed"),  QStringLiteral("speed"),
        QStringLiteral("estimatedTime"),  QStringLiteral("VersionNumber"),
    };
    return keys;
}

// Every field under its key, sorted as the dictionary sorts its keys.
const std::array<NamedField, ProgressReport::FieldCount> &fieldsInKeyOrder()
{
    static const auto sorted = [] {
        std::array<NamedField, ProgressReport::FieldCount> fields;
        for (int field = 0; field < ProgressReport::FieldCount; ++field)
            fields[field] = {keysByField()[field], ProgressReport::Field(field)};
        // QString's < compares UTF-16 code units, so "VersionNumber" sorts before every lower-case
        // key.
        std::sort(fields.begin(), fields.end(), [](const NamedField &a, const NamedField &b) { return a.key < b.key; });
        return fields;
    }();
    return sorted;
}

}  // namespace

QString ProgressReport::value(Field field) const
{
    // Only one form of Filesize is held at a time, since set() clears the byte count and
    // setFileSize clears the text; a byte count is formatted anew on each read.
    if (field == Filesize && mFileBytes)
        return QLUtility::formatedFileSizeAsString(*mFileBytes);
    return mFields[field].value_or(QString());
}

bool ProgressReport::isEmpty() const
{
    return !mFileBytes &&
           std::none_of(mFields.begin(), mFields.end(), [](const std::optional<QString> &f) { return f.has_value(); });
}

QVariantMap ProgressReport::toMap() const
{
    std::map<QString, QVariant> map;
    for (const NamedField &each : fieldsInKeyOrder())
        if (has(each.field))
            map.emplace_hint(map.end(), each.key, value(each.field));
    return QVariantMap(std::move(map));
}
