#pragma once

#include "uninstaller/authorization/QLAuthentication.h"
#include "uninstaller/loginitems/ZRLoginItemRegistry.h"
#include "uninstaller/removal/RemovalServices.h"

// The removal on this machine: items go link-free with the user's own rights,
// or with administrator rights through the privileged runner; login items are
// the user's autostart entries.
class PlatformRemovalServices : public RemovalServices
{
public:
    PlatformRemovalServices(QLAuthentication &authentication, LoginItems &loginItems)
        : mAuthentication(authentication)
        , mLoginItems(loginItems)
    {}

    bool runsAsAdministrator() const override { return QLAuthentication::isAdministrator(); }
    bool mayRemove(const QString &path) override;
    QString removeItem(const RemovalItem &item) override;
    Rights removeWithRights(const QStringList &paths, QString &problem) override;
    bool removeLoginItemWithPath(const QString &programPath) override
    {
        return mLoginItems.removeLoginItemWithPath(programPath);
    }
    bool hasLoginItemWithPath(const QString &programPath) override
    {
        return mLoginItems.hasLoginItemWithPath(programPath);
    }
    QString removeLoginItemNamed(const QString &name) override { return mLoginItems.removeLoginItemNamed(name); }

private:
    QLAuthentication &mAuthentication;
    ZRLoginItemRegistry mLoginItems;
};
