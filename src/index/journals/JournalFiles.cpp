#include "index/journals/JournalFiles.h"

#include "index/IndexFiles.h"
#include "index/sqlite/FMDatabase.h"
#include "platform/NoReplaceRename.h"
#include "platform/PathStandardizer.h"
#include "platform/UniqueFd.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

const QString kJournalTimeFormat = QStringLiteral("yyyy-MM-dd HH.mm.ss.zzz +0000");
const QString kJournalExtension = QStringLiteral(".qlt");
// A journal being made: created and locked under this name, then moved to its ".progress" name,
// so that no journal is ever unlocked under a journal's name (where another process would take it
// for a dead writer's). The name is the process's own, by its id and sequence.
const QString kMakingExtension = QStringLiteral(".making");
// Names already taken are skipped; far more than writers ever start in one second.
constexpr int kNameAttempts = 1000;

// Process-wide on purpose: journal names must differ between every writer of
// the process, and a journal left unfinished by one writer is finished by the next.
std::atomic<qint64> gSequence{0};

std::mutex gStrandedLock;
QSet<QString> gStranded;  // journals whose finishing rename failed; guarded by gStrandedLock

// The journals this process writes, each with the descriptor that holds its writer's lock: the
// lock tells every process that the journal's writer runs, and the kernel lets it go when the
// writer dies. A journal of this process is never probed with a descriptor of its own: closing
// one would drop the locks the database library holds on the file.
std::mutex gWritingLock;
std::map<QString, UniqueFd> gWriting;  // guarded by gWritingLock

bool isWrittenHere(const QString &progressPath)
{
    std::lock_guard lock(gWritingLock);
    return gWriting.count(progressPath) > 0;
}

void releaseWriterLock(const QString &progressPath)
{
    std::lock_guard lock(gWritingLock);
    gWriting.erase(progressPath);
}

bool tryLock(int fd)
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool isSameFile(int fd, const QByteArray &path)
{
    struct stat opened
    {};
    struct stat named
    {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// The writer's lock of a journal of another process, taken when its writer no longer runs (or,
// as earlier versions wrote them, never held one); none while the writer holds it.
std::optional<UniqueFd> lockOfEndedWriter(const QString &progressPath)
{
    const QByteArray native = QFile::encodeName(progressPath);
    UniqueFd fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isValid() || !tryLock(fd.get()) || !isSameFile(fd.get(), native))
        return std::nullopt;
    return fd;
}

// Whether a journal of another process is still there and nobody holds its writer's lock.
bool isLeftByEndedWriter(const QString &progressPath) { return lockOfEndedWriter(progressPath).has_value(); }

// Whether another process's writer holds the journal's lock.
bool isWriterRunningElsewhere(const QString &progressPath)
{
    if (isWrittenHere(progressPath))
        return false;
    const QByteArray native = QFile::encodeName(progressPath);
    UniqueFd fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    // A journal gone meanwhile was finished or set aside: no writer waits behind it.
    return fd.isValid() && !tryLock(fd.get());
}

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
    if (QFileInfo::exists(journal) || !IndexFiles::isOwnOrAbsent(side))
        return;
    const QString suffix = side.mid(journal.size());
    const QString finished =
        journal.endsWith(QLatin1String(JournalFiles::kProgressExtension)) ? finishedPathOf(journal) : QString();
    if (!finished.isEmpty() && QFileInfo::exists(finished) &&
        NoReplaceRename::renameNoReplace(side, finished + suffix).isEmpty())
        return;
    QFile::remove(side);
}

void settleStraySideFiles(const QString &folder)
{
    const QStringList sideFilePatterns = IndexFiles::sideFilesOf(QStringLiteral("*") + kJournalExtension + u'*');
    const QDir dir(folder);
    for (const QString &name : dir.entryList(sideFilePatterns, QDir::Files | QDir::Hidden | QDir::System)) {
        for (const QString &suffix : IndexFiles::sideFilesOf(QString())) {  // the suffixes alone
            if (name.endsWith(suffix)) {
                settleStraySideFile(dir.filePath(name), dir.filePath(name.chopped(suffix.size())));
                break;
            }
        }
    }
}

