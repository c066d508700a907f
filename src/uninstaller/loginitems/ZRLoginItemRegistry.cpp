/*
 * Finds and removes the user's login items through the LoginItems store it holds by reference,
 * either by the program an item starts or by the item's name. Both path-based methods walk the
 * store's current list and test each item with sameProgram. Removal by name reports the entry's
 * file only when it survives the removal.
 */
#include "uninstaller/loginitems/ZRLoginItemRegistry.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace {

bool sameProgram(const QString &itemProgram, const QString &programPath)
{
    std::error_code error;
    const bool equivalent = std::filesystem::equivalent(QFile::encodeName(itemProgram).toStdString(),
                                                        QFile::encodeName(programPath).toStdString(), error);
    // When the comparison of the two files reports an error, as in the header's case of a program
    // already removed, the cleaned path texts decide instead, so "/opt/zr/../zr/app" still matches
    // "/opt/zr/app".
    return error ? QDir::cleanPath(itemProgram) == QDir::cleanPath(programPath) : equivalent;
}

}  // namespace

bool ZRLoginItemRegistry::removeLoginItemWithPath(const QString &programPath)
{
    bool removed = false;
    for (const LoginItems::Item &item : mItems.list()) {
        // Every matching item is removed; keeping removed after the || means a call to remove is
        // never skipped once an earlier one succeeded.
        if (sameProgram(item.programPath, programPath))
            removed = mItems.remove(item.name) || removed;
    }
    return removed;
}

bool ZRLoginItemRegistry::hasLoginItemWithPath(const QString &programPath) const
{
    for (const LoginItems::Item &item : mItems.list()) {
        if (sameProgram(item.programPath, programPath))
            return true;
    }
    return false;
}

QString ZRLoginItemRegistry::removeLoginItemNamed(const QString &name)
{
    mItems.remove(name);  // false only says there was none
    return mItems.exists(name) ? mItems.entryPath(name) : QString();
}
