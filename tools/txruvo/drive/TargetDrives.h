#pragma once

#include "txruvo/drive/Drive.h"
#include "txruvo/drive/DriveRefusal.h"
#include "txruvo/drive/DriveTraits.h"

#include "platform/FileSystemKind.h"
#include "platform/UniqueFd.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <sys/types.h>

// The drives a restore writes into, each by its own rules. A restore to the original places
// starts at "/" and lands in folders of every drive mounted below it (a stick's exFAT beside the
// system disk), so what a drive keeps and how it takes names is learned for each drive, at the
// first folder of a walk held on it, never once for the target: its kind from the mount table,
// read on that folder's descriptor, and what it keeps, by a probe there where its kind does not
// tell. A drive whose driver does not keep what is written to files
// (FileSystemKind::keepsFilesWritten) is refused as a whole, before anything is made, probed or
// written there: every item that would land on it fails with the reason.
// The names on a walk are judged by the drive each lies on: a level's name by the drive of the
// folder above it. Safe from several threads.
class TargetDrives
{
public:
    // One drive below the target, as the run restores into it.
    struct Rules
    {
        FileSystemKind kind;
        DriveTraits traits;
        std::unique_ptr<Drive> drive;         // names below the target, by this drive's rules
        UniqueFd folder;                      // the first folder held on it, open for reading (its file system's syncs)
        QString folderPath;                   // that folder, below the target
        std::optional<DriveRefusal> refusal;  // set where nothing may be written
    };
    struct Hooks
    {
        Drive::Naming naming;  // but for its asidePath: each drive's is a name of probePath's
        // A fresh name of the run's own in the folder open as the descriptor (below the target: the
        // path), for a probe or a name put aside; empty where none can be made.
        std::function<QString(int folderFd, const QString &folderPath)> probePath;
        // Each drive as it is learned, once: what the run tells of it.
        std::function<void(const Rules &rules, const QString &shownPath)> learned;
    };

    TargetDrives(const QString &target, Hooks hooks);

    // Every folder of the path below the target, walked down from the target held open as `rootFd`
    // (Drive::holdLevel, each level by the rules of the drive its name lies on) and made there with
    // `mode` when missing, if a mode is given. A level on a refused drive is never made or entered:
    // the walk fails with its drive's refusal. `made` gets the folders this call made, highest first.
    Drive::Walk holdFolders(int rootFd, const QString &relativePath, std::optional<mode_t> mode,
                            QStringList *made = nullptr);
    // The rules of the drive the folder lies on, held by a walk; none, with errno, when they cannot be learned.
    const Rules *rulesOf(const Drive::HeldFolder &folder);
    // Whether each drive the run may write to still holds, at its path, the folder it was learned at
    // (not taken away or moved meanwhile).
    bool inPlace() const;

private:
    // The rules of the drive of the folder, first held on it; none, with errno, when it cannot be read.
    std::unique_ptr<const Rules> learn(const Drive::HeldFolder &folder);

    const QString mTarget;
    const Hooks mHooks;
    mutable QMutex mLock;
    std::map<dev_t, std::unique_ptr<const Rules>> mDrives;  // by the device of their folders
};
