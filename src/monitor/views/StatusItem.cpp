/*
 * Builds the tray icon's whole context menu once, in the constructor, and keeps every tagged
 * action in mTagged so later code finds it by tag; untagged actions are found by their
 * untranslated title, which add() stores as the object name. The bind() overloads then connect
 * those actions to the controllers, so each must run after construction. Opening and closing the
 * menu swaps the tray image between mAlternateImage and mImage. The continuous-protection action
 * always exists and the menu owns it, but it sits in the menu only while Brand::isTarnix() holds,
 * and it can be taken out and put back.
 */
#include "monitor/views/StatusItem.h"

#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "monitor/app/MonitorAccountController.h"
#include "monitor/app/MonitorMenuTags.h"
#include "monitor/app/MonitorSwitchesController.h"
#include "monitor/app/TarnixMonitorController.h"
#include "monitor/views/MonitorArtwork.h"

#include <QApplication>
#include <QCursor>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
    , mMenu(std::make_unique<QMenu>())
{
    // The titles that embed the application name are formatted here before add(), so bind() must
    // format them the same way to find them again with itemTitled().
    const QString application = QLLocalizedString(FileKeys::kApplicationName);
    add(*mMenu, QStringLiteral("Backup now"));
    add(*mMenu, QStringLiteral("Show status"));
    mMenu->addSeparator();
    mSchedulerMenu = mMenu->addMenu(QLLocalizedString(QStringLiteral("Scheduler")));
    // addMenu() creates the submenu's action itself, so it is tagged and recorded by hand rather
    // than through add().
    mSchedulerMenu->menuAction()->setProperty("tag", MonitorMenuTags::kSchedulerSubmenu);
    mTagged.insert(MonitorMenuTags::kSchedulerSubmenu, mSchedulerMenu->menuAction());
    add(*mSchedulerMenu, QStringLiteral("Disable all scheduled jobs"), MonitorMenuTags::kDisableAllSchedules);
    add(*mSchedulerMenu, QStringLiteral("Pause the scheduled job"), MonitorMenuTags::kPauseResume);
    add(*mSchedulerMenu, QStringLiteral("Stop the scheduled job"), MonitorMenuTags::kStopScheduledJob);
    add(*mSchedulerMenu, QStringLiteral("Show progress"));
    mSchedulerMenu->addSeparator();
    add(*mSchedulerMenu, QStringLiteral("Manage schedules..."));
    mMenu->addSeparator();
    // The continuous-protection item belongs to the first brand's menu only, at its fixed place.
    mContinuousProtection =
        add(*mMenu, QStringLiteral("Continuous Data Protection"), MonitorMenuTags::kContinuousProtection);
    mContinuousProtection->setCheckable(true);
    // removeAction() only detaches the action; the menu stays its parent, so itemTitled() and
    // itemWithTag() still find it and addContinuousProtectionItem() can put it back.
    if (!Brand::isTarnix())
        mMenu->removeAction(mContinuousProtection);
    add(*mMenu, QStringLiteral("Remote Management"), MonitorMenuTags::kRemoteManagement)->setCheckable(true);
    mMenu->addSeparator();
    add(*mMenu, QStringLiteral("View Log"));
    add(*mMenu, QStringLiteral("Session logs"));
    mMenu->addSeparator();
    if (Brand::isTarnix()) {
        add(*mMenu, QStringLiteral("Refer a Friend"), MonitorMenuTags::kReferral);
        add(*mMenu, QStringLiteral("Upgrade Account"), MonitorMenuTags::kUpgrade);
        add(*mMenu, QStringLiteral("My Account"), MonitorMenuTags::kAccountHome);
        mMenu->addSeparator();
    }
    add(*mMenu, QStringLiteral("Open %1").arg(application));
    add(*mMenu, QStringLiteral("Send error report..."));
    add(*mMenu, QStringLiteral("Preferences..."));
    mMenu->addSeparator();
    add(*mMenu, QStringLiteral("Online Help"));
    add(*mMenu, QStringLiteral("%1 Help").arg(application));
    mMenu->addSeparator();
    add(*mMenu, QStringLiteral("Quit %1").arg(application));
    // The tray icon only points at the menu; mMenu keeps ownership, and the destructor clears the
    // pointer before the members are destroyed.
    mTray.setContextMenu(mMenu.get());
    // The menu's open image while it shows.
    connect(mMenu.get(), &QMenu::aboutToShow, this, [this] { showImage(mAlternateImage); });
    connect(mMenu.get(), &QMenu::aboutToHide, this, [this] { showImage(mImage); });
    // Tray programs on Linux desktops open their menu on a left click too.
    connect(&mTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a plain left click; other reasons, such as the context click, are left to the
        // tray's own menu handling.
        if (reason == QSystemTrayIcon::Trigger)
            mMenu->popup(QCursor::pos());
    });
}

StatusItem::~StatusItem() { mTray.setContextMenu(nullptr); }

// The title is the untranslated text: the menu shows its translation, while the object name keeps
// the original for itemTitled(). Tag 0 means untagged, so real tags must be nonzero, and reusing a
// tag replaces the earlier action in mTagged.
QAction *StatusItem::add(QMenu &menu, const QString &title, int tag)
{
    QAction *action = menu.addAction(QLLocalizedString(title));
    action->setObjectName(title);
    if (tag != 0) {
        action->setProperty("tag", tag);
        mTagged.insert(tag, action);
    }
    return action;
}

// findChildren() searches recursively, so the search also covers the scheduler submenu's items and
// a detached continuous-protection action. It returns the first match, or nullptr when no action
// has that title.
QAction *StatusItem::itemTitled(const QString &title) const
{
    for (QAction *action : mMenu->findChildren<QAction *>())
        if (action->objectName() == title)
            return action;
    return nullptr;
}

