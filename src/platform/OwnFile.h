#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// A file of this user's in a folder that may hold names this user did not make
// (a note, a marker, a list, an index file): opened without following a link
// and without waiting on a FIFO, then checked on the open descriptor to be this
// user's regular file of one name, so that whatever stands at the name when it
// is opened is what is judged. Another user's file, a link, a FIFO or a device
// is refused with the reason and never read or written. The one rule of "this
// user's own file", and of this user's own folder: every module that judges
// one asks it here, on the descriptor it then acts on.
namespace OwnFile {

// What stands open at fd (an O_PATH descriptor will do), judged by the one rule.
enum class Verdict
{
    Own,         // this user's regular file of one name
    Unreadable,  // its status cannot be read; errno says why
    Foreign,     // another user's, whatever it is
    NotRegular,  // this user's, but a folder, a link, a FIFO or a device
    SecondName   // this user's regular file with another name as well
};
// The status read goes to *status when given.
Verdict verdictOf(int fd, struct stat *status = nullptr);
inline bool isOwn(int fd, struct stat *status = nullptr) { return verdictOf(fd, status) == Verdict::Own; }

// Why the file open at fd, named `path` in the reason, is not this user's own; "" when it is.
QString refusalOf(int fd, const QString &path);

// Whether the folder open at fd (an O_PATH descriptor will do) is this user's own: a folder this
// user owns. The status read goes to *status when given.
bool isOwnFolder(int fd, struct stat *status = nullptr);

// Whether the owner of what the status describes is one no other user can be: this user or root.
bool hasTrustedOwner(const struct stat &status);

// Whether a user other than this one and root may add, rename or remove entries in the folder open
// at fd (an O_PATH descriptor will do), whose status is given: group or others may write in it and it
// is not sticky (a sticky folder keeps each entry its owner's). Group write counts but for this user's
// private group (named as the user, with no other member, nor any other account's primary group),
// which a umask of 002 gives every folder.
// Where the folder has an access list, its group bits are the list's mask: then any entry for a named
// user, a named group or the owning group (but this user, root and the private group) that grants
// write within the mask counts.
bool othersMayChange(int fd, const struct stat &folder);

// Who owns what the status describes, as told to the user: "ann, user id 1000", or the id alone.
QString ownerText(const struct stat &status);

// How every refusal tells what stands in the way, from the status read on the thing itself:
// what it is ("a file", "a link", "a FIFO", "a folder", "a special file"),
QString kindText(const struct stat &status);
// whose it is ("yours", "root's", "another user's (ann, user id 1000)"),
QString whoseText(const struct stat &status);
// and who can remove it from the folder open at folderFd (an O_PATH descriptor will do): "you" where
// this user owns that folder, or may write in it and, when it is sticky, owns the entry; else "an
// administrator" for root's or this user's own, and "that user or an administrator" for another's.
QString removerText(const struct stat &status, int folderFd);
// What stands at the path, told without opening it (kindText, ownerText): "a FIFO of ann, user id 1000,
// mode 0644"; "nothing" when nothing does. For a reason that says whose a refused file is.
QString standingAt(const QString &path);
// Who can remove what stands at the path (removerText), told without opening it.
QString removerOf(const QString &path);

// Gives what stands open at fd (an O_PATH descriptor will do) the permission bits: a path
// descriptor takes no fchmod, but its /proc link names the very file or folder it holds. False
// where it cannot, as on a drive that keeps no modes.
bool setMode(int fd, mode_t mode);

struct Content
{
    enum class State
    {
        Absent,
        Read,
        Refused,    // what stands at the name is not this user's own file
        Unreadable  // this user's file, or what stands there, cannot be read: an error, or too long
    };
    State state = State::Absent;
    QByteArray bytes;   // Read: the whole file
    QString reason;     // Refused, Unreadable: why, naming the file
    mode_t mode = 0;    // Read: the file's permission bits
    bool link = false;  // Refused: a link stands at the name
};

// Reads the file whole when it holds at most `limit` bytes; a longer one is refused.
Content read(const QString &path, qint64 limit);

// Adds the bytes at the end of the file, made 0600 when missing. False with the reason.
bool append(const QString &path, const QByteArray &bytes, QString *reason);

enum class Made
{
    Made,
    Exists,  // something stands at the name already; nothing was written
    Failed   // the reason says why
};

// Makes the file 0600 with the bytes, only where nothing stands at the name.
Made makeNew(const QString &path, const QByteArray &bytes, QString *reason);

}  // namespace OwnFile
