#pragma once

#include <QByteArray>

// The fuzz targets of small records the programs keep in files: the typed
// preference records, the quota record and plan, the record of a rename under
// way and the uninstaller's receipt. Listed by FuzzTargets::all().
namespace RecordTargets {

// The monitor's preference file (PreferenceFile): every typed value of the
// shared record and of each user's, whatever type the file gives it, then a
// change of each (PreferenceFile::update, PreferenceFile::updateUser).
void preferenceRecords(const QByteArray &bytes);
// The bytes as the user's quota record and plan file (QuotaStatus), read, shown
// and stored again.
void quotaRecord(const QByteArray &bytes);
// A rename record beside the index on the drive, completed as at the program's
// start (RenameIntent::completePending); "${SANDBOX}" in the bytes stands for the
// sandbox's folder (FuzzSandbox::placed), so that the corpus can name items on the drive.
void renameIntent(const QByteArray &bytes);
// The bytes (FuzzSandbox::placed) as the brand's install receipt, with another brand's beside it
// (InstallReceipt::read and the folders it would leave empty); nothing is removed.
void uninstallerReceipt(const QByteArray &bytes);

}  // namespace RecordTargets
