#pragma once

#include <QFile>
#include <QString>

// The parent of a process, from /proc/<pid>/stat ("pid (name) state ppid …": the name may hold
// spaces and brackets, so the fields are read after its last closing bracket); -1 when it is gone.
inline qint64 parentProcessOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}
