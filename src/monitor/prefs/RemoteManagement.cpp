/*
 * Keeps one user's remote-management entry in the state plist and applies the helper's report
 * plist to it. Both paths come from localized strings passed through the path standardizer.
 * webManagementQuit reads the report, then uses entryFor and writeWebManagementState, so a report
 * can clear the user's entry.
 */
#include "monitor/prefs/RemoteManagement.h"

#include "common/files/SettingsFileWriter.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathStandardizer.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace {

const QString kOn = QStringLiteral("1");
const QString kUserState = QStringLiteral("User_State");

QString statePath()
{
    return PathStandardizer::standardizePath(QLLocalizedString(QStringLiteral("WebmanagementFilePath")));
}

QString reportPath()
{
    return PathStandardizer::standardizePath(QLLocalizedString(QStringLiteral("WebmanagementFilePathTemp")));
}

}  // namespace

RemoteManagement::Entry RemoteManagement::entryFor(const QString &userName)
{
    const QString path = statePath();
    // A missing plist is told apart from a plist with no entry for the user.
    if (!QFileInfo::exists(path))
        return Entry::NoFile;
    const QVariantMap state = PropertyList::readDictionary(path);
    if (!state.contains(userName))
        return Entry::Off;
    // Only a value whose string form is exactly "1" counts as on.
    return state.value(userName).toString() == kOn ? Entry::On : Entry::Other;
}

bool RemoteManagement::writeWebManagementState(bool on, const QString &userName)
{
    // An empty user name writes nothing.
    if (userName.isEmpty())
        return false;
    const QString path = statePath();
    QVariantMap state;
    if (QFileInfo::exists(path)) {
        // A damaged file holds other users' choices: it is left as it is.
        const std::optional<QVariant> stored = PropertyList::read(path);
        // A file that exists but is not a dictionary is not overwritten.
        if (!stored || stored->typeId() != QMetaType::QVariantMap)
            return false;
        state = stored->toMap();
    }
    // Turning off removes the entry instead of storing another value, so entryFor then gives Off.
    if (on)
        state.insert(userName, kOn);
    else
        state.remove(userName);
    QString error;
    return SettingsFileWriter::writeSettingsFile(path, state, PropertyList::kDefaultMode, &error);
}

RemoteManagement::Answer RemoteManagement::webManagementQuit(const QString &userName, bool launch)
{
    // Without a report, the launch request stands as asked.
    Answer answer{launch, false};
    const QString report = reportPath();
    if (!QFileInfo::exists(report))
        return answer;
    // A missing user or key at any level gives "", which matches no state.
    const QString userState = PropertyList::readDictionary(report).value(userName).toMap().value(kUserState).toString();
    if (userState == QLatin1String("3") || userState == QLatin1String("4")) {
        writeWebManagementState(false, userName);
        answer.launch = false;
    } else if (userState == QLatin1String("2") && entryFor(userName) == Entry::On) {
        writeWebManagementState(false, userName);
        answer.launch = false;
        answer.authenticationFailed = true;
    }
    return answer;
}
