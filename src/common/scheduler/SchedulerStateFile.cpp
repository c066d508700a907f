/*
 * Reads and writes the scheduler's one-word state file through TextFile, trimming each word on
 * reading so that requestOf can match it exactly against the four known words.
 */
#include "common/scheduler/SchedulerStateFile.h"

#include "common/files/TextFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"

#include <QFile>
#include <QtDebug>

namespace SchedulerStateFile {

QString path() { return QLLocalizedString(FileKeys::kSchedulerState); }

std::optional<QString> read(const QString &file)
{
    std::optional<QString> word = TextFile::read(file);
    if (word)
        *word = word->trimmed();
    return word;
}

// An empty optional equals no word, so a missing file falls to None, as do "0" and any unknown
// word; a file holding " 3\n" is trimmed to "3" and gives Stop.
Request requestOf(const std::optional<QString> &word)
{
    if (word == kImmediate)
        return Request::Immediate;
    if (word == kStop)
        return Request::Stop;
    if (word == kCutOff)
        return Request::CutOff;
    return Request::None;
}

Request request(const QString &file) { return requestOf(read(file)); }

bool write(const QString &word, const QString &file)
{
    if (TextFile::write(file, word))
        return true;
    qWarning().noquote() << "the scheduler's state could not be written to" << file;
    return false;
}

void remove(const QString &file) { QFile::remove(file); }

}  // namespace SchedulerStateFile
