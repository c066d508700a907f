#include "txruvo/drive/DriveTraits.h"

#include "platform/FileSystemKind.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using std::chrono::nanoseconds;

constexpr qint64 kSecond = 1000000000;

qint64 nanosecondsOf(const struct timespec &time) { return qint64(time.tv_sec) * kSecond + time.tv_nsec; }

// FAT-family drives keep no time before their epoch (1980-01-01, local time):
// an earlier time reads back as about that day, or as one far in the future, so
// where the probe finds so, all of them count as one.
constexpr qint64 kFatEpochSeconds = 315532800 + 86400;

// Whether the drive keeps the modes given, read back on the descriptor (which is left
// private where it keeps them).
bool modesKeptAt(int fd)
{
    for (const mode_t mode : {mode_t(0644), mode_t(0600)}) {
        struct stat status
        {};
        if (::fchmod(fd, mode) != 0 || ::fstat(fd, &status) != 0 || (status.st_mode & 07777) != mode)
            return false;
    }
    return true;
}

// The finest step the drive keeps times at: the smallest of the usual steps
// that covers every difference between a time given and the time read back.
nanoseconds resolutionOf(int fd)
{
    constexpr qint64 kEvenSecond = 1700000000;
    qint64 largestLoss = 0;
    for (const struct timespec given : {timespec{kEvenSecond + 1, 999999999}, timespec{kEvenSecond + 1, 1}}) {
        const struct timespec times[2] = {given, given};
        struct stat status
        {};
        if (::futimens(fd, times) != 0 || ::fstat(fd, &status) != 0)
            return nanoseconds(1);
        largestLoss = std::max(largestLoss, std::abs(nanosecondsOf(given) - nanosecondsOf(status.st_mtim)));
    }
    constexpr std::array<qint64, 7> kSteps{1, 1000, 1000000, 10000000, 100000000, kSecond, 2 * kSecond};
    const auto step = std::find_if(kSteps.begin(), kSteps.end(), [&](qint64 s) { return s > largestLoss; });
    return nanoseconds(step == kSteps.end() ? kSteps.back() : *step);
}

// Whether the drive keeps a time before 1980 (as FUSE exFAT does), at its resolution.
bool earlyTimesKeptAt(int fd, nanoseconds resolution)
{
    constexpr struct timespec kIn1975
    {
        170000000, 0
    };
    const struct timespec times[2] = {kIn1975, kIn1975};
    struct stat status
    {};
    return ::futimens(fd, times) == 0 && ::fstat(fd, &status) == 0 &&
           std::abs(nanosecondsOf(kIn1975) - nanosecondsOf(status.st_mtim)) < resolution.count();
}

// What FAT-family drives refuse in a name: these, and control characters.
// The control characters are probed by the first of them and stand or fall together.
const QString kFatReservedCharacters = QStringLiteral("\"*:<>?\\|");
constexpr char16_t kFirstControlCharacter = 0x01;
constexpr char16_t kLastControlCharacter = 0x1F;
// Some drivers (FUSE FAT) hold names of ASCII characters only: 'é' is probed for all others.
constexpr char16_t kFirstProbedNonAscii = 0xE9;

// The probe's path with `character` in its name, before its suffix, so that it
// is the same run's leftover as the probe itself.
QByteArray probeNameWith(const QString &probePath, QChar character)
{
    QString path = probePath;
    const qsizetype dot = path.lastIndexOf(u'.');
    path.insert(dot > path.lastIndexOf(u'/') ? dot : path.size(), character);
    return Posix::native(path);
}

// The characters of kFatReservedCharacters (and the first control character) the drive
// refuses in a name: its answer to a file made under such a name. A drive that refuses
// a name says ENOENT (FUSE exFAT), EINVAL (the kernel's FAT drivers) or EPERM (FUSE
// FAT); any other trouble tells nothing about names.
QString refusedCharactersAt(const QString &probePath)
{
    QString refused;
    for (const QChar character : kFatReservedCharacters + QChar(kFirstControlCharacter) + QChar(kFirstProbedNonAscii)) {
        const QByteArray path = probeNameWith(probePath, character);
        const UniqueFd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.isValid())
            ::unlink(path.constData());
        else if (errno == ENOENT || errno == EINVAL || errno == EPERM)
            refused += character;
    }
    return refused;
}

bool isControlCharacter(QChar character)
{
    return character.unicode() >= kFirstControlCharacter && character.unicode() <= kLastControlCharacter;
}

}  // namespace

