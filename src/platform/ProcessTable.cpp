/*
 * Lists processes by reading /proc: each numeric entry is one process id, its owner is the owner
 * of that entry, and its program is the target of its "exe" link. processes() gathers them in id
 * order through process(), and the lookups by name or path filter that list, leaving this process
 * out. terminateProcessesNamed looks each matching id up again just before signalling it.
 */
#include "platform/ProcessTable.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcessTable {
namespace {

const QString kProcRoot = QStringLiteral("/proc");

QString readLink(const QString &path)
{
    // readlink does not add a terminating zero, so the length it returns sets the size.
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
    // Failure or an empty target: kernel threads and zombies have no executable and are skipped.
    if (length <= 0)
        return {};
    target.truncate(length);
    QString text = QFile::decodeName(target);
    // An executable replaced or removed since the start still names the program.
    static const QString kDeleted = QStringLiteral(" (deleted)");
    if (text.endsWith(kDeleted))
        text.chop(kDeleted.size());
    return text;
}

bool ownedAsAsked(const QString &processFolder, Owners owners)
{
    struct stat info
    {};
    // A process that ended meanwhile has no folder and is left out.
    if (::stat(QFile::encodeName(processFolder).constData(), &info) != 0)
        return false;
    return owners == Owners::EveryUser || info.st_uid == ::geteuid();
}

}  // namespace

std::optional<Process> process(qint64 pid, Owners owners)
{
    if (pid <= 0)
        return std::nullopt;
    const QString folder = kProcRoot + '/' + QString::number(pid);
    if (!ownedAsAsked(folder, owners))
        return std::nullopt;
    const QString executable = readLink(folder + "/exe");
    if (executable.isEmpty())
        return std::nullopt;
    // The name is the last part of the path after its final slash.
    return Process{pid, executable.section('/', -1), executable};
}

namespace {

QList<Process> processes(Owners owners)
{
    QList<qint64> ids;
    // Only numeric entries of /proc are processes; the others are skipped.
    for (const QString &entry : QDir(kProcRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (isNumber)
            ids.append(pid);
    }
    // Sorting gives the ascending order userProcesses() promises.
    std::sort(ids.begin(), ids.end());
    QList<Process> found;
    for (const qint64 pid : ids) {
        if (auto running = process(pid, owners))
            found.append(*running);
    }
    return found;
}

}  // namespace

QList<Process> userProcesses() { return processes(Owners::CurrentUser); }

namespace {

QList<qint64> processIdsWhere(Owners owners, const std::function<bool(const Process &)> &matches)
{
    QList<qint64> ids;
    const qint64 self = ::getpid();
    for (const Process &candidate : processes(owners)) {
        if (candidate.pid != self && matches(candidate))
            ids.append(candidate.pid);
    }
    return ids;
}

}  // namespace

QList<qint64> processIdsNamed(const QString &name, Owners owners)
{
    if (name.isEmpty())
        return {};
    return processIdsWhere(owners, [&](const Process &candidate) { return candidate.name == name; });
}

QList<qint64> processIdsRunning(const QString &executablePath, Owners owners)
{
    if (executablePath.isEmpty())
        return {};
    return processIdsWhere(owners,
                           [&](const Process &candidate) { return candidate.executablePath == executablePath; });
}

int terminateProcessesNamed(const QString &name)
{
    int signalled = 0;
    for (const qint64 pid : processIdsNamed(name)) {
        const auto current = process(pid);
        // Only the current user's process still bearing the name is signalled, and it is counted
        // only when kill succeeds.
        if (current && current->name == name && ::kill(pid_t(pid), SIGTERM) == 0)
            ++signalled;
    }
    return signalled;
}

}  // namespace ProcessTable
