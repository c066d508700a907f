/*
 * Buffers interactive and daemon trace lines in memory and writes each buffer to its file when it
 * reaches kFlushThreshold, when a caller asks to flush, and once more on destruction. Each line
 * carries the injected clock's date and passes through MonitorLogger::rewrite.
 */
#include "monitor/logs/MonitorProgressLogger.h"

#include "common/logging/LogFile.h"
#include "common/logging/QLLogger.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "monitor/logs/MonitorLogger.h"

MonitorProgressLogger::~MonitorProgressLogger()
{
    // Lines still buffered reach the files only here.
    LogFile::writeToFile(QLLocalizedString(FileKeys::kInteractiveTraceFilePath), mInteractiveTrace.text);
    LogFile::writeToFile(QLLocalizedString(FileKeys::kDaemonTraceFilePath), mDaemonTrace.text);
}

void MonitorProgressLogger::logInteractiveTrace(const QString &message, bool flush)
{
    append(mInteractiveTrace, FileKeys::kInteractiveTraceFilePath, message, flush);
}

void MonitorProgressLogger::logDaemonTrace(const QString &message, bool flush)
{
    // Empty daemon messages are dropped, while interactive ones are dropped only when null.
    if (!message.isEmpty())
        append(mDaemonTrace, FileKeys::kDaemonTraceFilePath, message, flush);
}

void MonitorProgressLogger::append(Buffer &buffer, const QString &key, const QString &message, bool flush)
{
    if (message.isNull())
        return;
    // A lock where the monitor's build hands the append to the main thread: either keeps lines whole.
    const std::lock_guard guard(buffer.lock);
    buffer.text += MonitorLogger::rewrite(QLLogger::logDate(mClock()) + " : " + message + " \n");
    // The buffer is cleared only after its text is handed to the file, still under the lock.
    if (buffer.text.size() >= kFlushThreshold || flush) {
        LogFile::writeToFile(QLLocalizedString(key), buffer.text);
        buffer.text.clear();
    }
}
