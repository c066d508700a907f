#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

// The encryption set-ups made through the service, kept in a file beside its
// configuration so that they outlive a restart, as the accounts' set-ups do at
// the service it stands for: user name -> (enctype, pvtkey). The file holds keys
// and is private to its owner; it is written whole and replaced atomically.
class EncryptionSetups
{
public:
    using Setup = std::pair<QString, QString>;

    // The file beside a configuration file.
    static QString pathBeside(const QString &configPath);

    explicit EncryptionSetups(QString path);

    // Reads the file; a missing file is no set-up yet. False, with the reason, when it
    // cannot be read or is not the expected JSON: it is left as it is.
    bool load(QString *error);
    std::optional<Setup> find(const QString &user) const;
    // Adds a set-up and stores the file; false, with the reason and nothing kept, when
    // the file cannot be written.
    bool record(const QString &user, const Setup &setup, QString *error);

private:
    const QString mPath;
    mutable std::mutex mMutex;
    std::map<QString, Setup> mSetups;
};
