/*
 * Keeps the XML day files of session-log records and the file of untold interrupted runs. Each
 * change is taken under the LOGXML folder's exclusive sidecar lock from lockOf, which every public
 * function keeps in a local until it returns. append and rewrite read the whole day with
 * contentsOf, build the new bytes and hand them to replaceWhole, which commits a QSaveFile. append
 * finds its spot with insertionPoint and, on a damaged day, calls setAside first. The untold file
 * holds one percent-encoded line per run.
 */
#include "common/logging/SessionDayFile.h"

#include "common/logging/XmlText.h"
#include "platform/DateFormat.h"
#include "platform/ErrorSlot.h"
#include "platform/NoReplaceRename.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <QtDebug>

namespace SessionDayFile {

namespace {

const QByteArray kClosingTag = QByteArrayLiteral("</records>");
const QByteArray kRecordEnd = QByteArrayLiteral("</record>");
// The header carries no closing tag: each record from recordXml brings one, so the header plus one
// record is already a whole file.
const QByteArray kHeader = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><records>");
// Only whitespace follows the closing tag in a sound file; it lies well inside this tail.
constexpr qsizetype kTailBytes = 4096;

QString element(const char *name, const QString &value)
{
    // The element name is not escaped; only the literal names in recordXml pass through here.
    return QStringLiteral("    <%1>%2</%1>\n").arg(QLatin1String(name), XmlText::escapedXmlText(value));
}

bool refuse(const QString &path, const QString &reason, QString *error)
{
    return ErrorSlot::refuse(error, QStringLiteral("session-log day file %1 not written: %2").arg(path, reason));
}

// The whole file replaced at once, the user's alone. Unbuffered, so that a write the
// drive takes only in part is seen here, before anything replaces the day.
bool replaceWhole(const QString &path, const QByteArray &contents, QString *error)
{
    // Any failing step stops the chain before commit, so the uncommitted QSaveFile is discarded
    // and the old day file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !file.setPermissions(PropertyList::kOwnerReadWrite) || file.write(contents) != contents.size() ||
        !file.commit())
        return refuse(path, file.errorString(), error);
    return true;
}

// Where a record goes in the file: the old closing tag, else after the last whole
// record near the end; none when the file has neither.
std::optional<qsizetype> insertionPoint(const QByteArray &contents)
{
    // Example: a 10000-byte file gives tailStart 5904; a closing tag at tail offset 4000 yields
    // 9904, where the record replaces the old tag. With no tag, a "</record>" at offset 3000
    // yields 8913, just after it.
    const qsizetype tailStart = qMax<qsizetype>(0, contents.size() - kTailBytes);
    const QByteArray tail = contents.mid(tailStart);
    if (const qsizetype at = tail.lastIndexOf(kClosingTag); at >= 0)
        return tailStart + at;
    if (const qsizetype at = tail.lastIndexOf(kRecordEnd); at >= 0)
        return tailStart + at + kRecordEnd.size();
    return std::nullopt;
}

// Moves a file that has lost its closing tag out of the way, under a name the viewer does not list.
bool setAside(const QString &path)
{
    // Each name is taken only where none stands: a file another writer put there meanwhile stays.
    for (int n = 1;; ++n) {
        const QString aside = path + (n == 1 ? QStringLiteral(".unreadable") : QStringLiteral(".unreadable-%1").arg(n));
        if (NoReplaceRename::renameNoReplace(path, aside).isEmpty()) {
            qWarning().noquote() << "session-log day file without its closing tag set aside as" << aside;
            return true;
        }
        // A failed rename with no file at that name was not a clash, so trying further names would
        // not help.
        if (!QFileInfo::exists(aside))
            return false;
    }
}

std::optional<QByteArray> contentsOf(const QString &path, QString *error)
{
    QFile file(path);
    // A missing file reads as empty contents, not as a failure: rewrite then hands the change
    // empty bytes, and takeUntold finds nothing.
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(path, file.errorString(), error);
        return std::nullopt;
    }
    return file.readAll();
}

// The folder's lock, taken for one change; none (refused) without a folder.
std::optional<SidecarLock> lockOf(const SessionLogsFolder &folder, QString *error)
{
    const QString logXml = folder.logXmlFolder();
    QString reason;
    // A folder that cannot be made is refused before any lock is tried.
    if (logXml.isEmpty() || !SessionLogsFolder::ensureFolder(logXml)) {
        refuse(logXml, QStringLiteral("no session-log folder"), error);
        return std::nullopt;
    }
    std::optional<SidecarLock> lock =
        SidecarLock::acquire(logXml + QLatin1Char('/'), SidecarLock::Mode::Exclusive, &reason);
    if (!lock)
        refuse(logXml, reason, error);
    return lock;
}

}  // namespace

