// The account set-up after a successful login.
#include "client/shell/main/TXMainController.h"
#include "common/files/DirectiryCreation.h"

#include "client/shell/login/LoginView.h"
#include "client/shell/main/TXMainView.h"
#include "common/account/BackupModeFile.h"
#include "common/account/DestinationDriveFile.h"
#include "common/account/DisconnectMarker.h"
#include "common/account/QuotaStatus.h"
#include "common/account/StoredAccount.h"
#include "common/account/SyncDetailsFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

namespace SLD = StoredLoginDetails;

namespace {

// Both calls in this file come after onSuccessfulLogin has set the user name on this same file
// manager.
QString loginFilePath(ApplicationFile file)
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(file);
}

}  // namespace

void TXMainController::onSuccessfulLogin(bool quotaMeasured)
{
    // The flag is set before any other work, so a repeated or re-entrant call during the set-up
    // returns at once; nothing in this file clears it again.
    if (isPvtKeyValidatedcalledOnce)
        return;
    isPvtKeyValidatedcalledOnce = true;
    const QVariantMap loginDetails = mLoginViewController.loggedInUserDetails();
    const QVariantMap accountDetails = mLoginViewController.loggedInAccountDetails();
    const QString userName = loginDetails.value(SLD::kTarnixUsername).toString();
    TXSupportFileManager::txFileManager().setTarnixUserName(userName);
    mUserObj = User();  // every login starts from a clean account record

    // This runs after mUserObj is reset, so the sync user name it may store on the account record
    // is kept for this login.
    readModeOfUser(userName);
    // Both user folder hierarchies are created before any per-user file below is written into
    // them, such as the login details or the marker file.
    for (ApplicationFile folder : {ApplicationFile::UserFolder, ApplicationFile::RootUserFolder})
        Directiry_Creation::createPrivateDirectoryHierarchyAtPath(loginFilePath(folder));
    SLD::setEncryptionDetails(loginDetails);
    setUserData(loginDetails, accountDetails);
    SLD::writeLoginDetails(loginDetails);

    mView.setLoginButtonTitle(userName);
    mLoginViewController.hideFloatingWindow();
    setEnableViews(true);
    mIsLoggedIn = true;
    // The destination is read from the file of the user name set above, so this call must come
    // after setTarnixUserName.
    chooseDestinationAtLogin();

    // Connections are set up only on the first login of a run; a later login in the same run
    // reuses them.
    if (mIsFirstLoginOfRun)
        initiateConnections();
    mIsFirstLoginOfRun = false;
    emit accountDidChange();

    // The marker is written only when absent, so an existing file keeps its content.
    if (accountDetails.value(LoginViewController::kIsRuvo).toBool()) {
        const QString marker = loginFilePath(ApplicationFile::RuvoUserDetails);
        if (!QFileInfo::exists(marker))
            PropertyList::write(marker, QVariantMap{{QStringLiteral("isRuvoUser"), QStringLiteral("1")}});
    }
    isSyncActivated = false;
    mSyncPasswordEncoding.cancel();  // the sync account of an earlier login
    validateIfSyncActivated();
    const bool firstLogin = mLoginViewController.isFirstTimeLogin();
    if (firstLogin)
        emit userLoggedInForFirstTime();
    emit remoteGuideCalledOnce(!firstLogin);
    mView.displayGuide(false);
    // In sync mode the index manager comes once the sync account is confirmed.
    replaceIndexWorker(mBackupMode);
    QString error;
    // A failure to remove the disconnect marker is only traced, and the login goes on.
    if (!DisconnectMarker::remove(userName, &error))
        trace(error);
    if (mBackupMode)
        mView.refreshSpaceUsed();
    // The sidebar's quota bar and the monitor's figures are those of the account now logged in.
    if (!quotaMeasured)
        calQuota();
}

void TXMainController::readModeOfUser(const QString &userName)
{
    // If there is no mode file, backup mode (true) is both written and used, so the next read
    // finds a value.
    const std::optional<bool> mode = BackupModeFile::read(userName);
    if (!mode)
        BackupModeFile::write(userName, true);
    mBackupMode = mode.value_or(true);
    mView.setBackupMode(mBackupMode);
    // The sync user name is set only when the user's sync details file exists.
    if (SyncDetailsFile::exists(userName))
        mUserObj.setMSyncUserName(SyncDetailsFile::syncUserName(userName));
}

void TXMainController::setUserData(const QVariantMap &loginDetails, const QVariantMap &accountDetails)
{
    const QString tarnixUser = loginDetails.value(SLD::kTarnixUsername).toString();
    const bool storageServer = accountDetails.value(LoginViewController::kIsRuvo).toBool();
    StoredAccount::fillAccount(mUserObj, loginDetails, storageServer);
    // The default-key flag is set only for storage-server accounts; for other accounts it keeps
    // whatever fillAccount left.
    if (storageServer) {
        mUserObj.setISDefaultKey(accountDetails.value(LoginViewController::kEncType).toString() ==
                                 SLD::kDefaultEncryption);
    }
    mUserObj.setIsBusinessUser(accountDetails.value(QStringLiteral("IsBusiness")).toBool());
    // A missing plan is an empty text, never a made-up word.
    QString error;
    // A failure to store the plan is only traced and does not stop the data set-up.
    if (!QuotaStatus::storePlan(tarnixUser, accountDetails.value(LoginViewController::kAccountPlan).toString(), &error))
        trace(error);
}

void TXMainController::quotaCall(const QVariantMap &userDetails)
{
    // Unlike onSuccessfulLogin, this path only sets the user name and the account data, and it
    // raises mCompletesLoginOnQuota before calQuota starts.
    TXSupportFileManager::txFileManager().setTarnixUserName(userDetails.value(SLD::kTarnixUsername).toString());
    setUserData(userDetails, mLoginViewController.loggedInAccountDetails());
    mCompletesLoginOnQuota = true;
    calQuota();
}

// --- Destination drive ---

void TXMainController::chooseDestinationAtLogin()
{
    // A saved destination is reused only when it is non-empty and still an existing directory;
    // otherwise the volume is probed again.
    QString volume = DestinationDriveFile::read(TXSupportFileManager::txFileManager().TarnixUserName());
    if (volume.isEmpty() || !QFileInfo(volume).isDir()) {
        volume = getInstallationVolume();
        const QString dataFolder = volume + QLatin1Char('/') + brandFolder();
        // The probed volume is accepted when it is non-empty and its brand folder exists, or
        // either that folder or the volume is writable; for example, a read-only volume with no
        // brand folder is refused.
        const bool accepted =
            !volume.isEmpty() && (QFileInfo(dataFolder).isDir() || QLUtility::isWritableFileAtPath(dataFolder) ||
                                  QLUtility::isWritableFileAtPath(volume));
        // On refusal, the in-memory destination is cleared and the chooser shows no drive; the
        // destination file is left unchanged.
        if (!accepted) {
            mDestinationDrive.clear();
            mView.showDestination(QString());
            return;
        }
        // Only a newly probed volume is written back; a saved one that still exists is used as it
        // is.
        DestinationDriveFile::write(TXSupportFileManager::txFileManager().TarnixUserName(), volume);
    }
    // setDestination updates the file manager's drive name, mDestinationDrive and the chooser, and
    // then emits destinationDidChange.
    setDestination(volume);
}
