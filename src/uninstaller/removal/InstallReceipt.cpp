/*
 * Turns an installation receipt into the files this installation alone may remove, each paired
 * with the folder its link-free removal starts from. read checks that the receipt is readable and
 * not open to other users. It then drops any path a sibling receipt in the same folder also lists,
 * and collects a reason for every line that refusalOf rejects. foldersDeepestFirst and
 * foldersLeftEmpty derive the folders above the kept files up to the receipt's own folder.
 * keepOnlyWhatStayed rewrites the receipt after a partial removal.
 */
#include "uninstaller/removal/InstallReceipt.h"

#include "platform/LinkFreeRemoval.h"
#include "platform/PathTrust.h"
#include "uninstaller/removal/RemovalPathCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

const QString kReceiptSuffix = QStringLiteral(".receipt");

// Empty lines are skipped. An unreadable file sets problem when one is given and returns no paths.
QStringList listedPaths(const QString &receiptPath, QString *problem)
{
    QFile file(receiptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = QStringLiteral("No installation was found here: %1 cannot be read (%2)")
                           .arg(receiptPath, file.errorString());
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();  // the program's name and version
    return lines;
}

// Other "*.receipt" files in the receipt's folder, as full paths; only the receipt's own file name
// is left out.
QStringList otherReceipts(const QString &receiptPath)
{
    const QFileInfo receipt(receiptPath);
    QStringList others;
    for (const QString &name :
         QDir(receipt.absolutePath()).entryList({QLatin1Char('*') + kReceiptSuffix}, QDir::Files)) {
        if (name != receipt.fileName())
            others.append(receipt.absolutePath() + QLatin1Char('/') + name);
    }
    return others;
}

// cleanPath resolves the "..": "/opt/zr/lib" gives "/opt/zr", and "/" stays "/", which ends the
// loop in anchorFor.
QString folderAbove(const QString &path) { return QDir::cleanPath(path + QStringLiteral("/..")); }

}  // namespace

QString InstallReceipt::keepOnlyWhatStayed() const
{
    QFile file(mPath);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    file.close();
    QStringList kept = lines.mid(0, 1);  // the program's name and version
    for (const QString &line : lines.mid(1)) {
        const QFileInfo listed(line);
        // isSymLink keeps the line of a link whose target is gone, which exists() alone reports as
        // absent.
        if (listed.exists() || listed.isSymLink())
            kept.append(line);
    }
    QSaveFile trimmed(mPath);  // keeps the receipt's mode
    if (!trimmed.open(QIODevice::WriteOnly))
        return trimmed.errorString();
    // A write error is reported by commit, which then leaves the old receipt in place.
    trimmed.write(kept.join(QLatin1Char('\n')).toUtf8() + '\n');
    return trimmed.commit() ? QString() : trimmed.errorString();
}

bool InstallReceipt::hasOtherReceiptsBeside(const QString &receiptPath)
{
    return !otherReceipts(receiptPath).isEmpty();
}

InstallReceipt InstallReceipt::read(const QString &receiptPath, const QString &desktopEntryPath)
{
    InstallReceipt receipt;
    // The cleaned path is what each cleaned line is compared with below, so the receipt's own line
    // is never taken as an installed file.
    receipt.mPath = QDir::cleanPath(receiptPath);
    receipt.mFolder = folderAbove(receipt.mPath);
    const QStringList lines = listedPaths(receiptPath, &receipt.mProblem);
    if (!receipt.mProblem.isEmpty())
        return receipt;
    if (const QString open = PathTrust::writableByOthers(receiptPath); !open.isEmpty()) {
        receipt.mProblem = QStringLiteral("%1 was not used: %2 can be changed by another user").arg(receiptPath, open);
        return receipt;
    }

    // Sibling receipts that cannot be read add nothing here, since no problem is collected for
    // them.
    QSet<QString> stillInstalled;
    for (const QString &other : otherReceipts(receiptPath)) {
        for (const QString &path : listedPaths(other, nullptr))
            stillInstalled.insert(QDir::cleanPath(path));
    }
    for (const QString &line : lines) {
        QString anchor;
        const QString clean = QDir::cleanPath(line);
        // A line another receipt still lists, or the receipt's own line, is skipped without a
        // refusal; the receipt is removed separately as receiptItem.
        if (const QString refusal = receipt.refusalOf(line, desktopEntryPath, anchor); !refusal.isEmpty())
            receipt.mRefusals.append(refusal);
        else if (!stillInstalled.contains(clean) && clean != receipt.mPath)
            receipt.mFiles.append({anchor, clean});
    }
    return receipt;
}

