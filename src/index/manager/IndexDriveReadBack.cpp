#include "index/manager/IndexDriveReadBack.h"

#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The database's page: smaller than the cluster of most FAT drives of real size.
constexpr int kIndexPageBytes = 1024;

std::atomic<int> gReadBackProbes{0};

int retriedOnInterrupt(const auto &call)
{
    int result = 0;
    do
        result = int(call());
    while (result < 0 && errno == EINTR);
    return result;
}

bool writeSyncedPage(int fd, const QByteArray &page)
{
    return retriedOnInterrupt([&] { return ::pwrite(fd, page.constData(), size_t(page.size()), 0); }) == page.size() &&
           retriedOnInterrupt([&] { return ::fdatasync(fd); }) == 0;
}

// What the file gives back at its start through the descriptor; the error's text when it fails.
QByteArray readFirstPage(int fd, QString *error)
{
    QByteArray page(kIndexPageBytes, '\0');
    const int read = retriedOnInterrupt([&] { return ::pread(fd, page.data(), size_t(page.size()), 0); });
    if (read < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return {};
    }
    page.truncate(read);
    return page;
}

QString whatCameBack(const QByteArray &page)
{
    if (page.isEmpty())
        return QStringLiteral("nothing");
    if (page.count('\0') == page.size())
        return QStringLiteral("zeros");
    return QStringLiteral("other bytes");
}

QString driveRefusalText(const QString &indexFolder, const QString &what)
{
    return QStringLiteral(
               "The backup drive does not give back what is written to it: a page of the index written to %1 "
               "%2. Backups stored on this drive could not be listed or restored, so none is stored. Back up to "
               "another drive, or have this drive mounted by the system's own FAT driver (vfat) rather than a "
               "FUSE driver: the README, under \"No backup is stored on a FAT drive mounted through its FUSE "
               "driver\", says how.")
        .arg(indexFolder, what);
}

}  // namespace

std::optional<QString> IndexDriveReadBack::refusal(const QString &indexFolder)
{
    const UniqueFd folder(
        ::open(QFile::encodeName(indexFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return std::nullopt;
    const QByteArray name =
        QStringLiteral(".readback-%1-%2").arg(::getpid()).arg(gReadBackProbes.fetch_add(1)).toUtf8();
    UniqueFd file(::openat(folder.get(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isValid())
        return std::nullopt;

    const QByteArray first(kIndexPageBytes, 'A');
    const QByteArray second(kIndexPageBytes, 'B');
    QString error;
    std::optional<QString> what;
    if (!writeSyncedPage(file.get(), first)) {
        what = QStringLiteral("could not be written (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
    } else if (const QByteArray back = readFirstPage(file.get(), &error); back != first) {
        what = error.isEmpty() ? QStringLiteral("came back as %1 when read again").arg(whatCameBack(back))
                               : QStringLiteral("could not be read again (%1)").arg(error);
    } else if (!writeSyncedPage(file.get(), second)) {
        what = QStringLiteral("could not be rewritten (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
    } else {
        file.reset(::openat(folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        const QByteArray reopened = file.isValid() ? readFirstPage(file.get(), &error) : QByteArray();
        if (reopened != second)
            what = QStringLiteral("and rewritten came back as %1 once the file was opened again")
                       .arg(reopened == first ? QStringLiteral("the page it replaced") : whatCameBack(reopened));
    }
    file.reset();
    ::unlinkat(folder.get(), name.constData(), 0);
    if (!what)
        return std::nullopt;
    return driveRefusalText(indexFolder, *what);
}
