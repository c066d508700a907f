/*
 * Maps the status file's one word to whether every schedule is disabled, and writes "0" or "1"
 * back through TextFile, warning when the write fails.
 */
#include "common/scheduler/SchedulerStatusFile.h"

#include "common/files/TextFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"

#include <QtDebug>

namespace SchedulerStatusFile {

namespace {

const QString kDisabled = QStringLiteral("0");
const QString kEnabled = QStringLiteral("1");

}  // namespace

QString path() { return QLLocalizedString(FileKeys::kSchedulerStatus); }

bool isDisabled(const QString &text) { return text.trimmed() == kDisabled; }

// A missing or unreadable file becomes an empty string, which is not "0", so the schedules count
// as enabled.
bool areAllSchedulesDisabled(const QString &file) { return isDisabled(TextFile::read(file).value_or(QString())); }

bool write(bool disabled, const QString &file)
{
    if (TextFile::write(file, disabled ? kDisabled : kEnabled))
        return true;
    qWarning().noquote() << "the scheduler's status could not be written to" << file;
    return false;
}

}  // namespace SchedulerStatusFile
