#pragma once

#include "platform/PrivilegedRunner.h"
#include "uninstaller/removal/UninstallStep.h"

#include <QList>
#include <QString>
#include <QStringList>

// The uninstaller's administrator rights: it removes, in one request for the
// rights, the items the user may not remove, through the privileged runner,
// which may act on exactly the paths of the removal steps (with, for an
// installation, what its receipt lists) and runs no shell. Processes need no
// rights of it: the uninstaller signals its own, and every user's when it
// runs as root.
class QLAuthentication
{
public:
    enum class Outcome
    {
        Ran,          // the tool ran with the rights
        NotObtained,  // the rights could not be had: nothing ran
    };

    // The verb the removal needs, on exactly the paths the steps may remove.
    static PrivilegedAllowList allowListFor(const QList<UninstallStep> &steps);

    explicit QLAuthentication(PrivilegedRunner &runner)
        : mRunner(runner)
    {}

    // True when this process itself has the rights (root).
    static bool isAdministrator();
    // Removes the items with the rights, asking for them once. problem gets why
    // the tool failed when it ran and failed.
    Outcome removeItems(const QStringList &paths, QString &problem);

private:
    PrivilegedRunner &mRunner;
};
