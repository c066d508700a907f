/*
 * Points the engines this process starts at a pause log, through an environment variable set for
 * the object's lifetime, and reads that log to tell whether every engine child of this process
 * last reported a pause.
 */
#include "support/EnginePauses.h"

#include "platform/ProcessTable.h"
#include "support/ParentProcess.h"

#include <QFile>
#include <QSet>

#include <unistd.h>

namespace {

constexpr const char *kLogVariable = "TXRUVO_PAUSE_LOG";

}  // namespace

EnginePauses::EnginePauses(QString logPath)
    : mLogPath(std::move(logPath))
{
    qputenv(kLogVariable, QFile::encodeName(mLogPath));
}

EnginePauses::~EnginePauses() { qunsetenv(kLogVariable); }

bool EnginePauses::everyEngineWaits() const
{
    QSet<qint64> waiting;
    QFile log(mLogPath);
    if (log.open(QIODevice::ReadOnly))
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() < 2)
                continue;
            // The last line per pid wins: "12 paused" adds 12, and a later "12 " followed by any
            // other word removes it again.
            if (words.at(1) == "paused")
                waiting.insert(words.at(0).toLongLong());
            else
                waiting.remove(words.at(0).toLongLong());
        }
    // Engines of other tests run beside; this process's own are its children.
    bool anyEngine = false;
    for (const qint64 pid : ProcessTable::processIdsNamed(QStringLiteral("txruvo"))) {
        if (parentProcessOf(pid) != ::getpid())
            continue;
        if (!waiting.contains(pid))
            return false;
        anyEngine = true;
    }
    // With no engine child running this stays false, so an empty process table never counts as
    // every engine waiting.
    return anyEngine;
}
