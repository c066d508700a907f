/*
 * Pauses and resumes a user's scheduled backups through small text files beside the user's
 * throttle file. A pause sets the pause flag, sets both throttle files to no bandwidth and keeps
 * the replaced limit in a separate file. pause returns that limit so resume can restore it; when
 * resume gets none, it falls back to the kept file.
 */
#include "common/scheduler/SchedulerPauseFiles.h"

#include "common/files/TextFile.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"

#include <QFile>
#include <QFileInfo>

namespace SchedulerPauseFiles {

namespace {

const QString kPaused = QStringLiteral("1");
const QString kResumed = QStringLiteral("0");
const QString kNoBandwidth = QStringLiteral("-1");
const QString kThrottleKey = QStringLiteral("BandwidthThrottleFilePath");
const QString kStorageServerThrottleKey = QStringLiteral("BandwidthThrottleFilePathForRuvo");

QString beside(const QString &file, const QString &name) { return QFileInfo(file).absolutePath() + '/' + name; }

bool reads(const QString &file, const QString &word)
{
    return TextFile::read(file).value_or(QString()).trimmed() == word;
}

}  // namespace

Files forUser(const QString &userName)
{
    // A user with the storage-server details file gets the other throttle key; all four paths then
    // sit in that throttle file's folder.
    const bool storageServer = QFileInfo::exists(UserFiles::path(FileKeys::kRuvoUserDetails, userName));
    const QString throttle = UserFiles::path(storageServer ? kStorageServerThrottleKey : kThrottleKey, userName);
    return {throttle, beside(throttle, QStringLiteral("TXThrottleB.txt")),
            beside(throttle, QStringLiteral("pause.txt")), beside(throttle, QStringLiteral("TXThrottleKept.txt"))};
}

std::optional<QString> pause(const Files &files)
{
    TextFile::write(files.pause, kPaused);
    std::optional<QString> replaced = TextFile::read(files.throttle);
    // A throttle already at no bandwidth is not a limit to keep, so pausing twice never saves -1
    // as the user's limit.
    if (replaced && replaced->trimmed() == kNoBandwidth)
        replaced.reset();
    if (replaced)
        TextFile::write(files.kept, *replaced);
    TextFile::write(files.throttle, kNoBandwidth);
    TextFile::write(files.secondThrottle, kNoBandwidth);
    return replaced;
}

void resume(const Files &files, const std::optional<QString> &replaced)
{
    TextFile::write(files.pause, kResumed);
    const std::optional<QString> limit = replaced ? replaced : TextFile::read(files.kept);
    if (limit) {
        TextFile::write(files.throttle, *limit);
        TextFile::write(files.secondThrottle, *limit);
    } else {
        QFile::remove(files.throttle);
        QFile::remove(files.secondThrottle);
    }
    QFile::remove(files.kept);
}

bool isPauseRequested(const Files &files) { return reads(files.pause, kPaused); }

// A throttle at -1 holds the job even when the pause flag is not set.
bool holdsTheJob(const Files &files) { return isPauseRequested(files) || reads(files.throttle, kNoBandwidth); }

}  // namespace SchedulerPauseFiles
