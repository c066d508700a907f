#include "index/journals/JournalFiles.h"

#include "index/IndexFileOwner.h"
#include "index/sqlite/FMDatabase.h"
#include "platform/PathStandardizer.h"
#include "platform/ProcessTable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

const QString kJournalTimeFormat = QStringLiteral("yyyy-MM-dd HH.mm.ss.zzz +0000");
const QString kJournalExtension = QStringLiteral(".qlt");
// Names already taken are skipped; far more than writers ever start in one second.
constexpr int kNameAttempts = 1000;

// Process-wide on purpose: journal names must differ between every writer of
// the process, and a journal left unfinished by one writer is finished by the next.
std::atomic<qint64> gSequence{0};

std::mutex gStrandedLock;
QSet<QString> gStranded;  // journals whose finishing rename failed; guarded by gStrandedLock

QString finishedPathOf(const QString &progressPath)
{
    return progressPath.chopped(qsizetype(strlen(JournalFiles::kProgressExtension)));
}

bool renameToFinished(const QString &progressPath)
{
    return JournalFiles::moveJournal(progressPath, finishedPathOf(progressPath));
}

// A side file of this user's whose journal is gone: one a writer left beside its journal while
// being written joins the journal it became; any other is of no use to anyone.
void settleStraySideFile(const QString &side, const QString &journal)
{
    if (QFileInfo::exists(journal) || !IndexFileOwner::isOwnOrAbsent(side))
        return;
    const QString suffix = side.mid(journal.size());
    const QString finished =
        journal.endsWith(QLatin1String(JournalFiles::kProgressExtension)) ? finishedPathOf(journal) : QString();
    if (!finished.isEmpty() && QFileInfo::exists(finished) && !QFileInfo::exists(finished + suffix) &&
        QFile::rename(side, finished + suffix))
        return;
    QFile::remove(side);
}

void settleStraySideFiles(const QString &folder)
{
    const QStringList sideFilePatterns = IndexFileOwner::sideFilesOf(QStringLiteral("*") + kJournalExtension + u'*');
    const QDir dir(folder);
    for (const QString &name : dir.entryList(sideFilePatterns, QDir::Files | QDir::Hidden | QDir::System)) {
        for (const QString &suffix : IndexFileOwner::sideFilesOf(QString())) {  // the suffixes alone
            if (name.endsWith(suffix)) {
                settleStraySideFile(dir.filePath(name), dir.filePath(name.chopped(suffix.size())));
                break;
            }
        }
    }
}

// The process id in a journal's name; none for a name without one.
std::optional<qint64> writerOf(const QString &progressName)
{
    static const QRegularExpression form(QStringLiteral(R"(_\d+-(\d+)\.qlt\.progress$)"));
    const QRegularExpressionMatch match = form.match(progressName);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

bool isWriterRunning(const QString &progressName)
{
    const std::optional<qint64> writer = writerOf(progressName);
    return writer && ProcessTable::process(*writer);
}

// The names of this user's files among those matching the patterns: the folder is shared, and
// another user's journal, finished or not, is that user's alone.
QStringList ownNames(const QString &folder, const QStringList &patterns)
{
    const QDir dir(folder);
    QStringList names = dir.entryList(patterns, QDir::Files | QDir::Hidden);
    names.removeIf([&dir](const QString &name) { return !IndexFileOwner::isOwnOrAbsent(dir.filePath(name)); });
    return names;
}

QStringList unfinishedNames(const QString &folder)
{
    return ownNames(folder,
                    {QStringLiteral("*") + kJournalExtension + QLatin1String(JournalFiles::kProgressExtension)});
}

}  // namespace

QString JournalFiles::createJournal(const QString &folder)
{
    const qint64 pid = QCoreApplication::applicationPid();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const qint64 sequence = ++gSequence;
        const QString time = QDateTime::currentDateTimeUtc().toString(kJournalTimeFormat);
        const QString name = QStringLiteral("%1_%2-%3%4%5")
                                 .arg(time)
                                 .arg(sequence)
                                 .arg(pid)
                                 .arg(kJournalExtension, QLatin1String(kProgressExtension));
        const QString path = PathStandardizer::standardizePath(QDir(folder).filePath(name));
        QFile file(path);
        // Private: the index's rows name the user's files.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return path;
        if (!file.exists())
            return QString();
    }
    return QString();
}

QStringList JournalFiles::journalNames(const QString &folder)
{
    const QString finished = QStringLiteral("*") + kJournalExtension;
    QStringList names;
    for (QString name : ownNames(folder, {finished, finished + QLatin1String(kProgressExtension)})) {
        if (name.endsWith(QLatin1String(kProgressExtension)))
            name.chop(qsizetype(strlen(kProgressExtension)));
        names.append(name);
    }
    return names;
}

QStringList JournalFiles::beingWrittenElsewhere(const QString &folder)
{
    const qint64 pid = QCoreApplication::applicationPid();
    QStringList names;
    for (const QString &name : unfinishedNames(folder))
        if (writerOf(name) != pid && isWriterRunning(name))
            names.append(name.chopped(qsizetype(strlen(kProgressExtension))));
    return names;
}

void JournalFiles::finishAbandoned(const QString &folder)
{
    for (const QString &name : unfinishedNames(folder)) {
        const QString path = QDir(folder).filePath(name);
        if (isWriterRunning(name))
            continue;
        {
            // The first read rolls back what the writer left half done.
            FMDatabase journal(path);
            if (journal.openWithFlags(FMDatabase::kOpenExistingFlags))
                journal.goodConnection();
        }
        finish(path);
    }
    settleStraySideFiles(folder);
}

bool JournalFiles::moveJournal(const QString &from, const QString &to)
{
    // The folder is shared: a file another user put at the new name would keep the journal from
    // it for good. It is removed where the folder is this user's, and the move fails elsewhere.
    if (!IndexFileOwner::isOwnOrAbsent(to) && !IndexFileOwner::claimPrivateFile(to, nullptr))
        return false;
    // The journal first: a side file left behind by a stop between the two is settled later
    // (finishAbandoned); one moved ahead of its journal could be taken for a stray and removed.
    if (!QFile::rename(from, to))
        return false;
    const QStringList targets = IndexFileOwner::sideFilesOf(to);
    const QStringList sides = IndexFileOwner::sideFilesOf(from);
    for (qsizetype i = 0; i < sides.size(); ++i)
        if (QFileInfo::exists(sides[i]) && IndexFileOwner::isOwnOrAbsent(sides[i]) &&
            IndexFileOwner::claimPrivateFile(targets[i], nullptr))
            QFile::rename(sides[i], targets[i]);
    return true;
}

void JournalFiles::removeJournal(const QString &path)
{
    QFile::remove(path);
    for (const QString &side : IndexFileOwner::sideFilesOf(path))
        if (IndexFileOwner::isOwnOrAbsent(side))
            QFile::remove(side);
}

void JournalFiles::finish(const QString &progressPath)
{
    std::lock_guard lock(gStrandedLock);
    gStranded.insert(progressPath);
    for (auto it = gStranded.begin(); it != gStranded.end();) {
        if (renameToFinished(*it) || !QFile::exists(*it)) {
            it = gStranded.erase(it);
            continue;
        }
        qWarning().noquote() << "journal could not be finished, will retry:" << *it;
        ++it;
    }
}
