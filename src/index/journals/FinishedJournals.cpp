/*
 * Lists this user's finished journals in an index folder and orders them by when they were
 * started, read from their names. finishedOldestFirst keeps listing entries by extension and
 * owner, turns each name into a WrittenOrder and sorts them. namesOf turns the sorted keys back
 * into names. mergeableOldestFirst first asks which journals other processes are still writing,
 * then drops every finished journal that sorts after any of them.
 */
#include "index/journals/FinishedJournals.h"

#include "index/IndexFiles.h"
#include "index/journals/JournalFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <tuple>

namespace {

const QString kFinishedExtension = QStringLiteral("qlt");

// Sort key of one journal name; a name that does not parse keeps dated false and zero times, so
// only its name sets its place.
struct WrittenOrder
{
    bool dated = false;
    qint64 utcMilliseconds = 0;
    qint64 sequence = 0;
    QString name;

    bool operator<(const WrittenOrder &other) const
    {
        // Undated names sort before every dated one; dated ones sort by instant, then sequence,
        // then the name itself.
        return std::tie(dated, utcMilliseconds, sequence, name) <
               std::tie(other.dated, other.utcMilliseconds, other.sequence, other.name);
    }
};

WrittenOrder writtenOrderOf(const QString &name)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2}) (\d{2}[:.]\d{2}[:.]\d{2})(?:\.(\d{3}))? ([+-])(\d{2})(\d{2})_(\d+)(?:-\d+)?\.qlt$)"));
    WrittenOrder order;
    order.name = name;
    const QRegularExpressionMatch match = form.match(name);
    if (!match.hasMatch())
        return order;
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
    // Dots become colons before parsing, so both spellings of the time read alike.
    const QTime time =
        QTime::fromString(match.captured(2).replace(QLatin1Char('.'), QLatin1Char(':')), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return order;
    const int sign = match.captured(4) == QLatin1String("-") ? -1 : 1;
    const int offsetSeconds = sign * (match.captured(5).toInt() * 3600 + match.captured(6).toInt() * 60);
    order.dated = true;
    order.utcMilliseconds =
        QDateTime(date, time, QTimeZone(offsetSeconds)).toMSecsSinceEpoch() + match.captured(3).toInt();
    order.sequence = match.captured(7).toLongLong();
    return order;
}

std::vector<WrittenOrder> finishedOldestFirst(const QString &folder)
{
    std::vector<WrittenOrder> journals;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        // Another user's journal is that user's to merge, never this user's.
        if (QFileInfo(name).suffix() == kFinishedExtension && IndexFiles::isOwnOrAbsent(QDir(folder).filePath(name)))
            journals.push_back(writtenOrderOf(name));
    }
    std::sort(journals.begin(), journals.end());
    return journals;
}

QStringList namesOf(const std::vector<WrittenOrder> &journals)
{
    QStringList names;
    for (const WrittenOrder &journal : journals)
        names.append(journal.name);
    return names;
}

}  // namespace

QStringList FinishedJournals::namesOldestFirst(const QString &folder) { return namesOf(finishedOldestFirst(folder)); }

QStringList FinishedJournals::mergeableOldestFirst(const QString &folder)
{
    // The unfinished ones first: one finished between the two looks is then among the finished ones,
    // in its place, and never missed by both (a newer journal merged before it would undo it).
    const QStringList unfinished = JournalFiles::beingWrittenElsewhere(folder);
    std::vector<WrittenOrder> journals = finishedOldestFirst(folder);
    for (const QString &name : unfinished) {
        const WrittenOrder unfinished = writtenOrderOf(name);
        // Removes the finished journals that sort strictly after this unfinished one; with several
        // unfinished, the oldest of them sets the cut.
        std::erase_if(journals, [&unfinished](const WrittenOrder &journal) { return unfinished < journal; });
    }
    return namesOf(journals);
}
