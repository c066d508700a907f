/*
 * Test doubles for the cleanup controller's index, deleter and view. Each records what it is given
 * so tests can assert on it. FakeIndex filters its entries by path and can be made unreadable or
 * made to block. FakeDeleter only stores its arguments and never raises delete events, so tests or
 * a real deleter drive those. FakeCleanupView mirrors window and indicator state in flags.
 */
#pragma once

#include "../now/BackupNowFakes.h"

#include "client/backup/cleanup/ArchiveCleanupDeleter.h"
#include "client/backup/cleanup/ArchiveCleanupIndex.h"
#include "client/backup/cleanup/ArchiveCleanupView.h"

#include <QStringList>

#include <functional>
#include <optional>

class FakeIndex : public ArchiveCleanupIndex
{
public:
    std::optional<QStringList> getAllEntriesFromMainDBWithPathLike(const QString &indexPath,
                                                                   const QString &computerFolder) override
    {
        // The computer folder is recorded and the hook runs before the unreadable check, so both
        // happen even for a failing lookup.
        lookupFolders.append(computerFolder);
        if (lookupStarted)
            lookupStarted();
        if (unreadable)
            return std::nullopt;
        QStringList found;
        // An entry matches the path exactly or sits below it after a '/', so "/a/bc" does not
        // match "/a/b".
        for (const QString &entry : entries)
            if (entry == indexPath || entry.startsWith(indexPath + '/'))
                found.append(entry);
        return found;
    }
    void addFileToDelete(const QString &indexPath) override { removed.append(indexPath); }

    QStringList entries;
    QStringList removed;
    QStringList lookupFolders;  // the computer folder of each lookup
    // The hook runs on the caller's thread, which is the scan thread during a scan, so blocking in
    // it holds the scan.
    std::function<void()> lookupStarted;
    bool unreadable = false;
};

class FakeDeleter : public ArchiveCleanupDeleter
{
public:
    void startDelete(const QString &to, const QString &folder, const QStringList &paths,
                     ArchiveCleanupDeleteEvents &) override
    {
        destination = to;
        computerFolder = folder;
        items = paths;
    }
    QString destination;
    QString computerFolder;
    QStringList items;
};

class FakeCleanupView : public ArchiveCleanupView
{
public:
    void showMessageWindow() override { messageOpen = true; }
    void closeMessageWindow() override { messageOpen = false; }
    void setPreparingListShown(bool shown) override { preparing = shown; }
    void showListWindow(const QString &paths) override
    {
        listOpen = true;
        text = paths;
    }
    // listText returns whatever a test wrote to text, which is how the user's edits are faked.
    QString listText() const override { return text; }
    void closeListWindow() override { listOpen = false; }
    void setDeletingShown(bool shown) override { deleting = shown; }

    bool messageOpen = false;
    bool preparing = false;
    bool listOpen = false;
    QString text;
    bool deleting = false;
};
