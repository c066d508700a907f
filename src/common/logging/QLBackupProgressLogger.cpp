/*
 * Buffers log text in four buffers: backup session, session, interactive trace and daemon trace,
 * each with its own lock and current destination file. A buffer is written out through LogFile
 * when a flush is asked, when its text reaches kFlushThreshold, when lines for another file
 * arrive, and at destruction. The public methods pick the buffer and look up the destination in
 * the text table, then format the line.
 */
#include "common/logging/QLBackupProgressLogger.h"

#include "common/logging/LogFile.h"
#include "common/logging/QLLogger.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathStandardizer.h"

#include <QCoreApplication>

namespace {

// Example: the message "done" becomes "<logDate> : done \n".
QString traceLine(const QString &message) { return QLLogger::logDate() + " : " + message + " \n"; }

QString standardizedLogPath(const QString &key) { return PathStandardizer::standardizePath(QLLocalizedString(key)); }

}  // namespace

// Writes out whatever is still below the threshold, so buffered lines are not lost when the logger
// ends.
QLBackupProgressLogger::~QLBackupProgressLogger() { flushAll(); }

void QLBackupProgressLogger::writeOut(Buffer &buffer)
{
    QMutexLocker lock(&buffer.lock);
    if (!buffer.text.isEmpty())
        LogFile::writeToFile(buffer.destination, buffer.text);
    // The text is cleared whatever writeToFile did, so each buffered line goes out at most once.
    buffer.text.clear();
}

void QLBackupProgressLogger::append(Buffer &buffer, const QString &line, const QString &destination, bool flush)
{
    QMutexLocker lock(&buffer.lock);
    // Lines meant for another file go out before the new ones come in.
    if (!buffer.text.isEmpty() && buffer.destination != destination)
        writeOut(buffer);
    // Example: with lines buffered for file A, a line for file B first sends A's lines to A, and
    // the B line then starts the buffer anew.
    buffer.destination = destination;
    buffer.text += line;
    // Without a flush, lines wait until the text reaches kFlushThreshold characters, or until a
    // later switch or flush.
    if (flush || buffer.text.size() >= kFlushThreshold)
        writeOut(buffer);
}

void QLBackupProgressLogger::appendSessionLine(const QString &line, const QString &destination, bool flush)
{
    append(mProgressedBackupFilesNames, line, destination, flush);
}

void QLBackupProgressLogger::logDaemonSession(const QString &message, bool flush)
{
    appendSessionLine(QLLogger::typedLine(QLLogger::Information, message),
                      QLLocalizedString(QStringLiteral("ScheduledBackupLog")), flush);
}

void QLBackupProgressLogger::logSyncInteractiveSession(const QString &message, bool flush)
{
    appendSessionLine(QLLogger::typedLine(QLLogger::Information, message),
                      standardizedLogPath(QStringLiteral("SyncInteractiveSessionLog")), flush);
}

void QLBackupProgressLogger::logQuellonSession(const QString &message, bool flush)
{
    appendSessionLine(QLLogger::typedLine(QLLogger::Information, message),
                      QLLocalizedString(QStringLiteral("InteractiveSessionLog")), flush);
}

void QLBackupProgressLogger::writeSessionLog(const QString &message, const QString &file, bool flush)
{
    Buffer &buffer = mProgressedSessionFilesNames;
    QMutexLocker lock(&buffer.lock);
    // A null message is a flush request for `file`: lines for another file go to theirs first,
    // then the buffer is written to `file`, even when flush is false.
    if (message.isNull()) {
        if (!buffer.text.isEmpty() && buffer.destination != file)
            writeOut(buffer);
        buffer.destination = file;
        writeOut(buffer);
        return;
    }
    // Stamped with the injected clock, as "[<logDate>] message \n".
    append(buffer, '[' + QLLogger::logDate(mClock()) + "] " + message + " \n", file, flush);
}

void QLBackupProgressLogger::logInteractiveTrace(const QString &message, bool flush)
{
    Buffer &buffer = mInteractiveTraceMsgs;
    const QString destination = standardizedLogPath(FileKeys::kInteractiveTraceFilePath);
    QMutexLocker lock(&buffer.lock);
    if (!message.isNull()) {
        append(buffer, traceLine(message), destination, flush);
        return;
    }
    // A null message writes the buffer out only when a flush is asked; otherwise it does nothing.
    if (flush) {
        buffer.destination = destination;
        writeOut(buffer);
    }
}

void QLBackupProgressLogger::logDaemonTrace(const QString &message, bool flush)
{
    if (message.isNull())
        return;  // a null message never writes the background-job buffer out
    QString line = traceLine(message);
    const QString mapped = QLLogger::mappedUserName();
    // The mapped user name is replaced case-insensitively with the actual one before the line is
    // buffered.
    if (!mapped.isEmpty())
        line.replace(mapped, QLLogger::actualUserName(), Qt::CaseInsensitive);
    // An empty but non-null message adds no text, but it can still switch the destination and
    // trigger a flush.
    append(mDaemonTraceMsgs, message.isEmpty() ? QString() : line, QLLocalizedString(FileKeys::kDaemonTraceFilePath),
           flush);
}

void QLBackupProgressLogger::flushAll()
{
    // All four buffers are written out, each under its own lock.
    for (Buffer *buffer :
         {&mProgressedBackupFilesNames, &mProgressedSessionFilesNames, &mInteractiveTraceMsgs, &mDaemonTraceMsgs})
        writeOut(*buffer);
}
