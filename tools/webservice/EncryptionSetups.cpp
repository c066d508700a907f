/*
 * Keeps each user's encryption set-up, a pair of enctype and private key, in a JSON object keyed
 * by user name, stored beside a configuration file. load replaces the map in memory only after the
 * whole file has been read and checked, so a damaged file leaves the previous map in place, and a
 * missing file is not an error. record writes the merged map through QSaveFile with owner-only
 * permissions and adopts it only after the commit succeeds. mMutex guards the map for every lookup
 * and change.
 */
#include "webservice/EncryptionSetups.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

const QString kEnctype = QStringLiteral("enctype");
const QString kPvtkey = QStringLiteral("pvtkey");

}  // namespace

QString EncryptionSetups::pathBeside(const QString &configPath) { return configPath + QStringLiteral(".setups.json"); }

EncryptionSetups::EncryptionSetups(QString path)
    : mPath(std::move(path))
{}

bool EncryptionSetups::load(QString *error)
{
    QFile file(mPath);
    // When no file exists yet, the set-ups stay as they were and the load succeeds.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the encryption set-ups %1: %2").arg(mPath, file.errorString());
        return false;
    }
    // It holds keys: one an earlier run left open to others is narrowed, as the data folders are at start.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        *error = QStringLiteral("cannot make the encryption set-ups %1 private: %2")
                     .arg(mPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        // Well-formed JSON of another shape has no parse error to tell.
        const QString what = parseError.error != QJsonParseError::NoError
                                 ? parseError.errorString()
                                 : QStringLiteral("it holds an array, not an object of set-ups by user name");
        *error = QStringLiteral("the encryption set-ups %1 are damaged: %2").arg(mPath, what);
        return false;
    }
    std::map<QString, Setup> setups;
    const QJsonObject users = document.object();
    for (auto user = users.begin(); user != users.end(); ++user) {
        const QJsonObject setup = user.value().toObject();
        // A user entry that is not an object also fails here, because toObject then gives an empty
        // object. pvtkey may be absent and is then read as empty text.
        if (!setup.value(kEnctype).isString()) {
            *error = QStringLiteral("the encryption set-ups %1 are damaged: no enctype for %2").arg(mPath, user.key());
            return false;
        }
        setups[user.key()] = {setup.value(kEnctype).toString(), setup.value(kPvtkey).toString()};
    }
    // The lock is taken only to swap in the fully built map.
    std::lock_guard lock(mMutex);
    mSetups = std::move(setups);
    return true;
}

std::optional<EncryptionSetups::Setup> EncryptionSetups::find(const QString &user) const
{
    std::lock_guard lock(mMutex);
    const auto found = mSetups.find(user);
    if (found == mSetups.end())
        return std::nullopt;
    return found->second;
}

bool EncryptionSetups::record(const QString &user, const Setup &setup, QString *error)
{
    std::lock_guard lock(mMutex);
    // The change is made on a copy, so a failed write leaves mSetups unchanged.
    std::map<QString, Setup> setups = mSetups;
    setups[user] = setup;
    QJsonObject users;
    for (const auto &[name, value] : setups)
        users.insert(name, QJsonObject{{kEnctype, value.first}, {kPvtkey, value.second}});
    // QSaveFile writes a temporary file and renames it over mPath on commit, so a reader sees
    // either the whole old file or the whole new one.
    QSaveFile file(mPath);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(users).toJson()) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot store the encryption set-ups %1: %2").arg(mPath, file.errorString());
        return false;
    }
    mSetups = std::move(setups);
    return true;
}
