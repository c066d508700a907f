#include "txruvo/drive/Markers.h"

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/NoReplaceRename.h"
#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far more than a marker holds (a source path of the longest length the system allows, and a few fields).
constexpr qsizetype kMarkerBytes = 64 * 1024;

QHash<QString, QString> parseFields(const QByteArray &content)
{
    QHash<QString, QString> fields;
    for (const QByteArray &line : content.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            fields.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return fields;
}

// A fixed 64-bit FNV-1a hash, the same in every build, as a modification time.
struct timespec fingerprint(const QByteArray &content)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : content) {
        hash ^= quint8(byte);
        hash *= 0x100000001b3ULL;
    }
    return {time_t(hash >> 34), long((hash & 0x3fffffffULL) % 1000000000ULL)};
}

const QString kFolderIdKey = QStringLiteral("folder_id");
const QString kModeKey = QStringLiteral("mode");
const QString kModifiedKey = QStringLiteral("modified");  // "<seconds>.<nanoseconds>"

// "mode=0755": permission bits, in octal.
std::optional<mode_t> modeIn(const QHash<QString, QString> &fields)
{
    bool modeRead = false;
    const uint mode = fields.value(kModeKey).toUInt(&modeRead, 8);
    return modeRead && mode <= 07777 ? std::optional(mode_t(mode)) : std::nullopt;
}

QByteArray modeLine(mode_t mode) { return kModeKey.toUtf8() + "=0" + QByteArray::number(uint(mode), 8) + '\n'; }

// "modified=1600000000.000000100": a modification time to the nanosecond.
std::optional<struct timespec> modifiedIn(const QHash<QString, QString> &fields)
{
    const QStringList modified = fields.value(kModifiedKey).split('.');
    if (modified.size() != 2)
        return std::nullopt;
    bool secondsRead = false;
    bool nanosecondsRead = false;
    const qint64 seconds = modified.at(0).toLongLong(&secondsRead);
    const long nanoseconds = modified.at(1).toLong(&nanosecondsRead);
    if (!secondsRead || !nanosecondsRead || nanoseconds < 0 || nanoseconds >= 1000000000L)
        return std::nullopt;
    return timespec{time_t(seconds), nanoseconds};
}

QByteArray modifiedLine(const struct timespec &modified)
{
    return kModifiedKey.toUtf8() + '=' + QByteArray::number(qint64(modified.tv_sec)) + '.' +
           QByteArray::number(qint64(modified.tv_nsec)).rightJustified(9, '0') + '\n';
}

std::optional<Markers::FolderAttributes> folderAttributesIn(const QHash<QString, QString> &fields)
{
    const std::optional<mode_t> mode = modeIn(fields);
    const std::optional<struct timespec> modified = modifiedIn(fields);
    if (!mode || !modified)
        return std::nullopt;
    return Markers::FolderAttributes{*mode, *modified};
}

QByteArray folderContent(const QString &id, const std::optional<Markers::FolderAttributes> &attributes)
{
    QByteArray content = kFolderIdKey.toUtf8() + '=' + id.toUtf8() + '\n';
    if (attributes)
        content += modeLine(attributes->mode) + modifiedLine(attributes->modified);
    return content;
}

std::optional<QHash<QString, QString>> folderMarkerFields(const QString &folder)
{
    const std::optional<QByteArray> content = Posix::readSmall(Markers::folderMarkerPath(folder), kMarkerBytes);
    if (!content)
        return std::nullopt;
    return parseFields(*content);
}

// Writes `content` at the draft and renames it onto the target: a kill leaves the target as it
// was, or whole, never torn or empty.
bool writeByRename(const Posix::FolderEntry &target, const QByteArray &content, const QString &draft,
                   const struct timespec *modified = nullptr)
{
    const QByteArray nativeDraft = Posix::native(draft);
    if (!Posix::writeSmall(Posix::FolderEntry{AT_FDCWD, nativeDraft}, content, modified))
        return false;
    if (::renameat(AT_FDCWD, nativeDraft.constData(), target.folderFd, target.name.constData()) == 0)
        return true;
    const int error = errno;
    ::unlink(nativeDraft.constData());
    errno = error;
    return false;
}

// Puts `content` in place of the folder's marker in one rename.
bool replaceFolderMarker(const QString &folder, const QByteArray &content, const QString &draft)
{
    return writeByRename({AT_FDCWD, Posix::native(Markers::folderMarkerPath(folder))}, content, draft);
}

}  // namespace

QString Markers::folderMarkerPath(const QString &folder)
{
    return joinPath(folder, QLatin1String(DriveLayout::kFolderMarkerName));
}

QString Markers::encodeName(const QString &name) { return encodeName(name.toUtf8()); }

QString Markers::encodeName(const QByteArray &utf8Name) { return QString::fromLatin1(utf8Name.toHex()); }

std::optional<QString> Markers::decodeName(const QString &encoded)
{
    static const QString kHexDigits = QStringLiteral("0123456789abcdef");
    if (encoded.isEmpty() || encoded.size() % 2 != 0 ||
        !std::all_of(encoded.cbegin(), encoded.cend(), [](QChar c) { return kHexDigits.contains(c); }))
        return std::nullopt;
    return QString::fromUtf8(QByteArray::fromHex(encoded.toLatin1()));
}

std::optional<Markers::ItemRecord> Markers::readItem(const QString &markerPath)
{
    return readItem(Posix::FolderEntry{AT_FDCWD, Posix::native(markerPath)});
}

