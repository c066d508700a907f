#include "common/logging/ScheduledJobLog.h"

#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace ScheduledJobLog {

namespace {

const QString kPrefix = QStringLiteral("Backup ");
const QString kNameTime = QStringLiteral("MM-dd-yyyy-HH-mm-ss");
// Far more than a first line takes.
constexpr qsizetype kFirstLineLimit = 4096;

// The first line of the user's own file at the path; none when it is not the user's or cannot be read.
std::optional<QString> readFirstLine(const QString &path)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid() || !OwnFile::isOwn(fd.get()))
        return std::nullopt;
    QByteArray bytes(kFirstLineLimit, Qt::Uninitialized);
    const ssize_t count = ::read(fd.get(), bytes.data(), size_t(bytes.size()));
    if (count < 0)
        return std::nullopt;
    bytes.truncate(count);
    return QString::fromUtf8(bytes.left(bytes.indexOf('\n')));
}

}  // namespace

QString newPath(const QString &folder, const QDateTime &start)
{
    return QDir(folder).filePath(kPrefix + start.toString(kNameTime));
}

QString firstLine(const QString &account, const QString &startStamp)
{
    return QStringLiteral("Scheduled backup of %1 started at %2").arg(account, startStamp);
}

std::optional<Run> newestOf(const QString &folder, const QString &account)
{
    QList<Run> runs;
    for (const QString &name : QDir(folder).entryList({kPrefix + u'*'}, QDir::Files | QDir::System)) {
        const QDateTime began = QDateTime::fromString(name.mid(kPrefix.size()), kNameTime);
        if (began.isValid())
            runs.append({began, QDir(folder).filePath(name)});
    }
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.began > b.began; });
    // The line follows the session log's time stamp.
    const QString ofAccount = firstLine(account, QString());
    for (const Run &run : runs)
        if (readFirstLine(run.path).value_or(QString()).contains(ofAccount))
            return run;
    return std::nullopt;
}

}  // namespace ScheduledJobLog
