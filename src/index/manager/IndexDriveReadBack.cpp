#include "index/manager/IndexDriveReadBack.h"

#include "platform/FileSystemKind.h"
#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The database's page, and how many of them the try writes: enough that the file spans several
// clusters of any FAT drive, as an index soon does.
constexpr int kIndexPageBytes = 1024;
constexpr int kPagesTried = 12;
constexpr int kMiddlePage = kPagesTried / 2;

std::atomic<int> gReadBackProbes{0};
const QByteArray kProbePrefix = QByteArrayLiteral(".readback-");
// Tries at a fresh name when a sweep took the one made.
constexpr int kProbeNameTries = 3;

const QString kNextStep = QStringLiteral(
    "Back up to another drive, or have this drive mounted by the system's own FAT driver (vfat) rather than a "
    "FUSE driver: the README says how.");

long retriedOnInterrupt(const auto &call)
{
    long result = 0;
    do
        result = long(call());
    while (result < 0 && errno == EINTR);
    return result;
}

QString errorText() { return QString::fromLocal8Bit(strerror(errno)); }

// The content of a page as written: one letter per page, another once rewritten.
QByteArray pageContent(int page, bool rewritten)
{
    return QByteArray(kIndexPageBytes, char((rewritten ? 'a' : 'A') + page));
}

QString whatCameBack(const QByteArray &page, int number)
{
    if (page.isEmpty())
        return QStringLiteral("nothing");
    if (page.count('\0') == page.size())
        return QStringLiteral("zeros");
    if (page.size() < kIndexPageBytes)
        return QStringLiteral("%1 bytes of its %2").arg(page.size()).arg(kIndexPageBytes);
    for (int other = 0; other < kPagesTried; ++other) {
        if (other != number && (page == pageContent(other, false) || page == pageContent(other, true)))
            return QStringLiteral("page %1's bytes").arg(other + 1);
    }
    if (page == pageContent(number, false))
        return QStringLiteral("the bytes its rewrite replaced");
    return QStringLiteral("other bytes");
}

// One try of the drive, in a file of its own in the folder: each step opens the file anew, as
// the database does for each program and each transaction. Every failure is told as the end of
// a sentence about "a page of the index written to <folder>".
class PageTry
{
public:
    // The file `name` was made empty in the folder; it is removed when the try ends.
    PageTry(int folderFd, QByteArray name)
        : mFolder(folderFd)
        , mName(std::move(name))
    {}
    ~PageTry() { ::unlinkat(mFolder, mName.constData(), 0); }
    PageTry(const PageTry &) = delete;
    PageTry &operator=(const PageTry &) = delete;

    std::optional<QString> run()
    {
        // Grown page by page, each in a file opened again.
        for (int page = 0; page < kPagesTried; ++page) {
            if (std::optional<QString> failed = writeAndRead(page, false))
                return failed;
        }
        if (std::optional<QString> failed = writeAndRead(kMiddlePage, true))
            return failed;
        return readAllAgain();
    }

private:
    UniqueFd open(int flags) const
    {
        return UniqueFd(::openat(mFolder, mName.constData(), flags | O_NOFOLLOW | O_CLOEXEC));
    }

    QByteArray readPage(int fd, int page, QString *error) const
    {
        QByteArray bytes(kIndexPageBytes, '\0');
        const long read = retriedOnInterrupt(
            [&] { return ::pread(fd, bytes.data(), size_t(bytes.size()), off_t(page) * kIndexPageBytes); });
        if (read < 0) {
            *error = errorText();
            return {};
        }
        bytes.truncate(read);
        return bytes;
    }

    // Writes the page into the file opened anew, syncs it and reads it back through that descriptor.
    std::optional<QString> writeAndRead(int page, bool rewrite) const
    {
        const UniqueFd fd = open(O_RDWR);
        const QByteArray content = pageContent(page, rewrite);
        const QString which = rewrite ? QStringLiteral("rewritten in the middle of the file")
                                      : QStringLiteral("as page %1 of a file opened again").arg(page + 1);
        if (!fd.isValid() ||
            retriedOnInterrupt([&] {
                return ::pwrite(fd.get(), content.constData(), size_t(content.size()), off_t(page) * kIndexPageBytes);
            }) != content.size() ||
            retriedOnInterrupt([&] { return ::fdatasync(fd.get()); }) != 0)
            return QStringLiteral("%1 could not be written (%2)").arg(which, errorText());
        QString error;
        const QByteArray back = readPage(fd.get(), page, &error);
        if (!error.isEmpty())
            return QStringLiteral("%1 could not be read again (%2)").arg(which, error);
        if (back != content)
            return QStringLiteral("%1 came back as %2 when read again").arg(which, whatCameBack(back, page));
        return std::nullopt;
    }

