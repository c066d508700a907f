/*
 * Writes lines to a descriptor in one of two ways. Each line can go out at once, shaped by the
 * scenario's distortions. After holdLines(), lines are instead gathered and written together when
 * 64 KiB wait or the first has waited the hold. writeLine() picks the path, and held lines skip
 * the distortions. writeHeldLines() takes lines that already end in breaks, with their own start
 * time. flush() and the destructor empty the buffer, and writeAll() loops until every byte is out
 * or a write fails.
 */
#include "txruvo/lines/LineWriter.h"

#include "txruvo/run/Scenario.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Held lines are written once this many bytes wait.
constexpr qsizetype kHeldBytes = 64 * 1024;

// Where to cut a line in two: inside its first multi-byte UTF-8 sequence, so
// the reader must join the halves before it can decode; else in the middle.
qsizetype splitPoint(const QByteArray &line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A byte of 0xC0 or above starts a multi-byte sequence; cutting right after it leaves its
        // continuation bytes for the second write. For "aé\n" (61 C3 A9 0A) the cut is at 2.
        if (quint8(line.at(i)) >= 0xC0)
            return i + 1;
    }
    // With no such byte the cut is the middle: a 5-byte line is cut after 2 bytes.
    return line.size() / 2;
}

}  // namespace

LineWriter::LineWriter(int fd)
    : mFd(fd)
{}

LineWriter::~LineWriter()
{
    // Held lines go out before the descriptor is closed, whether it is owned or not.
    flush();
    if (mOwnsFd)
        ::close(mFd);
}

bool LineWriter::openFile(const QString &path, QString *error)
{
    // The file is truncated once at open; O_APPEND then puts each write at its end.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    mFd = fd;
    mOwnsFd = true;
    return true;
}

void LineWriter::writeLine(const QByteArray &line)
{
    if (mHold) {
        writeHeldLines(line + '\n', std::chrono::steady_clock::now());
        return;
    }
    // With omitFinalNewline, the previous line's break is owed and sent in front of this line, so
    // the output never ends in a break: lines a and b go out as "a" and "\nb".
    QByteArray bytes = mLineBreakOwed ? '\n' + line : line;
    const bool holdBreak = mScenario && mScenario->omitFinalNewline;
    if (!holdBreak)
        bytes += '\n';
    mLineBreakOwed = holdBreak;
    if (mScenario && mScenario->splitWrites) {
        const qsizetype cut = splitPoint(bytes);
        writeAll(bytes.left(cut));
        QThread::msleep(ulong(mScenario->splitDelayMs));
        writeAll(bytes.mid(cut));
    } else {
        writeAll(bytes);
    }
    if (mScenario && mScenario->lineDelayMs > 0)
        QThread::msleep(ulong(mScenario->lineDelayMs));
}

void LineWriter::writeHeldLines(const QByteArray &lines, std::chrono::steady_clock::time_point firstHeldAt)
{
    if (!mHold) {
        writeAll(lines);
        return;
    }
    // The first lines of a batch reserve room for a full batch plus themselves and start its
    // clock.
    if (mHeld.isEmpty()) {
        mHeld.reserve(kHeldBytes + lines.size());
        mFirstHeldAt = firstHeldAt;
    }
    // The oldest start wins, so lines handed in with an earlier firstHeldAt make the batch due
    // sooner.
    mFirstHeldAt = std::min(mFirstHeldAt, firstHeldAt);
    mHeld += lines;
    // Otherwise the lines wait for a later call, isDue() or flush().
    if (mHeld.size() >= kHeldBytes || isDue())
        flush();
}

bool LineWriter::isDue() const
{
    // The && order means mHold is only dereferenced when holding.
    return !mHeld.isEmpty() && mHold && std::chrono::steady_clock::now() - mFirstHeldAt >= *mHold;
}

void LineWriter::flush()
{
    if (mHeld.isEmpty())
        return;
    writeAll(mHeld);
    mHeld.truncate(0);  // keeps its room for the next lines
}

void LineWriter::writeAll(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(mFd, data, size_t(left));
        // A write interrupted by a signal is retried.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;  // the reader is gone; nothing more can be told
        // A partial write moves past what went out and writes the rest.
        data += written;
        left -= written;
    }
}
