#pragma once

#include "uninstaller/removal/RemovalItem.h"

#include <QString>
#include <QStringList>

// What the removal asks of the machine: removal of items with the user's own
// rights or, for those the user may not remove, with administrator rights
// asked for once; and the user's login items.
class RemovalServices
{
public:
    enum class Rights
    {
        Used,         // the items were handed to a tool with administrator rights
        NotObtained,  // the rights could not be had: nothing ran
    };

    virtual ~RemovalServices() = default;

    // True when this process itself runs with administrator rights (then it
    // removes everything itself, and stops the programs of every user).
    virtual bool runsAsAdministrator() const = 0;
    // True when this process may remove the item with its own rights.
    virtual bool mayRemove(const QString &path) = 0;
    // Removes a file, link or folder with everything below it, with this
    // process's own rights, never following a link below the item's anchor.
    // Returns why it failed, or "" (also when nothing was there).
    virtual QString removeItem(const RemovalItem &item) = 0;
    // Removes the items (a folder with everything below it) in one request for
    // administrator rights. problem gets why the tool failed, if it did.
    virtual Rights removeWithRights(const QStringList &paths, QString &problem) = 0;
    // Removes the user's login items that start this program; false when there was none.
    virtual bool removeLoginItemWithPath(const QString &programPath) = 0;
    // True while a login item of the user starts this program.
    virtual bool hasLoginItemWithPath(const QString &programPath) = 0;
    // Removes the user's login item of this name, whatever it starts. Returns
    // where it stays when it could not be removed, or "".
    virtual QString removeLoginItemNamed(const QString &name) = 0;
};
