/*
 * Reads and writes the user's continuous-protection plist and asks the user before switching it.
 * checkCDP treats the switch as on only when the plist names this user and holds "Enabled" "1".
 * setEnabled rewrites the dictionary, keeping its other keys, and posts the state-modified
 * notification only after a successful write. ContinuousDataProtectionSelected chains a login
 * check, an internal-support prompt for switching on, a confirmation and the write, then re-reads
 * the plist for its answer.
 */
#include "monitor/prefs/ContinuousProtection.h"

#include "common/files/SettingsFileWriter.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/texts/Brand.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathStandardizer.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace {

const QString kEnabledKey = QStringLiteral("Enabled");
const QString kFrequencyKey = QStringLiteral("Frequency");
const QString &kUsernameKey = StoredLoginDetails::kUsername;
const QString &kStateModified = DistributedNotificationNames::kContinuousProtectionStateModified;

QString plistPath(const QString &userName) { return UserFiles::path(QStringLiteral("CDPFilePath"), userName); }

}  // namespace

ContinuousProtection::ContinuousProtection(DistributedNotificationCenter &notifications)
    : mNotifications(notifications)
{}

bool ContinuousProtection::checkCDP(const QString &userName) const
{
    // An empty user name counts as off without reading any file.
    if (userName.isEmpty())
        return false;
    const QVariantMap state = PropertyList::readDictionary(plistPath(userName));
    return state.value(kUsernameKey).toString() == userName &&
           state.value(kEnabledKey).toString() == QLatin1String("1");
}

bool ContinuousProtection::setEnabled(const QString &userName, bool enabled)
{
    if (userName.isEmpty())
        return false;
    const QString path = plistPath(userName);
    QVariantMap state = PropertyList::readDictionary(path);
    // Other keys are kept; Enabled, Frequency and Username are overwritten, Frequency always with
    // "1".
    state.insert(kEnabledKey, enabled ? QStringLiteral("1") : QStringLiteral("0"));
    state.insert(kFrequencyKey, QStringLiteral("1"));
    state.insert(kUsernameKey, userName);
    QString error;
    // On a failed write the error text is dropped and nothing is posted.
    if (!SettingsFileWriter::writeSettingsFile(path, state, PropertyList::kDefaultMode, &error))
        return false;
    // Posted only after the file is written, so a listener reading it sees the new state.
    mNotifications.postNotificationName(kStateModified);
    return true;
}

bool ContinuousProtection::isMagicFileExists()
{
    // The "MagicFile" text is taken as a path and standardized before the existence check.
    return QFileInfo::exists(PathStandardizer::standardizePath(QLLocalizedString(QStringLiteral("MagicFile"))));
}

bool ContinuousProtection::ContinuousDataProtectionSelected(const QString &userName, AlertPresenter &alerts)
{
    // Without a login the user is told to log in and nothing is changed.
    if (userName.isEmpty()) {
        alerts.inform(QStringLiteral("Login to the %1 application and enable Continuous backup feature.")
                          .arg(Brand::pick(QStringLiteral("Tarnix Rizered"), QStringLiteral("Quellon Rizered"))));
        return false;
    }
    const bool on = checkCDP(userName);
    // The internal-support prompt appears only when switching on; declining it ends with false,
    // the unchanged off state.
    if (!on && isMagicFileExists() &&
        !alerts.confirm(QStringLiteral("THIS APPLICATION HAS BEEN CONFIGURED FOR INTERNAL SUPPORT USE.\n"
                                       "Would you like to enable CDP in this machine?")))
        return false;
    // The message describes the switch away from the current state.
    const bool confirmed = alerts.confirm(
        on ? QStringLiteral("On disabling this option, your files and folders will not be backed up in real time.")
           : QStringLiteral("On enabling this option, files and folders selected for backup will be backed up in "
                            "real time on detecting changes.\n\nNote: To limit resources used for CDP (Continuous "
                            "Data Protection), file size limited to 2GB or lower are picked up for backup.\n\n"
                            "Would you link to enable CDP?"));
    // A declined confirmation writes nothing; a failed write is reported to the user.
    if (confirmed && !setEnabled(userName, !on))
        alerts.inform(QStringLiteral("The continuous protection setting could not be saved."));
    // Answers the stored state, so a declined or failed switch reports the old one.
    return checkCDP(userName);
}