    // Every page, read from the file opened once more.
    std::optional<QString> readAllAgain() const
    {
        const UniqueFd fd = open(O_RDONLY);
        if (!fd.isValid())
            return QStringLiteral("could not be opened again (%1)").arg(errorText());
        for (int page = 0; page < kPagesTried; ++page) {
            QString error;
            const QByteArray back = readPage(fd.get(), page, &error);
            if (!error.isEmpty())
                return QStringLiteral("as page %1 could not be read once the file was opened again (%2)")
                    .arg(page + 1)
                    .arg(error);
            if (back != pageContent(page, page == kMiddlePage))
                return QStringLiteral("as page %1 came back as %2 once the file was opened again")
                    .arg(page + 1)
                    .arg(whatCameBack(back, page));
        }
        return std::nullopt;
    }

    const int mFolder;
    const QByteArray mName;
};

// The nearest folder of the path that stands: the index folder itself, or before a first backup
// the folder it will be made in.
QString nearestStandingFolder(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    while (!QFileInfo(folder).isDir() && !QFileInfo(folder).isRoot() && folder.contains(u'/'))
        folder = QFileInfo(folder).path();
    return folder;
}

// Whether the name in the folder still leads to the file open at fd.
bool namesFile(int folder, const QByteArray &name, int fd)
{
    struct stat held
    {};
    struct stat named
    {};
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The files of tries whose program died during them (a window killed as its backup began): a try holds
// its file's lock while it runs, and the kernel let it go with the program. Only the user's own files go.
void removeDeadProbes(int folder)
{
    const int own = ::dup(folder);
    DIR *entries = own < 0 ? nullptr : ::fdopendir(own);
    if (!entries) {
        if (own >= 0)
            ::close(own);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(kProbePrefix))
            continue;
        const UniqueFd probe(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (probe.isValid() && OwnFile::isOwn(probe.get()) && ::flock(probe.get(), LOCK_EX | LOCK_NB) == 0 &&
            namesFile(folder, name, probe.get()))
            ::unlinkat(folder, name.constData(), 0);
    }
    ::closedir(entries);
}

// A new try's file, empty, its lock held by the descriptor; invalid when none can be made. Where the drive
// keeps no locks, the file is tried unlocked: only a sweep misses it.
UniqueFd makeProbe(int folder, QByteArray *name)
{
    for (int attempt = 0; attempt < kProbeNameTries; ++attempt) {
        *name = kProbePrefix + QStringLiteral("%1-%2").arg(::getpid()).arg(gReadBackProbes.fetch_add(1)).toUtf8();
        UniqueFd probe(::openat(folder, name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!probe.isValid())
            return probe;
        const bool locked = ::flock(probe.get(), LOCK_EX | LOCK_NB) == 0;
        if (!locked && errno != EWOULDBLOCK)
            return probe;
        // Otherwise a sweep took the file before its lock was had: a fresh name.
        if (locked && namesFile(folder, *name, probe.get()))
            return probe;
    }
    return UniqueFd();
}

}  // namespace

std::optional<QString> IndexDriveReadBack::driverRefusal(const QString &indexFolder)
{
    if (indexFolder.isEmpty() || FileSystemKind::ofPath(nearestStandingFolder(indexFolder)).keepsFilesWritten())
        return std::nullopt;
    return QStringLiteral("The backup drive cannot keep backups: %1 lies on a FAT drive mounted through fusefat, a "
                          "FUSE driver that loses what is written to a file opened again, so backups stored there "
                          "could not be listed or restored, and none is stored. %2")
        .arg(indexFolder, kNextStep);
}

std::optional<QString> IndexDriveReadBack::refusal(const QString &indexFolder)
{
    const UniqueFd folder(
        ::open(QFile::encodeName(indexFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return std::nullopt;
    removeDeadProbes(folder.get());
    QByteArray name;
    // Held until the try has removed its file.
    const UniqueFd probe = makeProbe(folder.get(), &name);
    if (!probe.isValid())
        return std::nullopt;
    const std::optional<QString> what = PageTry(folder.get(), name).run();
    if (!what)
        return std::nullopt;
    return QStringLiteral("The backup drive does not give back what is written to it: a page of the index written "
                          "to %1 %2. Backups stored on this drive could not be listed or restored, so none is "
                          "stored. %3")
        .arg(indexFolder, *what, kNextStep);
}
