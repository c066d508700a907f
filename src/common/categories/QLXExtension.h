#pragma once

#include <QList>
#include <QString>

// Finding the programs of this product by name. Stopping them is the
// uninstaller's ProcessStopper, which asks each one and forces it after a grace.
namespace QLXExtension {

// Ids of the current user's processes whose program is exactly this name,
// in ascending order; never this process itself.
QList<qint64> getAllProcessIDsWithName(const QString &name);

}  // namespace QLXExtension
