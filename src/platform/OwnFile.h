#pragma once

#include <QByteArray>
#include <QString>

// A small file of this user's in a folder that may hold names this user did not
// make (a note, a marker): opened without following a link and without waiting
// on a FIFO, then checked on the open descriptor to be this user's regular file
// of one name, so that whatever stands at the name when it is opened is what is
// judged. Another user's file, a link, a FIFO or a device is refused with the
// reason and never read or written.
namespace OwnFile {

struct Content
{
    enum class State
    {
        Absent,
        Read,
        Refused
    };
    State state = State::Absent;
    QByteArray bytes;  // Read: the whole file
    QString reason;    // Refused: why, naming the file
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
