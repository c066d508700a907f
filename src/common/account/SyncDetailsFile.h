#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The sync-details file of a user (key "SyncDetailsFilePath", its keys in SyncDetailsKeys.h):
// the sync service's answer about the user's sync account, with the account's name and the
// engine's form of its password added.
//
// Writer: the client's account services, when the sync service answers and when the sync
// account is confirmed. Readers: the client at a login, the session's engine launch, index
// naming, the index rebuild and the engine's delete controller, all through here.
// Lock: LockedPlistFile's rule (reading never writes; a change is a read-modify-write under
// the sidecar lock; the file keeps its mode, a new one is the owner's alone).
// Damage rule: a file that is not a dictionary is left byte for byte and a change is refused
// with the reason; readers go on as without a sync account, and the reason is traced.
namespace SyncDetailsFile {

QString path(const QString &userName);
// The sync service has answered for the user: the file is there, whatever it holds.
bool exists(const QString &userName);

// The record; empty when there is none; none, with the reason, when the file is damaged.
std::optional<QVariantMap> read(const QString &userName, QString *error = nullptr);
// For readers that go on without a sync account: a damaged file reads as empty (traced).
QVariantMap readOrEmpty(const QString &userName);
// "syncUserName" of the record; null when there is none.
QString syncUserName(const QString &userName);

// The service's answer becomes the record, as a whole; false, with the reason (also traced),
// when the file is damaged or could not be written.
bool storeServiceDetails(const QString &userName, const QVariantMap &details, QString *error = nullptr);
// Puts the confirmed sync account's name and encoded password into the record, the other
// entries kept; false, with the reason (also traced), as above.
bool storeSyncAccount(const QString &userName, const QString &syncUserName, const QString &encodedPassword,
                      QString *error = nullptr);

}  // namespace SyncDetailsFile
