/*
 * Turns a fuzzed property list into a keyed archive of schedules on disk. write parses the bytes
 * and puts a root that is not a dictionary under the "Schedules" key. It then passes every root
 * value through archived, which recurses through lists and dictionaries. A dictionary becomes an
 * ArchivedObject when it carries a "$class" text or sits directly in the Schedules list, where the
 * record class is the default.
 */
#include "fuzz/ScheduleArchiveInput.h"

#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"

#include <QVariantList>
#include <QVariantMap>

namespace ScheduleArchiveInput {
namespace {

const QString kRootKey = QStringLiteral("Schedules");
const QString kClassKey = QStringLiteral("$class");
const QString kRecordClass = QStringLiteral("TarnixScheduleItem");

// Declared ahead because archivedEntries and archived call each other.
QVariant archived(const QVariant &value, const QString &dictionaryClass = {});

QVariantMap archivedEntries(QVariantMap entries)
{
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        entry.value() = archived(entry.value());
    return entries;
}

QVariant archived(const QVariant &value, const QString &dictionaryClass)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList items;
        for (const QVariant &item : value.toList())
            items.append(archived(item));
        return items;
    }
    if (value.typeId() != QMetaType::QVariantMap)
        return value;
    QVariantMap entries = value.toMap();
    // take removes "$class", so it is not also kept as a field; an explicit class wins over the
    // default. For example, {"$class":"X","a":1} becomes the object X with the field a.
    const QString className = entries.contains(kClassKey) ? entries.take(kClassKey).toString() : dictionaryClass;
    if (className.isEmpty())
        return archivedEntries(entries);
    return QVariant::fromValue(KeyedArchive::ArchivedObject{className, archivedEntries(entries)});
}

}  // namespace

bool write(const QByteArray &plistBytes, const QString &archivePath)
{
    const std::optional<QVariant> list = PropertyList::fromData(plistBytes);
    if (!list)
        return false;
    QVariantMap root;
    if (list->typeId() == QMetaType::QVariantMap)
        root = list->toMap();
    else
        root.insert(kRootKey, *list);
    for (auto entry = root.begin(); entry != root.end(); ++entry) {
        // Only a list stored under "Schedules" gets the record class for its dictionaries.
        if (entry.key() != kRootKey || entry.value().typeId() != QMetaType::QVariantList) {
            entry.value() = archived(entry.value());
            continue;
        }
        QVariantList records;
        for (const QVariant &record : entry.value().toList())
            records.append(archived(record, kRecordClass));
        entry.value() = records;
    }
    return KeyedArchive::write(archivePath, root, PropertyList::kOwnerReadWrite);
}

}  // namespace ScheduleArchiveInput
