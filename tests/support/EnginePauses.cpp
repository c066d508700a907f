#include "support/EnginePauses.h"

#include "platform/ProcessTable.h"

#include <QFile>
#include <QSet>

#include <unistd.h>

namespace {

constexpr const char *kLogVariable = "TXRUVO_PAUSE_LOG";

// The parent of a process, from /proc/<pid>/stat (the fourth field, after the name in parentheses).
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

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
            if (words.at(1) == "paused")
                waiting.insert(words.at(0).toLongLong());
            else
                waiting.remove(words.at(0).toLongLong());
        }
    // Engines of other tests run beside; this process's own are its children.
    bool anyEngine = false;
    for (const qint64 pid : ProcessTable::processIdsNamed(QStringLiteral("txruvo"))) {
        if (parentOf(pid) != ::getpid())
            continue;
        if (!waiting.contains(pid))
            return false;
        anyEngine = true;
    }
    return anyEngine;
}