// The names of this user's files among those matching the patterns: the folder is shared, and
// another user's journal, finished or not, is that user's alone.
QStringList ownNames(const QString &folder, const QStringList &patterns)
{
    const QDir dir(folder);
    QStringList names = dir.entryList(patterns, QDir::Files | QDir::Hidden);
    names.removeIf([&dir](const QString &name) { return !IndexFiles::isOwnOrAbsent(dir.filePath(name)); });
    return names;
}

// The names of this user's journals, finished or still written, in one listing.
QStringList journalFileNames(const QString &folder)
{
    const QString finished = QStringLiteral("*") + kJournalExtension;
    return ownNames(folder, {finished, finished + QLatin1String(JournalFiles::kProgressExtension)});
}

QStringList unfinishedNames(const QString &folder)
{
    return ownNames(folder,
                    {QStringLiteral("*") + kJournalExtension + QLatin1String(JournalFiles::kProgressExtension)});
}

// Makes the file at `making` (O_EXCL), locks it and moves it to `path`: its descriptor, holding
// its writer's lock. Invalid when the name is taken (or the file was taken away before it was
// locked) and another name is to be tried; none when it cannot be made for another reason.
std::optional<UniqueFd> makeLocked(const QString &making, const QString &path)
{
    const QByteArray made = QFile::encodeName(making);
    // Private: the index's rows name the user's files. Never inherited by a child: its lock
    // would outlive this writer.
    UniqueFd fd(::open(made.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isValid())
        return errno == EEXIST ? std::optional<UniqueFd>(UniqueFd()) : std::nullopt;
    // Another process may have taken the unlocked file for an ended writer's and removed it
    // before the lock: another name is then taken.
    if (!tryLock(fd.get()) || !isSameFile(fd.get(), made))
        return UniqueFd();
    // The name carries this process's id and sequence: no other running writer makes it.
    if (NoReplaceRename::placeWithoutReplacing(AT_FDCWD, made, AT_FDCWD, QFile::encodeName(path)))
        return fd;
    const int placeError = errno;
    ::unlink(made.constData());
    if (placeError == EEXIST || placeError == ENOENT)
        return UniqueFd();
    return std::nullopt;
}

// One listing, each name classified once: a journal finished meanwhile is in it under one name or
// the other, and one whose ".progress" is gone by the time it is looked at was finished (or set
// aside) since, and waited when listed.
QStringList waitingInOneListing(const QString &folder)
{
    QStringList names;
    for (QString name : journalFileNames(folder)) {
        if (name.endsWith(QLatin1String(JournalFiles::kProgressExtension))) {
            const QString path = QDir(folder).filePath(name);
            if (!isWrittenHere(path) && isLeftByEndedWriter(path))
                continue;
            name.chop(qsizetype(strlen(JournalFiles::kProgressExtension)));
        }
        names.append(name);
    }
    return names;
}

// Files a writer that ended left while making its journal: empty, and nobody's.
void removeUnplacedJournals(const QString &folder)
{
    for (const QString &name : ownNames(folder, {QStringLiteral("*") + kJournalExtension + kMakingExtension})) {
        const QString path = QDir(folder).filePath(name);
        if (const std::optional<UniqueFd> writerLock = lockOfEndedWriter(path))
            QFile::remove(path);
    }
}

}  // namespace

QString JournalFiles::createJournal(const QString &folder)
{
    const qint64 pid = QCoreApplication::applicationPid();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const qint64 sequence = ++gSequence;
        const QString time = QDateTime::currentDateTimeUtc().toString(kJournalTimeFormat);
        const QString name = QStringLiteral("%1_%2-%3%4").arg(time).arg(sequence).arg(pid).arg(kJournalExtension);
        const QString path =
            PathStandardizer::standardizePath(QDir(folder).filePath(name + QLatin1String(kProgressExtension)));
        const QString making = PathStandardizer::standardizePath(QDir(folder).filePath(name + kMakingExtension));
        std::optional<UniqueFd> fd = makeLocked(making, path);
        if (!fd)
            return QString();
        if (!fd->isValid())
            continue;
        std::lock_guard lock(gWritingLock);
        gWriting[path] = std::move(*fd);
        return path;
    }
    return QString();
}

QStringList JournalFiles::journalNames(const QString &folder)
{
    QStringList names;
    for (QString name : journalFileNames(folder)) {
        if (name.endsWith(QLatin1String(kProgressExtension)))
            name.chop(qsizetype(strlen(kProgressExtension)));
        names.append(name);
    }
    return names;
}

