#include "common/preferences/PreferenceFile.h"

#include "common/files/FileKeys.h"
#include "common/files/SettingsFileWriter.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/ErrorSlot.h"
#include "platform/PathStandardizer.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QFileInfo>
#include <QtDebug>

namespace PreferenceFile {

namespace {

// The outcome of a change: false refuses it with the reason, leaving the file as it is.
using Change = std::function<bool(MonitorPreferences &, QString &reason)>;

// The rights the file has now (a user may have opened it to others), else the product's default.
QFileDevice::Permissions modeOf(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return PropertyList::kDefaultMode;
    constexpr QFileDevice::Permissions kReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ReadOther | QFileDevice::WriteOther;
    return info.permissions() & kReadWrite;
}

bool refuse(const QString &file, const QString &reason, QString *error)
{
    const QString message = QStringLiteral("preferences not saved to %1: %2").arg(file, reason);
    qWarning().noquote() << message;
    ErrorSlot::fill(error, message);
    return false;
}

bool changeUnderLock(const QString &file, const Change &change, QString *error)
{
    QString reason;
    const std::optional<SidecarLock> lock = SidecarLock::acquire(file, SidecarLock::Mode::Exclusive, &reason);
    if (!lock)
        return refuse(file, reason, error);
    std::optional<MonitorPreferences> preferences = read(file, &reason);
    if (!preferences)
        return refuse(file, reason + QStringLiteral("; the file is left as it is"), error);
    if (!change(*preferences, reason))
        return refuse(file, reason, error);
    if (!preferences->damage().isEmpty())
        return refuse(file, preferences->damage() + QStringLiteral("; the file is left as it is"), error);
    if (!SettingsFileWriter::writeSettingsFile(file, preferences->entries(), modeOf(file), &reason))
        return refuse(file, reason, error);
    return true;
}

}  // namespace

QString path() { return PathStandardizer::standardizePath(QLLocalizedString(FileKeys::kMonitorPreferencePath)); }

std::optional<MonitorPreferences> read(const QString &file, QString *error)
{
    if (!QFileInfo::exists(file))
        return MonitorPreferences();
    QString reason;
    const std::optional<QVariant> stored = PropertyList::read(file, &reason);
    if (!stored) {
        ErrorSlot::fill(error, QStringLiteral("damaged: %1").arg(reason));
        return std::nullopt;
    }
    if (stored->typeId() != QMetaType::QVariantMap) {
        ErrorSlot::fill(error, QStringLiteral("damaged: %1 holds no dictionary").arg(file));
        return std::nullopt;
    }
    return MonitorPreferences(stored->toMap());
}

MonitorPreferences readOrEmpty(const QString &file)
{
    QString reason;
    std::optional<MonitorPreferences> preferences = read(file, &reason);
    if (preferences)
        return *preferences;
    qWarning().noquote() << "preferences read as empty:" << reason;
    return {};
}

UserPreferences user(const QString &userName, const QString &file) { return readOrEmpty(file).user(userName); }

bool update(const std::function<void(MonitorPreferences &)> &change, QString *error, const QString &file)
{
    return changeUnderLock(
        file,
        [&change](MonitorPreferences &preferences, QString &) {
            change(preferences);
            return true;
        },
        error);
}

bool updateUser(const QString &userName, const std::function<void(UserPreferences &)> &change, MissingUser missing,
                QString *error, const QString &file)
{
    if (userName.isEmpty())
        return refuse(file, QStringLiteral("no user name"), error);
    return changeUnderLock(
        file,
        [&](MonitorPreferences &preferences, QString &reason) {
            if (!preferences.hasUser(userName) && missing == MissingUser::Refuse) {
                reason = QStringLiteral("the file holds no preferences of %1").arg(userName);
                return false;
            }
            UserPreferences user = preferences.user(userName);
            change(user);
            preferences.setUser(userName, user);
            return true;
        },
        error);
}

}  // namespace PreferenceFile
