/*
 * Reads, checks and writes the proxy settings property list. save first reads the check-box states
 * and validates the typed fields only when the proxy state is not zero. It then builds a new
 * dictionary: the address, port, user name and scrambled password go in only for states 1 and 2,
 * and both states are always written. requestCredentials reads the same file and gives the user
 * name and unscrambled password only while both flags read as "1".
 */
#include "common/proxy/ProxySettingFile.h"
#include "platform/ErrorSlot.h"

#include "common/categories/QuellonExtension.h"
#include "common/files/SettingsFileWriter.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/proxy/ProxyCheckBoxStateFile.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PropertyList.h"

#include <QRegularExpression>

namespace ProxySettingFile {
namespace {

constexpr int kLargestPort = 65535;
constexpr qsizetype kLongestHostName = 253;

// Sets *reason to the looked-up text and gives the result.
int refuse(QString *reason, const char *key, int result = kSaveRefused)
{
    ErrorSlot::fill(reason, QLLocalizedString(QLatin1String(key)));
    return result;
}

}  // namespace

QString path() { return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ProxySetting); }

std::optional<QVariantMap> read(const QString &path, QString *error)
{
    QString readError;
    const auto value = PropertyList::read(path, &readError);
    if (value && value->typeId() == QMetaType::QVariantMap)
        return value->toMap();
    // A read that succeeded but gave another type has no reason of its own, so one is built from
    // the path.
    ErrorSlot::fill(error, readError.isEmpty() ? path + QStringLiteral(": not a dictionary") : readError);
    return std::nullopt;
}

QString password(const QVariantMap &setting)
{
    return quellonExtension::decryptedString(setting.value(ProxySettingKey::Password).toString());
}

std::optional<Credentials> requestCredentials(const QString &path)
{
    // A missing or damaged file becomes an empty map, which then fails the enable check.
    const QVariantMap setting = read(path).value_or(QVariantMap());
    // A stored text "1" and a stored number 1 both convert to "1"; any other value, 2 included,
    // counts as off here.
    const auto isOn = [&setting](QLatin1String key) { return setting.value(key).toString() == QLatin1String("1"); };
    if (!isOn(ProxySettingKey::Enable) || !isOn(ProxySettingKey::AuthEnable) ||
        !setting.contains(ProxySettingKey::Password))
        return std::nullopt;
    return Credentials{setting.value(ProxySettingKey::UserName).toString(), password(setting)};
}

int number(const QVariantMap &setting, QLatin1String key)
{
    const QVariant value = setting.value(key);
    bool isNumber = false;
    // Text is trimmed before parsing, so " 8080 " gives 8080. Text such as "80a" fails and gives
    // 0, and so does a missing key.
    const int result =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt(&isNumber) : value.toInt(&isNumber);
    return isNumber ? result : 0;
}

bool isValidAddress(const QString &address)
{
    static const QRegularExpression hostName(
        QStringLiteral(R"(^[A-Za-z0-9]([A-Za-z0-9_-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9_-]*[A-Za-z0-9])?)*\.?\z)"));
    static const QRegularExpression bracketedIPv6(QStringLiteral(R"(^\[[0-9A-Fa-f:.]+\]\z)"));
    // The length cap is checked first. A dotted IPv4 address passes the host-name pattern because
    // its labels are digits. The optional final dot admits a fully qualified name, and \z anchors
    // at the true end, so a trailing newline fails.
    return address.size() <= kLongestHostName &&
           (hostName.match(address).hasMatch() || bracketedIPv6.match(address).hasMatch());
}

bool isValidPort(const QString &port)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}\\z"));
    // The pattern allows at most five digits before toInt, so the conversion cannot overflow. For
    // example, "65536" matches the pattern but fails the range check, and "0" fails the lower
    // bound.
    return digits.match(port).hasMatch() && port.toInt() >= 1 && port.toInt() <= kLargestPort;
}

int save(const QString &path, const ProxyData &fields, QString *reason)
{
    const auto states = ProxyCheckBoxStateFile::read();
    // Without the check-box states nothing is validated or written, and the separate result lets
    // the caller tell this case apart.
    if (!states)
        return refuse(reason, "The proxy settings could not be saved.", kSaveNoCheckStates);
    const int proxyState = number(*states, ProxySettingKey::Enable);
    const int authState = number(*states, ProxySettingKey::AuthEnable);
    const QString address = fields.ipaddress().trimmed();
    const QString port = fields.port().trimmed();

    if (proxyState != 0) {
        if (address.isEmpty() || port.isEmpty())
            return refuse(reason, "Enter the proxy address and port.");
        if (!isValidAddress(address))
            return refuse(reason, "The proxy address is not valid.");
        if (!isValidPort(port))
            return refuse(reason, "The proxy port must be a number from 1 to 65535.");
        if (authState != 0 && (fields.userName().isEmpty() || fields.password().isEmpty()))
            return refuse(reason, "Enter the proxy user name and password.");
    }

    // Built from scratch, so keys of the old file are not carried over; with state 0 only the two
    // states are written.
    QVariantMap setting;
    // 1: an address typed in; 2: the system's proxy, copied into the fields.
    if (proxyState == 1 || proxyState == 2) {
        setting.insert(ProxySettingKey::Address, address);
        setting.insert(ProxySettingKey::Port, port);
        setting.insert(ProxySettingKey::UserName, fields.userName());
        setting.insert(ProxySettingKey::Password, quellonExtension::encryptedString(fields.password()));
    }
    setting.insert(ProxySettingKey::Enable, qint64(proxyState));
    setting.insert(ProxySettingKey::AuthEnable, qint64(authState));

    QString error;
    // Owner read-write mode, because the dictionary may hold the scrambled password. A failed
    // write is traced with the writer's reason and reported to the user in general words.
    if (!SettingsFileWriter::writeSettingsFile(path, setting, PropertyList::kOwnerReadWrite, &error)) {
        QLBackupProgressLogger::progressLogger().logInteractiveTrace(
            QStringLiteral("Proxy settings not saved: ") + error, false);
        return refuse(reason, "The proxy settings could not be saved.");
    }
    return kSaveWritten;
}

}  // namespace ProxySettingFile
