/*
 * Keeps the first size seen for each key and adds only that size to the program's shared atomic
 * size total.
 */
#include "common/categories/Extention.h"

#include "common/categories/BoolValue.h"

namespace Extention {

void filterUnselectedEntries(QVariantMap &dictionary)
{
    dictionary.removeIf([](QVariantMap::iterator entry) { return !BoolValue::variantBoolValue(entry.value()); });
}

void setSizeObject(QVariantMap &dictionary, quint64 size, const QString &key)
{
    if (dictionary.contains(key))
        return;
    // For example, "a" set to 100 and then to 50 keeps 100 and adds only 100 to the total.
    dictionary.insert(key, size);
    sizeTotal().fetch_add(size);
}

void setTotalSizeValue(quint64 total) { sizeTotal().store(total); }

quint64 totalSizeValue() { return sizeTotal().load(); }

}  // namespace Extention
