/*
 * Carries out removal on this machine by passing checks and removals with the user's rights to
 * LinkFreeRemoval, and the single privileged request to QLAuthentication.
 */
#include "uninstaller/removal/PlatformRemovalServices.h"

#include "platform/LinkFreeRemoval.h"

bool PlatformRemovalServices::mayRemove(const QString &path) { return LinkFreeRemoval::mayRemove(path); }

QString PlatformRemovalServices::removeItem(const RemovalItem &item)
{
    return LinkFreeRemoval::remove(item.anchor, item.path);
}

RemovalServices::Rights PlatformRemovalServices::removeWithRights(const QStringList &paths, QString &problem)
{
    // Every outcome other than Ran is reported as NotObtained.
    return mAuthentication.removeItems(paths, problem) == QLAuthentication::Outcome::Ran ? Rights::Used
                                                                                         : Rights::NotObtained;
}
