#include "uninstaller/removal/UninstallRun.h"

#include "uninstaller/removal/ProcessStopper.h"
#include "uninstaller/removal/RemovalPathCheck.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// A link counts as there even when what it points at is gone.
bool isThere(const QString &path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

}  // namespace

UninstallRun::Report UninstallRun::execute(const QList<UninstallStep> &steps,
                                           const std::function<void()> &advanceProgress)
{
    Report report;
    mAttempted.clear();
    mKept.clear();
    if (!removeWhatNeedsRights(steps, report))
        return report;
    report.authenticated = true;
    for (const UninstallStep &step : steps) {
        report.failures.append(step.refusals);
        switch (step.action) {
        case UninstallStep::Action::StopProgram:
            stopPrograms(step, report.failures);
            break;
        case UninstallStep::Action::RemoveItems:
            removeItems(itemsOf(step), report.failures);
            break;
        case UninstallStep::Action::RemoveInstall:
            removeInstall(step, report.failures);
            break;
        case UninstallStep::Action::RemoveLoginItems:
            removeLoginItems(step.subjects, report.failures);
            break;
        case UninstallStep::Action::RemoveNamedLoginItems:
            removeNamedLoginItems(step.subjects, report.failures);
            break;
        }
        if (step.advancesProgress && advanceProgress)
            advanceProgress();
    }
    return report;
}

const InstallReceipt &UninstallRun::receiptOf(const UninstallStep &step)
{
    const QString path = step.subjects.value(0);
    auto found = mReceipts.find(path);
    if (found == mReceipts.end())
        found = mReceipts.insert(path, InstallReceipt::read(path, step.desktopEntry));
    return *found;
}

// Every item a step may remove. An installation's folders count only when
// nothing but its own files is in them.
QList<RemovalItem> UninstallRun::itemsOf(const UninstallStep &step)
{
    QList<RemovalItem> items;
    if (step.action == UninstallStep::Action::RemoveItems) {
        for (const QString &path : step.subjects)
            items.append({RemovalPathCheck::anchorOf(path), path});
    } else if (step.action == UninstallStep::Action::RemoveInstall && !step.subjects.isEmpty()) {
        const InstallReceipt &receipt = receiptOf(step);
        if (receipt.problem().isEmpty())
            items << receipt.installedFiles() << receipt.receiptItem() << receipt.foldersLeftEmpty();
    }
    return items;
}

// Administrator rights are asked for once, before anything else happens, for
// exactly the items the user may not remove. Without them nothing is done.
bool UninstallRun::removeWhatNeedsRights(const QList<UninstallStep> &steps, Report &report)
{
    if (mServices.runsAsAdministrator())
        return true;
    QStringList present;
    QStringList needRights;
    for (const UninstallStep &step : steps) {
        for (const RemovalItem &item : itemsOf(step)) {
            if (!isThere(item.path) || present.contains(item.path))
                continue;
            present.append(item.path);
            if (!mServices.mayRemove(item.path))
                needRights.append(item.path);
        }
    }
    if (needRights.isEmpty())
        return true;
    if (mServices.removeWithRights(needRights, mRightsProblem) == RemovalServices::Rights::NotObtained) {
        for (const QString &path : needRights)
            report.leftInPlace.append(QStringLiteral("%1 (needs administrator rights)").arg(path));
        for (const QString &path : present)
            if (!needRights.contains(path))
                report.leftInPlace.append(path);
        return false;
    }
    mRemovedWithRights = QSet<QString>(needRights.begin(), needRights.end());
    return true;
}

void UninstallRun::stopPrograms(const UninstallStep &step, QStringList &failures) const
{
    // The other brand still uses what both share.
    if (!step.sharedBesideReceipt.isEmpty() && InstallReceipt::hasOtherReceiptsBeside(step.sharedBesideReceipt))
        return;
    const ProcessStopper stopper(mServices.runsAsAdministrator(), mTimings);
    for (const QString &program : step.subjects) {
        const ProcessStopper::Result result = stopper.stopProcessesRunning(program);
        if (result.remaining > 0)
            failures.append(QStringLiteral("%1 is still running (%2 of %3 processes did not end)")
                                .arg(program)
                                .arg(result.remaining)
                                .arg(result.found));
    }
}

QString UninstallRun::removeItem(const RemovalItem &item)
{
    QString problem;
    if (mRemovedWithRights.contains(item.path))
        problem = isThere(item.path) ? mRightsProblem : QString();
    else
        problem = mServices.removeItem(item);
    if (problem.isEmpty() && isThere(item.path))
        problem = QStringLiteral("it is still there");
    return problem.isEmpty() ? QString() : QStringLiteral("%1 could not be removed: %2").arg(item.path, problem);
}

void UninstallRun::removeItems(const QList<RemovalItem> &items, QStringList &failures)
{
    for (const RemovalItem &item : items) {
        // Another step named it too, or the removal keeps it (a later step names the receipt as well).
        if (mAttempted.contains(item.path) || mKept.contains(item.path))
            continue;
        mAttempted.insert(item.path);
        if (const QString failure = removeItem(item); !failure.isEmpty())
            failures.append(failure);
    }
}

// The installed programs are what the receipt lists, so that nothing else in
// their folders (another brand's programs, say) goes with them. Folders the
// removal leaves empty go too, the receipt last; while a file it lists stays,
// the receipt stays too, listing what stayed, so that a second run finds it.
void UninstallRun::removeInstall(const UninstallStep &step, QStringList &failures)
{
    const InstallReceipt &receipt = receiptOf(step);
    if (!receipt.problem().isEmpty()) {
        failures.append(receipt.problem());
        return;
    }
    failures.append(receipt.refusals());
    const QList<RemovalItem> files = receipt.installedFiles();
    removeItems(files, failures);
    const bool allGone =
        std::none_of(files.cbegin(), files.cend(), [](const RemovalItem &file) { return isThere(file.path); });
    // A receipt that needed the rights went in their one request, with its files.
    const bool handedOn = mRemovedWithRights.contains(receipt.receiptItem().path);
    if (!allGone && !handedOn && isThere(receipt.receiptItem().path)) {
        mKept.insert(receipt.receiptItem().path);
        if (const QString problem = receipt.keepOnlyWhatStayed(); !problem.isEmpty())
            failures.append(
                QStringLiteral("%1 could not be trimmed to what stayed: %2").arg(receipt.receiptItem().path, problem));
        return;
    }
    removeItems({receipt.receiptItem()}, failures);
    for (const RemovalItem &folder : receipt.foldersDeepestFirst()) {
        const QFileInfo info(folder.path);
        if (info.isDir() && !info.isSymLink() && QDir(folder.path).isEmpty())
            removeItems({folder}, failures);
    }
}

void UninstallRun::removeLoginItems(const QStringList &programPaths, QStringList &failures) const
{
    for (const QString &program : programPaths) {
        mServices.removeLoginItemWithPath(program);  // false only says there was none
        if (mServices.hasLoginItemWithPath(program))
            failures.append(QStringLiteral("The login item of %1 could not be removed").arg(program));
    }
}

void UninstallRun::removeNamedLoginItems(const QStringList &names, QStringList &failures) const
{
    for (const QString &name : names) {
        if (const QString left = mServices.removeLoginItemNamed(name); !left.isEmpty())
            failures.append(QStringLiteral("%1 could not be removed").arg(left));
    }
}
