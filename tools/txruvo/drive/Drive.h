#pragma once

#include "txruvo/drive/DriveRefusal.h"
#include "txruvo/drive/DriveTraits.h"
#include "txruvo/run/Posix.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

// A drive as a run names things on it, opened on a root folder (a backup's
// computer folder, a restore's target): what the drive keeps of names is
// applied inside its own acts (making folders, looking items up, claiming and
// giving up names), which answer a refusal where it cannot hold a name, so
// that the run asks nothing of how the drive takes names.
// A name holding a character the drive refuses is refused. On a drive that
// folds letter case, "Docs" and "docs" are one name: every name on an item's
// path must stand there in exactly the spelling given, as read from the drive
// at the act, or the item is refused naming what stands in its way. Several
// runs store into one drive at once, so the drive decides, never a run's
// memory: a folder is made (or found) and then read in its parent's listing; a
// found item's name is read in its folder's listing (kept from one read, as a
// name that stood in its spelling keeps it while every run refuses the others,
// and read again for a name it does not hold); a new name is claimed under its
// folder's lock just before a copy is named there, and refused while another
// spelling stands. Safe from several threads.
class Drive
{
public:
    // How the run tells its items and where it puts a name aside.
    struct Naming
    {
        QString verb;                                       // what an item cannot be: "stored", "restored"
        std::function<QString(const QString &)> shownPath;  // a path below the root as the user knows it
        std::function<QString()> asidePath;                 // a fresh name of the run's own on this drive
    };
    // What an act came to: done, refused (the drive cannot hold a name), or failed with `error` (errno's).
    struct Answer
    {
        std::optional<DriveRefusal> refusal;
        int error = 0;
        bool done() const { return !refusal && error == 0; }
    };
    // What a lookup found: the item, standing in exactly its spelling (with its
    // status); nothing (missing, or not to be looked at: the act that relies on
    // it meets the trouble); or a refusal.
    struct Lookup
    {
        std::optional<DriveRefusal> refusal;
        bool found = false;
        struct stat status
        {};
    };

    // A folder below the root held open (O_PATH) as it was found and judged: what is done in it
    // is done in that very folder, whatever is renamed meanwhile.
    struct HeldFolder
    {
        QString relativePath;
        UniqueFd fd;
    };
    // What a walk came to: the folder held, or why not (a level missing where none is made).
    struct Walk
    {
        Answer answer;
        bool missing = false;
        std::shared_ptr<const HeldFolder> folder;
        static Walk failed(const Answer &answer) { return {answer, false, nullptr}; }
    };

    Drive(const QString &root, const DriveTraits &traits, Naming naming);

    // What an item cannot be, as its refusals tell it ("stored", "restored").
    const QString &verb() const { return mNaming.verb; }

    // New names are claimed (claim()) before a copy is named: on a drive that folds case.
    bool claimsNames() const { return mTraits.foldsCase(); }

    // The folder at the path below the root, found there or made with `mode`
    // when missing (its parent stands); `made` tells whether this call made it.
    Answer makeFolder(const QString &relativePath, mode_t mode, bool *made = nullptr);
    // One level of a walk down from the root (TargetDrives::holdFolders): the folder `relativePath`
    // (below the root) names in the folder held open as `parentFd`, opened there without following a
    // link (O_NOFOLLOW|O_DIRECTORY) and made there with `mode` when missing, if a mode is given
    // (else the walk ends missing); `made` tells whether this call made it. It must be one no other
    // user can change: this user's or root's, and closed to others unless sticky (OwnFile); a
    // folder of another user's, one others may change or a link is refused naming it and whose it
    // is, never entered.
    Walk holdLevel(int parentFd, const QString &relativePath, std::optional<mode_t> mode, bool *made);
    // "/a", "/a/b" and "/a/b/c" of "/a/b/c" (none for ""): the folders a walk to it holds, highest first.
    static QStringList foldersDownTo(const QString &relativePath);
    // The item at the path below the root. `at`: its folder, held open since
    // makeFolder or a walk (holdLevel) answered for it, and its name there. Missing
    // when a folder on the path is.
    Lookup lookup(const QString &relativePath, const std::optional<Posix::FolderEntry> &at = std::nullopt);
    // What stands at an item's name, opened there without following a link (O_PATH|O_NOFOLLOW) and
    // judged on that descriptor: the user's own file or link, held with its status; else a refusal
    // naming what it is, whose it is and who can remove it, never to be compared, replaced or
    // written through. `gone`: nothing stands there now.
    struct Standing
    {
        std::optional<DriveRefusal> refusal;
        int error = 0;
        bool gone = false;
        UniqueFd fd;
        struct stat status
        {};
    };
    // `at`: the item's folder held open, and its name there.
    Standing holdStanding(const QString &relativePath, const Posix::FolderEntry &at) const;
    // A claim on a new item's name, held while it lives.
    struct Claim
    {
        Answer answer;
        UniqueFd folderLock;  // the item's folder, locked
    };
    // Claims a new item's name just before its copy is named there: its folder is locked, as every
    // run that names a new item there locks it, and the name looked up; refused while another
    // spelling stands there. Nothing is made at the name, so a run killed before it names the copy
    // leaves nothing there. Held until the copy is named. `at`: its folder held open, and its name there.
    Claim claim(const QString &relativePath, const std::optional<Posix::FolderEntry> &at = std::nullopt);

private:
    // Why a name met on a walk that cannot be opened as a folder is not entered: a link, a file, a
    // FIFO or a device, told with whose it is and who can remove it; none where nothing is there.
    std::optional<DriveRefusal> levelRefusal(int parentFd, const QString &relativePath) const;
    // Whether the folder, found or made, stands as a folder and (on a drive that folds case) in
    // exactly its spelling; another spelling is told with the case reason before "Not a directory".
    Answer folderStands(const QString &relativePath, bool madeHere, bool isFolder);
    std::optional<DriveRefusal> characterRefusal(QStringView relativePath) const;
    DriveRefusal caseRefusal(const QString &folder, const QString &standing) const;
    // On a drive that folds case: the name in the folder (below the root)
    // that stands for `name`: itself, another spelling, or none.
    std::optional<QString> standingName(const QString &folder, const QString &name);
    // Whether every folder of the path below the root stands in exactly its
    // spelling; a refusal names one that does not, `missing` tells one that is not there.
    std::optional<DriveRefusal> foldersStand(const QString &relativePath, bool *missing);
    QString pathOf(const QString &relativePath) const;

    const QString mRoot;
    const DriveTraits mTraits;
    const Naming mNaming;
    QMutex mLock;
    QSet<QString> mStandingFolders;         // found standing in exactly their spelling
    QHash<QString, QSet<QString>> mListed;  // folder -> the names last read from it
};
