#pragma once

#include "txruvo/drive/PrivateFile.h"

#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>

// A folder that holds the engine's own files about a user of the drive
// (".txruvo-account-<user>", ".txruvo-folder-<user>"). They live in the user
// folders ("<brand folder>/<user folder>/…"): the brand folder is shared by
// the machine's users, a user folder is its owner's alone. A file there
// counts only when it is this user's own file (OwnFile's rule), reached
// without following a link; anything else at its name was put there by
// someone else. In this user's own folder a second name is this user's too.
class UserFolderFiles
{
public:
    enum class Owner
    {
        Own,       // this user's: its files may be read, written and replaced
        Missing,   // nothing at the path
        Foreign,   // another user's: nothing of this user's is kept there
        NotFolder  // a link or a file stands at the path: never followed
    };
    // What to do with something at a name that is not this user's own file.
    enum class Stranger
    {
        Remove,  // in this user's own folder: it is removed and the name is free
        Ignore   // in a shared folder: it is not this user's, so nothing is there for it
    };
    struct Found
    {
        std::optional<QByteArray> content;  // this user's own regular file
        QString trouble;                    // why what stands at the name cannot be read; empty: nothing there
    };

    // Opens the folder without following a link.
    explicit UserFolderFiles(const QString &folder);

    // This user's own folder is narrowed when others may write in it (a file
    // system that keeps no modes does not take it; its files are all the
    // mounting user's then).
    void narrow() const;

    Owner owner() const { return mOwner; }
    // The folder's status as it was opened, its owner as the drive shows it.
    const struct stat &status() const { return mStatus; }
    const QString &folder() const { return mFolder; }
    QString pathOf(const QString &name) const { return mFolder + u'/' + name; }

    Found read(const QString &name, Stranger stranger) const;
    // Writes through a fresh draft (see PrivateFile::writeAt); own folders only.
    PrivateFile::Placed write(const QString &name, const QByteArray &content, bool replace, QString *error) const;
    // Removes this user's own regular file at the name; anything else stays.
    void removeOwn(const QString &name) const;

private:
    // Whether a file of the verdict counts as this user's own file in this folder.
    bool isOwnHere(OwnFile::Verdict verdict) const;

    QString mFolder;
    UniqueFd mFd;
    Owner mOwner = Owner::Missing;
    struct stat mStatus
    {};
};
