/*
 * Grants and uses the uninstaller's administrator rights for one verb, /bin/rm -rf --, on an allow
 * list built from the uninstall steps. removeItems sends every path in a single runner call and
 * maps the runner's outcome to whether the rights were had, putting the tool's failing status in
 * problem.
 */
#include "uninstaller/authorization/QLAuthentication.h"

#include "uninstaller/removal/InstallReceipt.h"

#include <unistd.h>

namespace {

const QString kRemoveTool = QStringLiteral("/bin/rm");
// "--": no path is ever taken for an option.
const QStringList kRemoveOptions = {QStringLiteral("-rf"), QStringLiteral("--")};

QStringList removablePaths(const QList<UninstallStep> &steps)
{
    QStringList paths;
    for (const UninstallStep &step : steps) {
        if (step.action == UninstallStep::Action::RemoveItems)
            paths += step.subjects;
        if (step.action != UninstallStep::Action::RemoveInstall || step.subjects.isEmpty())
            continue;
        // An installation step contributes its receipt's installed files, the receipt itself and
        // its folders, deepest first, read from the step's first subject.
        const InstallReceipt receipt = InstallReceipt::read(step.subjects.first(), step.desktopEntry);
        for (const QList<RemovalItem> &items :
             {receipt.installedFiles(), QList<RemovalItem>{receipt.receiptItem()}, receipt.foldersDeepestFirst()}) {
            for (const RemovalItem &item : items)
                paths += item.path;
        }
    }
    // A path named by two steps is kept once, at its first place.
    paths.removeDuplicates();
    return paths;
}

}  // namespace

PrivilegedAllowList QLAuthentication::allowListFor(const QList<UninstallStep> &steps)
{
    return PrivilegedAllowList({{kRemoveTool, kRemoveOptions, PrivilegedVerb::Operand::AllowedPaths}},
                               removablePaths(steps));
}

bool QLAuthentication::isAdministrator() { return ::geteuid() == 0; }

QLAuthentication::Outcome QLAuthentication::removeItems(const QStringList &paths, QString &problem)
{
    const PrivilegedRunner::Result result = mRunner.run(kRemoveTool, kRemoveOptions + paths);
    switch (result.outcome) {
    case PrivilegedRunner::Outcome::Refused:
    case PrivilegedRunner::Outcome::NotAuthorised:
    case PrivilegedRunner::Outcome::NotStarted:
        // Every outcome but Finished means the tool never ran with the rights.
        return Outcome::NotObtained;
    case PrivilegedRunner::Outcome::Finished:
        break;
    }
    // Worked: exit status 1 gives "/bin/rm ended with status 1"; status 0 leaves problem empty.
    problem = result.exitCode == 0 ? QString()
                                   : QStringLiteral("%1 ended with status %2").arg(kRemoveTool).arg(result.exitCode);
    return Outcome::Ran;
}