DriveTraits DriveTraits::of(const QString &folder, const std::function<QString()> &probePath)
{
    const UniqueFd fd(::open(Posix::native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return ofFolder(fd.get(), probePath).value_or(DriveTraits());
}

std::optional<DriveTraits> DriveTraits::ofFolder(int folderFd, const std::function<QString()> &probePath)
{
    // The folder's own flags: a folder of a Unix disk may fold case (and its new folders with it).
    int flags = 0;  // the kernel writes an int, whatever the request's name says
    if (folderFd >= 0 && (::ioctl(folderFd, FS_IOC_GETFLAGS, &flags) == 0 || errno == ENOTTY || errno == EOPNOTSUPP) &&
        keepsEverything(FileSystemKind::ofDescriptor(folderFd), static_cast<unsigned int>(flags)))
        return DriveTraits();
    return probed(probePath());
}

bool DriveTraits::keepsModesAt(int fd)
{
    return keepsEverything(FileSystemKind::ofDescriptor(fd), 0) || modesKeptAt(fd);
}

bool DriveTraits::keepsEverything(const FileSystemKind &kind, unsigned int folderFlags)
{
    // A file system that keeps what a disk keeps, where a folder does not fold case.
    return kind.keepsUnixTraits() && !(folderFlags & FS_CASEFOLD_FL);
}

DriveTraits DriveTraits::probe(const QString &probePath) { return probed(probePath).value_or(DriveTraits()); }

std::optional<DriveTraits> DriveTraits::probed(const QString &probePath)
{
    DriveTraits traits;
    const QByteArray path = Posix::native(probePath);
    const UniqueFd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isValid())
        return std::nullopt;
    traits.mKeepsModes = modesKeptAt(fd.get());
    traits.mResolution = resolutionOf(fd.get());
    traits.mKeepsEarlyTimes = earlyTimesKeptAt(fd.get(), traits.mResolution);
    traits.mRecordsSourceTimes = true;
    // The probe's own content under its name in upper case: the drive folds case. (Read back, as
    // a FUSE drive may give each name it is asked for an inode number of its own; no further than
    // that content, since in a folder others may write the name may be theirs.)
    const QString folded = Posix::parentOf(probePath) + u'/' + Posix::fileName(probePath).toUpper();
    traits.mFoldsCase = folded != probePath &&
                        ::write(fd.get(), path.constData(), size_t(path.size())) == path.size() &&
                        Posix::readSmall(folded, path.size()) == path;
    ::unlink(path.constData());
    traits.mRefusedCharacters = refusedCharactersAt(probePath);
    return traits;
}

std::optional<QString> DriveTraits::nameRefusalOn(QStringView path) const
{
    if (mRefusedCharacters.isEmpty())
        return std::nullopt;
    const bool refusesControls = mRefusedCharacters.contains(QChar(kFirstControlCharacter));
    const bool refusesNonAscii = mRefusedCharacters.contains(QChar(kFirstProbedNonAscii));
    for (const QStringView name : path.tokenize(u'/', Qt::SkipEmptyParts)) {
        for (qsizetype at = 0; at < name.size(); ++at) {
            const QChar character = name.at(at);
            const bool control = isControlCharacter(character);
            const bool nonAscii = character.unicode() > 0x7F;
            if (control ? !refusesControls : nonAscii ? !refusesNonAscii : !mRefusedCharacters.contains(character))
                continue;
            // A character beyond the first plane is two units of the name.
            const qsizetype units = character.isHighSurrogate() && at + 1 < name.size() ? 2 : 1;
            const QString held =
                control ? QStringLiteral("the control character U+%1")
                              .arg(QString::number(character.unicode(), 16).toUpper().rightJustified(4, u'0'))
                        : u'\'' + name.mid(at, units).toString() + u'\'';
            return QStringLiteral("the name %1 holds %2, which no name there may hold").arg(name, held);
        }
    }
    return std::nullopt;
}

bool DriveTraits::sameTime(const struct timespec &given, const struct timespec &kept) const
{
    if (keepsExactTimes())
        return given.tv_sec == kept.tv_sec && given.tv_nsec == kept.tv_nsec;
    if (!mKeepsEarlyTimes && given.tv_sec < kFatEpochSeconds && kept.tv_sec < kFatEpochSeconds)
        return true;
    return std::abs(nanosecondsOf(given) - nanosecondsOf(kept)) < mResolution.count();
}

bool DriveTraits::sameItemContent(const Posix::FolderEntry &givenEntry, const struct stat &given,
                                  const Posix::FolderEntry &keptEntry, const struct stat &kept) const
{
    if (S_ISREG(given.st_mode) && S_ISREG(kept.st_mode))
        return given.st_size == kept.st_size && sameTime(given.st_mtim, kept.st_mtim);
    return Posix::sameItemContent(givenEntry, given, keptEntry, kept);
}

bool DriveTraits::permissionsDiffer(const struct stat &given, const struct stat &kept) const
{
    return mKeepsModes && Posix::permissionsDiffer(given, kept);
}