QStringList JournalFiles::beingWrittenElsewhere(const QString &folder)
{
    QStringList names;
    for (const QString &name : unfinishedNames(folder))
        if (isWriterRunningElsewhere(QDir(folder).filePath(name)))
            names.append(name.chopped(qsizetype(strlen(kProgressExtension))));
    return names;
}

QStringList JournalFiles::waitingNames(const QString &folder)
{
    QStringList names = waitingInOneListing(folder);
    // A listing is one step of the kernel's on a local drive, but not through FUSE (exFAT): a
    // journal renamed while it is read may be in neither half. "None" is said once a second
    // listing, begun after the first had ended, agrees.
    return names.isEmpty() ? waitingInOneListing(folder) : names;
}

QStringList JournalFiles::finishAbandoned(const QString &folder) { return finishAbandonedAndList(folder).finished; }

JournalFiles::Look JournalFiles::finishAbandonedAndList(const QString &folder)
{
    // One at a time in this process: a journal being finished is held as this process's own.
    static std::mutex finishing;
    std::lock_guard serial(finishing);
    Look look;
    for (const QString &name : journalFileNames(folder)) {
        if (!name.endsWith(QLatin1String(kProgressExtension))) {
            look.waiting.append(name);
            continue;
        }
        const QString finishedName = name.chopped(qsizetype(strlen(kProgressExtension)));
        // Written here or elsewhere, or finished since the listing: its rows are still to come.
        look.waiting.append(finishedName);
        const QString path = QDir(folder).filePath(name);
        if (isWrittenHere(path))
            continue;
        std::optional<UniqueFd> writerLock = lockOfEndedWriter(path);
        if (!writerLock)
            continue;
        {
            std::lock_guard lock(gWritingLock);
            gWriting[path] = std::move(*writerLock);
        }
        {
            // The first read rolls back what the writer left half done.
            FMDatabase journal(path);
            if (journal.openWithFlags(FMDatabase::kOpenExistingFlags))
                journal.goodConnection();
        }
        finish(path);
        look.finished.append(finishedName);
    }
    removeUnplacedJournals(folder);
    settleStraySideFiles(folder);
    // As waitingNames says "none": once a second listing, begun after the first had ended, agrees. A journal
    // it finds was missed or made since; one an ended writer left is finished by the next look, and waits.
    if (look.waiting.isEmpty())
        look.waiting = JournalFiles::journalNames(folder);
    return look;
}

bool JournalFiles::moveJournal(const QString &from, const QString &to)
{
    // The folder is shared: a file another user put at the new name would keep the journal from
    // it for good. It is removed where the folder is this user's, and the move fails elsewhere.
    if (!IndexFiles::isOwnOrAbsent(to) && !IndexFiles::claimPrivateFile(to, nullptr))
        return false;
    // The journal first: a side file left behind by a stop between the two is settled later
    // (finishAbandoned); one moved ahead of its journal could be taken for a stray and removed.
    if (!NoReplaceRename::renameNoReplace(from, to).isEmpty())
        return false;
    const QStringList targets = IndexFiles::sideFilesOf(to);
    const QStringList sides = IndexFiles::sideFilesOf(from);
    for (qsizetype i = 0; i < sides.size(); ++i)
        if (QFileInfo::exists(sides[i]) && IndexFiles::isOwnOrAbsent(sides[i]) &&
            IndexFiles::claimPrivateFile(targets[i], nullptr))
            NoReplaceRename::renameNoReplace(sides[i], targets[i]);
    return true;
}

void JournalFiles::removeJournal(const QString &path)
{
    QFile::remove(path);
    for (const QString &side : IndexFiles::sideFilesOf(path))
        if (IndexFiles::isOwnOrAbsent(side))
            QFile::remove(side);
    releaseWriterLock(path);
}

void JournalFiles::finish(const QString &progressPath)
{
    std::lock_guard lock(gStrandedLock);
    gStranded.insert(progressPath);
    for (auto it = gStranded.begin(); it != gStranded.end();) {
        if (renameToFinished(*it) || !QFile::exists(*it)) {
            // Let go once the name says finished: until then the lock tells that the journal is not abandoned.
            releaseWriterLock(*it);
            it = gStranded.erase(it);
            continue;
        }
        qWarning().noquote() << "journal could not be finished, will retry:" << *it;
        ++it;
    }
}