std::optional<Markers::ItemRecord> Markers::readItem(const Posix::FolderEntry &marker)
{
    const std::optional<QByteArray> content = Posix::readSmall(marker, kMarkerBytes);
    if (!content)
        return std::nullopt;
    const QHash<QString, QString> fields = parseFields(*content);
    const QString encName = fields.value(QStringLiteral("enc_name"));
    if (encName.isEmpty())
        return std::nullopt;  // a marker cut short counts as none and is written again
    return ItemRecord{encName, fields.value(QStringLiteral("source")), modeIn(fields), modifiedIn(fields)};
}

std::optional<struct timespec> Markers::sourceTimeOf(const struct stat &storedCopy,
                                                     const std::optional<ItemRecord> &record)
{
    if (!record || !S_ISREG(storedCopy.st_mode))
        return std::nullopt;
    return record->modified;
}

QByteArray Markers::itemContent(const ItemRecord &record)
{
    const QByteArray encName = record.encName.toUtf8();
    const QByteArray source = record.source.toUtf8();
    QByteArray content;
    content.reserve(int(sizeof "enc_name=\nsource=\n") + encName.size() + source.size());
    content.append("enc_name=").append(encName).append("\nsource=").append(source).append('\n');
    if (record.mode)
        content.append(modeLine(*record.mode));
    if (record.modified)
        content.append(modifiedLine(*record.modified));
    return content;
}

bool Markers::writeItem(const Posix::FolderEntry &marker, const QByteArray &content,
                        const std::function<QString()> &draftPath)
{
    const struct timespec stamp = fingerprint(content);
    return writeByRename(marker, content, draftPath(), &stamp);
}

bool Markers::writeVersion(const QString &markerVersionPath, const QByteArray &content,
                           const std::function<QString()> &draftPath)
{
    const Posix::FolderEntry marker{AT_FDCWD, Posix::native(markerVersionPath)};
    return writeByRename(marker, content, draftPath());
}

bool Markers::holdsContent(const struct stat &status, const QByteArray &content)
{
    if (!S_ISREG(status.st_mode) || status.st_size != content.size())
        return false;
    const struct timespec stamp = fingerprint(content);
    return status.st_mtim.tv_sec == stamp.tv_sec && status.st_mtim.tv_nsec == stamp.tv_nsec;
}

bool Markers::stampedFor(const struct stat &itemStatus, const QByteArray &markerContent)
{
    const struct timespec stamp = fingerprint(markerContent);
    return itemStatus.st_atim.tv_sec == stamp.tv_sec && itemStatus.st_atim.tv_nsec == stamp.tv_nsec;
}

bool Markers::stampItem(const Posix::FolderEntry &item, const QByteArray &markerContent)
{
    const struct timespec times[2] = {markerContent.isNull() ? timespec{0, UTIME_NOW} : fingerprint(markerContent),
                                      {0, UTIME_OMIT}};
    return ::utimensat(item.folderFd, item.name.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<QString> Markers::readFolderId(const QString &folder)
{
    const std::optional<QHash<QString, QString>> fields = folderMarkerFields(folder);
    const QString id = fields ? fields->value(kFolderIdKey) : QString();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

std::optional<Markers::FolderAttributes> Markers::readFolderAttributes(const QString &folder)
{
    const std::optional<QHash<QString, QString>> fields = folderMarkerFields(folder);
    return fields ? folderAttributesIn(*fields) : std::nullopt;
}

std::optional<QString> Markers::ensureFolderId(const QString &folder, const std::function<QString()> &draftPath,
                                               const std::optional<FolderAttributes> &attributes, QString *damage)
{
    // The engines of a session storing into one folder at once make and read its marker one at a
    // time, so that they agree on one identifier: a drive without hard links (FUSE exFAT, FAT)
    // cannot place it without replacing, and replaces a file in two steps, between which the
    // marker is missing (and a FAT drive through FUSE does not survive two at once whole). Held
    // until the identifier is read; made all the same where the folder cannot be locked.
    const UniqueFd folderLock = Posix::lockedFolder(folder);
    const QString marker = folderMarkerPath(folder);
    const std::optional<QByteArray> content = Posix::readSmall(marker, kMarkerBytes);
    if (content) {
        const QHash<QString, QString> fields = parseFields(*content);
        const QString existing = fields.value(kFolderIdKey);
        if (!existing.isEmpty()) {
            if (attributes && folderAttributesIn(fields) != attributes &&
                !replaceFolderMarker(folder, folderContent(existing, attributes), draftPath()))
                return std::nullopt;
            return existing;
        }
    }
    // Random identifiers need no counter shared between engines or drives.
    const QString id = QString::number(QRandomGenerator::system()->generate64(), 16);
    const QString draft = draftPath();
    if (!Posix::writeSmall(draft, folderContent(id, attributes)))
        return std::nullopt;
    // Placed without replacing a marker another engine put there meanwhile. An empty one, which a kill
    // left as it was made, holds no identifier and reads as none: it is replaced, the engines taking
    // turns here.
    const bool emptyLeft = content && content->isEmpty();
    const bool placed = emptyLeft ? ::rename(Posix::native(draft).constData(), Posix::native(marker).constData()) == 0
                                  : NoReplaceRename::placeInLockedFolder(AT_FDCWD, Posix::native(draft), AT_FDCWD,
                                                                         Posix::native(marker));
    const int placeError = errno;
    ::unlink(Posix::native(draft).constData());
    if (!placed && placeError != EEXIST) {
        errno = placeError;
        return std::nullopt;
    }
    if (std::optional<QString> placedId = readFolderId(folder))
        return placedId;
    // Something else stands at the marker's name: never taken for a marker, nor replaced.
    if (damage)
        *damage = OwnFile::standingAt(marker);
    errno = EEXIST;
    return std::nullopt;
}