QString recordXml(const Record &r)
{
    // Fields are joined with "!!!"; the operation name prefixes both times, as in "Backup Start
    // Time : ..." and "Backup End Time : ...".
    QString content = QStringLiteral("Ref : Username - %1!!!Computer Name : %2!!!%3!!!%4 Start Time : %5!!!"
                                     "%4 End Time : %6!!!")
                          .arg(r.userName, r.computerName, r.status, r.operation, r.startTime,
                               DateFormat::format(r.end, QStringLiteral("MM/dd/yyyy hh:mm:ss a")));
    QString record = QStringLiteral("\n<record>\n");
    // The end time is written twice: in this pattern for the datetime element and in the content's
    // own pattern above.
    record += element("datetime", DateFormat::format(r.end, QStringLiteral("MMM dd, yyyy hh:mm:ss a")));
    record += element("uname", r.userName);
    record += element("status", r.status);
    if (r.duration)
        record += element("duration", *r.duration);
    if (r.files) {
        content += QStringLiteral("Files considered for %1: %2!!!").arg(r.operation, *r.files);
        record += element("files", *r.files);
    }
    if (r.filesInSync) {
        // Only the two backup operations get the device wording; any other operation is worded as
        // a restore.
        const bool backup = r.operation == QLatin1String("Backup") || r.operation == QLatin1String("Scheduled Backup");
        content += (backup ? QStringLiteral("Files already present in your device: %1!!!")
                           : QStringLiteral("Files already present in the restore location: %1!!!"))
                       .arg(*r.filesInSync);
        record += element("filesinsync", *r.filesInSync);
    }
    record += element("content", content);
    if (const QString optype = operationType(r.operation); !optype.isNull())
        record += element("optype", optype);
    record += element("logfile", r.logFile.isEmpty() ? QStringLiteral("No File") : r.logFile);
    record += element("logname", SessionLogsFolder::dayKey(r.end.date()));
    return record + QStringLiteral("</record>        \n</records>");
}

QString operationType(const QString &operation)
{
    // Numbers are the 1-based positions in this list: "Restore" gives "3" and "Periodic Cleanup"
    // gives "10".
    static const char *const operations[] = {"Backup",  "Scheduled Backup", "Restore",           "Search",
                                             "Delete",  "Rename",           "Continuous Backup", "Archive Cleanup",
                                             "PutBack", "Periodic Cleanup"};
    for (size_t i = 0; i < std::size(operations); ++i) {
        if (operation == QLatin1String(operations[i]))
            return QString::number(i + 1);
    }
    return {};
}

bool append(const SessionLogsFolder &folder, const QDate &day, const QString &record, QString *error)
{
    // The lock is taken before the day file is looked at and kept until return, so the whole
    // read-modify-write is one change.
    const std::optional<SidecarLock> lock = lockOf(folder, error);
    if (!lock)
        return false;
    const QString path = folder.dayFilePath(SessionLogsFolder::dayKey(day));
    const QByteArray bytes = record.toUtf8();
    // A day without a file starts one from the header and the record alone.
    if (!QFileInfo::exists(path))
        return replaceWhole(path, kHeader + bytes, error);
    const std::optional<QByteArray> contents = contentsOf(path, error);
    if (!contents)
        return false;
    const std::optional<qsizetype> at = insertionPoint(*contents);
    if (!at) {
        // A file with neither tag near its end is never appended to. It is moved aside first, and
        // if that fails the day is left untouched.
        if (!setAside(path))
            return refuse(path, QStringLiteral("a damaged day file could not be set aside"), error);
        return replaceWhole(path, kHeader + bytes, error);
    }
    // The record brings its own closing tag.
    return replaceWhole(path, contents->left(*at) + bytes + "\r\n", error);
}

bool rewrite(const SessionLogsFolder &folder, const QString &dayKey, const Change &change, QString *error)
{
    const std::optional<SidecarLock> lock = lockOf(folder, error);
    if (!lock)
        return false;
    const QString path = folder.dayFilePath(dayKey);
    const std::optional<QByteArray> contents = contentsOf(path, error);
    if (!contents)
        return false;
    // No answer from the change leaves the file alone and still counts as success.
    const std::optional<QByteArray> changed = change(*contents);
    if (!changed)
        return true;
    if (changed->isEmpty()) {
        // Removal counts as done when the file is gone either way, such as a day that never had a
        // file.
        if (QFile::remove(path) || !QFileInfo::exists(path))
            return true;
        return refuse(path, QStringLiteral("it could not be removed"), error);
    }
    return replaceWhole(path, *changed, error);
}

namespace {

QString untoldPath(const SessionLogsFolder &folder)
{
    return folder.logXmlFolder() + QStringLiteral("/interrupted.untold");
}

}  // namespace

bool addUntold(const SessionLogsFolder &folder, const QString &account, const QString &text, QString *error)
{
    const std::optional<SidecarLock> lock = lockOf(folder, error);
    if (!lock)
        return false;
    const QString path = untoldPath(folder);
    const std::optional<QByteArray> contents = contentsOf(path, error);
    if (!contents)
        return false;
    // Percent-encoding turns spaces and newlines in the account or text into escapes, so the
    // single space and the newline divide each line without doubt.
    return replaceWhole(path, *contents + QUrl::toPercentEncoding(account) + ' ' + QUrl::toPercentEncoding(text) + '\n',
                        error);
}

QStringList takeUntold(const SessionLogsFolder &folder, const QString &account, QString *error)
{
    const std::optional<SidecarLock> lock = lockOf(folder, error);
    if (!lock)
        return {};
    const QString path = untoldPath(folder);
    const std::optional<QByteArray> contents = contentsOf(path, error);
    if (!contents)
        return {};
    QStringList texts;
    QByteArray kept;
    // The key includes the space, so account "ab" does not match a line of account "abc".
    const QByteArray key = QUrl::toPercentEncoding(account) + ' ';
    for (const QByteArray &line : contents->split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith(key))
            texts << QUrl::fromPercentEncoding(line.mid(key.size()));
        else
            kept += line + '\n';
    }
    if (texts.isEmpty())
        return {};
    // Taken lines go only when the file is rewritten or removed; otherwise nothing is returned and
    // they stay for a later look.
    const bool rewritten = kept.isEmpty() ? QFile::remove(path) : replaceWhole(path, kept, error);
    return rewritten ? texts : QStringList();
}

}  // namespace SessionDayFile
