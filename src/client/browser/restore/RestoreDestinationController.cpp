#include "client/browser/restore/RestoreDestinationController.h"

#include "client/browser/host/BrowserHost.h"
#include "client/browser/host/FolderChooser.h"
#include "client/browser/restore/RestoreDestinationStore.h"
#include "client/browser/restore/RestoreRules.h"
#include "common/account/User.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "desktop/alerts/AlertPresenter.h"
#include "platform/DistributedNotificationCenter.h"

RestoreDestinationController::RestoreDestinationController(BrowserHost &host, AlertPresenter &alerts,
                                                           FolderChooser &chooser, Display display)
    : mHost(host)
    , mAlerts(alerts)
    , mChooser(chooser)
    , mDisplay(std::move(display))
{}

void RestoreDestinationController::setRestoreDestinationUI()
{
    setRestoreDestination(RestoreDestinationStore::loadDestination());
}

void RestoreDestinationController::setRestoreDestination(const QString &path)
{
    mDestination = path;
    mDisplay.showDestination(path);
}

bool RestoreDestinationController::promptsForDestination()
{
    return mHost.getPreferencesSettingForUser(mHost.userObject().UserName()).promptRestoreDestinationPanel();
}

void RestoreDestinationController::canHideBrowseButton(const std::optional<bool> &prompt)
{
    mDisplay.setControlsHidden(prompt.value_or(promptsForDestination()));
}

void RestoreDestinationController::canHideBrowseButton(const QString &monitorValue)
{
    if (monitorValue.trimmed().isEmpty())
        canHideBrowseButton();
    else
        canHideBrowseButton(monitorValue.trimmed().toInt() != 0);
}

std::optional<QString> RestoreDestinationController::chooseWritableFolder(bool withPromptBox)
{
    for (;;) {
        const std::optional<QString> folder =
            withPromptBox ? mChooser.chooseFolderWithPromptBox(
                                mDestination, [this](bool ticked) { finalRestoreDestinationPath(ticked); })
                          : mChooser.chooseFolder(mDestination);
        if (!folder)
            return std::nullopt;
        if (QLUtility::isWritableFileAtPath(*folder))
            return folder;
        AlertRequest denied;
        denied.title = QLLocalizedString(QStringLiteral("Permission denied!"));
        denied.message =
            QLLocalizedString(QStringLiteral("The destination folder selected does not have write permission"));
        denied.defaultButton = QLLocalizedString(QStringLiteral("OK"));
        mAlerts.inform(denied);
    }
}

void RestoreDestinationController::useDestination(const QString &folder)
{
    setRestoreDestination(folder);
    RestoreDestinationStore::saveDestination(folder);
}

void RestoreDestinationController::openPanel()
{
    if (const std::optional<QString> folder = chooseWritableFolder(false))
        useDestination(*folder);
}

void RestoreDestinationController::finalRestoreDestinationPath(bool ticked)
{
    QString error;
    if (!RestoreDestinationStore::writePromptPreference(PreferenceFile::path(), mHost.userObject().UserName(), !ticked,
                                                        &error)) {
        // The browse button keeps following what the file holds.
        mAlerts.inform(QStringLiteral("The restore destination choice could not be saved: %1").arg(error));
        canHideBrowseButton(std::nullopt);
        return;
    }
    canHideBrowseButton(!ticked);
    DistributedNotificationCenter().postNotificationName(DistributedNotificationNames::kEnablePreferences);
}

bool RestoreDestinationController::readPromptPreference()
{
    const UserPreferences preferences = mHost.getPreferencesSettingForUser(mHost.userObject().UserName());
    const bool prompt = preferences.promptRestoreDestinationPanel();
    if (!preferences.entries().isEmpty())
        canHideBrowseButton(prompt);
    return prompt;
}

bool RestoreDestinationController::settleForRestore(bool prompt)
{
    if (!prompt)
        return !RestoreRules::asksBeforeRestore(mDestination, RestoreDestinationStore::defaultDestination()) ||
               mAlerts.confirm(
                   QStringLiteral("Selected files/ folders will be restored to '%1' folder. Would you like to proceed?")
                       .arg(mDestination));
    const std::optional<QString> folder = chooseWritableFolder(true);
    if (!folder) {
        finalRestoreDestinationPath(false);  // a ticked box is undone
        return false;
    }
    useDestination(*folder);
    return true;
}
