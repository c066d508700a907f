#pragma once

#include "platform/LinkFreeRemoval.h"
#include "uninstaller/removal/RemovalPathCheck.h"
#include "uninstaller/removal/RemovalServices.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

// Removes for real, with the rights this process has, and records what it was
// asked; chosen paths need administrator rights, which it may refuse, and it
// can fail chosen paths and keep login items.
class RecordingRemovalServices : public RemovalServices
{
public:
    bool grantsRights = true;
    QSet<QString> rightsPaths;        // the user may not remove these
    QSet<QString> failingPaths;       // removal reports an error and leaves the item
    QSet<QString> silentlyKeptPaths;  // removal reports success but leaves the item
    QSet<QString> loginItems;         // program paths with a login item
    QSet<QString> stuckLoginItems;    // login items that stay
    QSet<QString> namedLoginItems;    // names of the brand's own login items
    QSet<QString> stuckNamedLoginItems;

    QList<QStringList> rightsRequests;  // each request for administrator rights, with its items
    QStringList removed;                // every path asked for, in order
    QStringList loginItemRemovals;

    bool runsAsAdministrator() const override { return false; }
    bool mayRemove(const QString &path) override { return !rightsPaths.contains(path); }
    QString removeItem(const RemovalItem &item) override
    {
        removed.append(item.path);
        if (failingPaths.contains(item.path))
            return QStringLiteral("Operation not permitted");
        if (silentlyKeptPaths.contains(item.path))
            return {};
        return LinkFreeRemoval::remove(item.anchor, item.path);
    }
    Rights removeWithRights(const QStringList &paths, QString &) override
    {
        rightsRequests.append(paths);
        if (!grantsRights)
            return Rights::NotObtained;
        for (const QString &path : paths)
            LinkFreeRemoval::remove(RemovalPathCheck::anchorOf(path), path);
        return Rights::Used;
    }
    bool removeLoginItemWithPath(const QString &programPath) override
    {
        loginItemRemovals.append(programPath);
        return stuckLoginItems.contains(programPath) ? false : loginItems.remove(programPath);
    }
    bool hasLoginItemWithPath(const QString &programPath) override { return loginItems.contains(programPath); }
    QString removeLoginItemNamed(const QString &name) override
    {
        if (stuckNamedLoginItems.contains(name))
            return QStringLiteral("/autostart/%1.desktop").arg(name);
        namedLoginItems.remove(name);
        return {};
    }
};
