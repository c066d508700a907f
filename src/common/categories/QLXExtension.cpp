/*
 * Looks up process ids by exact program name.
 */
#include "common/categories/QLXExtension.h"

#include "platform/ProcessTable.h"

namespace QLXExtension {

QList<qint64> getAllProcessIDsWithName(const QString &name) { return ProcessTable::processIdsNamed(name); }

}  // namespace QLXExtension