// A file of the installation lies below the receipt's folder; the desktop entry,
// beside it under the prefix, is reached from the folder the two share.
QString InstallReceipt::anchorFor(const QString &path, const QString &desktopEntryPath) const
{
    if (!LinkFreeRemoval::relativeBelow(mFolder, path).isEmpty())
        return mFolder;
    // Example: mFolder "/usr/local/zr" and desktop entry
    // "/usr/local/share/applications/zr.desktop". The walk checks "/usr/local/zr", then
    // "/usr/local", and returns "/usr/local", the first folder the entry lies below.
    if (desktopEntryPath.isEmpty() || path != QDir::cleanPath(desktopEntryPath))
        return {};
    QString shared = mFolder;
    while (shared != QLatin1String("/") && LinkFreeRemoval::relativeBelow(shared, path).isEmpty())
        shared = folderAbove(shared);
    return shared;
}

QString InstallReceipt::refusalOf(const QString &line, const QString &desktopEntryPath, QString &anchor) const
{
    if (QString refusal = RemovalPathCheck::refusal(line); !refusal.isEmpty())
        return refusal;
    const QString clean = QDir::cleanPath(line);
    anchor = anchorFor(clean, desktopEntryPath);
    if (anchor.isEmpty())
        return QStringLiteral("%1 lies outside the installation").arg(line);
    // The check starts at the anchor chosen above, so links further up, such as in "/usr/local",
    // are not examined.
    if (const QString link = LinkFreeRemoval::linkOnTheWay(anchor, clean); !link.isEmpty())
        return QStringLiteral("%1 was left in place: %2").arg(line, link);
    return {};
}

QList<RemovalItem> InstallReceipt::foldersDeepestFirst() const
{
    QSet<QString> folders;
    for (const RemovalItem &file : mFiles) {
        // Walks up from each file's folder and stops at mFolder itself. For example,
        // "/opt/zr/lib/x/a.so" adds "/opt/zr/lib/x" and "/opt/zr/lib".
        for (QString folder = folderAbove(file.path); !LinkFreeRemoval::relativeBelow(mFolder, folder).isEmpty();
             folder = folderAbove(folder))
            folders.insert(folder);
    }
    QStringList ordered(folders.begin(), folders.end());
    const auto depth = [](const QString &path) { return path.count(QLatin1Char('/')); };
    std::sort(ordered.begin(), ordered.end(),
              [&](const QString &a, const QString &b) { return depth(a) != depth(b) ? depth(a) > depth(b) : a < b; });
    QList<RemovalItem> items;
    for (const QString &folder : ordered)
        items.append({mFolder, folder});
    // The receipt's folder cannot be anchored at itself, so it goes last, anchored at its parent.
    items.append({folderAbove(mFolder), mFolder});
    return items;
}

QList<RemovalItem> InstallReceipt::foldersLeftEmpty() const
{
    QSet<QString> removed{mPath};
    for (const RemovalItem &file : mFiles)
        removed.insert(file.path);
    QList<RemovalItem> empty;
    for (const RemovalItem &folder : foldersDeepestFirst()) {
        const QStringList entries =
            QDir(folder.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!QFileInfo(folder.path).isDir() || QFileInfo(folder.path).isSymLink())
            continue;
        // The deepest-first order lets a folder found empty count as removed when its parent is
        // checked. If "/opt/zr/lib/x" holds only a.so, it is added, and then "/opt/zr/lib",
        // holding only x, is added too. A folder with no entries also passes.
        if (std::all_of(entries.begin(), entries.end(),
                        [&](const QString &name) { return removed.contains(folder.path + QLatin1Char('/') + name); })) {
            removed.insert(folder.path);
            empty.append(folder);
        }
    }
    return empty;
}