// Every lambda captures the controller by reference and uses this item as the connection context,
// so the controller must outlive this item's connections. Calling bind() twice connects each
// action twice.
void StatusItem::bind(TarnixMonitorController &controller)
{
    const QString application = QLLocalizedString(FileKeys::kApplicationName);
    const auto on = [this](const QString &title, auto &&work) {
        connect(itemTitled(title), &QAction::triggered, this, work);
    };
    on(QStringLiteral("Backup now"), [&controller] { controller.backupNow(); });
    on(QStringLiteral("Show status"), [&controller] { controller.showStatusWindow(); });
    on(QStringLiteral("Show progress"), [&controller] { controller.showProgress(); });
    on(QStringLiteral("View Log"), [&controller] { controller.viewLog(); });
    on(QStringLiteral("Session logs"), [&controller] { controller.viewSessionLog(); });
    on(QStringLiteral("Send error report..."), [&controller] { controller.showErrorReport(); });
    on(QStringLiteral("Manage schedules..."), [&controller] { controller.showSchedules(); });
    on(QStringLiteral("Preferences..."), [&controller] { emit controller.preferencesRequested(false); });
    on(QStringLiteral("Open %1").arg(application), [&controller] { controller.launchApplication(); });
    on(QStringLiteral("Quit %1").arg(application), [] { QApplication::quit(); });
    connect(itemWithTag(MonitorMenuTags::kDisableAllSchedules), &QAction::triggered, this,
            [&controller] { controller.removeAllSchedules(); });
    connect(itemWithTag(MonitorMenuTags::kPauseResume), &QAction::triggered, this,
            [&controller] { controller.pauseResume(MonitorMenuTags::kPauseResume); });
    connect(itemWithTag(MonitorMenuTags::kStopScheduledJob), &QAction::triggered, this,
            [&controller] { controller.cancelBackupFromSubmenu(); });
    // Opening the menu refreshes what it shows.
    connect(mMenu.get(), &QMenu::aboutToShow, &controller, &TarnixMonitorController::checkForTotalQuota);
}

void StatusItem::bind(MonitorAccountController &account)
{
    const QString application = QLLocalizedString(FileKeys::kApplicationName);
    // The two help items have no tag and are looked up by title, with the application name filled
    // in as the constructor did.
    connect(itemTitled(QStringLiteral("Online Help")), &QAction::triggered, this, [&account] { account.onlineHelp(); });
    connect(itemTitled(QStringLiteral("%1 Help").arg(application)), &QAction::triggered, this,
            [&account] { account.launchHelpForApp(); });
    const auto on = [this](int tag, auto &&work) {
        // The referral, upgrade and account items exist only when Brand::isTarnix() holds, so a
        // missing tag is skipped rather than connected.
        if (QAction *item = itemWithTag(tag))
            connect(item, &QAction::triggered, this, work);
    };
    on(MonitorMenuTags::kReferral, [&account] { account.referTarnixCall(); });
    on(MonitorMenuTags::kUpgrade, [&account] { account.upgradeAccount(); });
    on(MonitorMenuTags::kAccountHome, [&account] { account.launchWeb(); });
}

void StatusItem::bind(MonitorSwitchesController &switches)
{
    // A switch's check mark is the controller's to set: the click only asks it.
    const auto on = [this](int tag, auto &&work) {
        QAction *item = itemWithTag(tag);
        // A checkable action flips its own check state before triggered fires, and checked is the
        // new state. Setting it back to !checked undoes that flip, so the mark changes only when
        // the controller sets it.
        connect(item, &QAction::triggered, this, [item, work](bool checked) {
            item->setChecked(!checked);
            work();
        });
    };
    on(MonitorMenuTags::kRemoteManagement, [&switches] { switches.webManagement(); });
    on(MonitorMenuTags::kContinuousProtection, [&switches] { switches.ContinuousDataProtectionSelected(); });
}

void StatusItem::addContinuousProtectionItem()
{
    // Nothing happens for the other brands, or when the action is already in the menu, so repeated
    // calls never insert it twice.
    if (!Brand::isTarnix() || mMenu->actions().contains(mContinuousProtection))
        return;
    const QList<QAction *> items = mMenu->actions();
    // The index counts separators, because actions() lists them too. value() gives nullptr for an
    // index past the end, and insertAction() with nullptr appends the action at the bottom
    // instead.
    mMenu->insertAction(items.value(MonitorMenuTags::kContinuousProtectionIndex), mContinuousProtection);
}

// This does not delete the action, and it does nothing when the action is already out of the menu.
void StatusItem::removeContinuousProtectionItem() { mMenu->removeAction(mContinuousProtection); }

// Only the direct actions of the main menu and the scheduler submenu are checked. An unknown tag
// gives false.
bool StatusItem::isInMenu(int tag) const
{
    QAction *item = itemWithTag(tag);
    if (!item)
        return false;
    for (const QMenu *menu : {mMenu.get(), mSchedulerMenu})
        if (menu->actions().contains(item))
            return true;
    return false;
}

void StatusItem::show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        mTray.show();
}

void StatusItem::setImages(const QString &image, const QString &alternateImage)
{
    // The alternate image is stored but shown only while the menu is open; setImage() puts the
    // normal one on screen now.
    mAlternateImage = alternateImage;
    setImage(image);
}

void StatusItem::setImage(const QString &image)
{
    mImage = image;
    showImage(image);
}

// This changes only the icon on screen, not mImage, so the aboutToHide handler can restore the
// normal image afterwards.
void StatusItem::showImage(const QString &name) { mTray.setIcon(QIcon(MonitorArtwork::image(name))); }

void StatusItem::setToolTip(const QString &text) { mTray.setToolTip(text); }
