// Services of the logged-in account: quota, web-page tokens and the sync account.
#include "client/shell/main/TXMainController.h"

#include "client/shell/main/TXMainView.h"
#include "common/account/SyncDetailsFile.h"
#include "common/account/SyncDetailsKeys.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"
#include "common/utility/QLUtility.h"
#include "common/volumes/AccountRecordPaths.h"
#include "common/webservice/PrivateKeyCheck.h"
#include "engine/controllers/ControllerTexts.h"
#include "platform/MainThread.h"

namespace {

// A reply counts as failed when its "message" text contains FAILURE in any letter case, for
// example "Failure: wrong password"; a reply without a message gives an empty string and so never
// counts as failed.
bool isFailure(const QVariantMap &reply)
{
    return reply.value(QStringLiteral("message")).toString().contains(QLatin1String("FAILURE"), Qt::CaseInsensitive);
}

}  // namespace

// --- Quota ---

void TXMainController::calQuota()
{
    // Without a measuring service the answer has neither figures nor failure, so quotaMeasured
    // still runs: nothing is shown or stored, but a login waiting on the quota is still completed.
    if (!mServices.measureQuota) {
        quotaMeasured(QuotaAnswer());
        return;
    }
    // The service may answer on any thread; the answer is copied into a call run in this object's
    // thread, so the view and the controller's flags are touched there.
    mServices.measureQuota(*this, [this](const QuotaAnswer &answer) {
        MainThread::runInThreadOf(this, [this, answer] { quotaMeasured(answer); });
    });
}

void TXMainController::quotaMeasured(const QuotaAnswer &answer)
{
    // A key the engine refused is asked for again before anything else goes on.
    if (answer.keyRefused &&
        privateKeyRefused(ControllerTexts::keyRefusedText(answer.failure, mUserObj.hasKeyToType()))) {
        // The key check carries any pending login completion with it and decides it, so this quota
        // answer must not complete the login as well.
        mCompletesLoginOnQuota = false;
        return;
    }
    // A failed measurement, or one without a usable total, changes nothing shown or stored.
    const auto report = answer.figures ? QuotaReport::fromEngineOutput(*answer.figures) : std::nullopt;
    // No report when the answer has no figures or when QuotaReport::fromEngineOutput finds no
    // usable total; the percentage, the exceed prompt and the stored figures then stay as they
    // were.
    if (report) {
        mView.setQuotaPercentage(report->percentage());
        if (report->isExceeded())
            displayQuotaExceedMessage();
        // The figures are stored under the support file manager's user name; with an empty name
        // nothing is stored, and a failed store is only written to the interactive trace.
        const QString user = TXSupportFileManager::txFileManager().TarnixUserName();
        QString error;
        if (!user.isEmpty() && !report->store(user, &error))
            QLBackupProgressLogger::progressLogger().logInteractiveTrace(error, true);
    }
    // After an accepted private key the quota answer, whatever it is, completes the login.
    if (mCompletesLoginOnQuota) {
        mCompletesLoginOnQuota = false;
        // Passing true stops onSuccessfulLogin from measuring the quota again, which would bring
        // the answer back here.
        onSuccessfulLogin(true);
    }
}

// Returns true as soon as the account service has been asked; the verdict arrives later through
// the callback.
bool TXMainController::privateKeyRefused(const QString &reason)
{
    // Only a storage-server account with its own key has a key to type.
    if (!mUserObj.hasKeyToType())
        return false;
    // The engine judged the key by the drive's account record, which on a drive that keeps no
    // owners any user may rewrite: the account service, which holds the account, has the last word.
    const bool completesLogin = std::exchange(mCompletesLoginOnQuota, false);
    // The flag was taken before this call, so a quota answer that arrives while the check runs
    // cannot complete the login. Only a Confirmed outcome keeps the key and may complete it; any
    // other outcome sets the key aside and leaves the login to the private-key page.
    mStoredKeyCheck.check(mUserObj.UserName(), mUserObj.Password(), mUserObj.PrivateKey(),
                          [this, reason, completesLogin](PrivateKeyCheck::Outcome outcome, const QString &) {
                              if (outcome == PrivateKeyCheck::Outcome::Confirmed)
                                  driveRecordDisagrees(reason, completesLogin);
                              else
                                  setAsideStoredKey(reason);
                          });
    return true;
}

void TXMainController::setAsideStoredKey(const QString &reason)
{
    trace(QStringLiteral("The engine refused the account's private key; it is set aside."));
    // The stored key is set aside under the support file manager's user name, together with the
    // reason.
    StoredLoginDetails::setAsideStoredKey(TXSupportFileManager::txFileManager().TarnixUserName(), reason);
    // The accepted key completes a login again, as at a first start.
    isPvtKeyValidatedcalledOnce = false;
    // The account counts as logged out and the pages stay disabled until the private-key page
    // brings back an accepted key.
    mIsLoggedIn = false;
    setEnableViews(false);
    mLoginViewController.askForPrivateKeyAgain(reason);
}

void TXMainController::driveRecordDisagrees(const QString &reason, bool completesLogin)
{
    // The quota run, which checks the records of every drive, has no index folder yet at a login.
    const QString indexFolder =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder);
    // The text names the account record's path, which is built from the user name and the index
    // folder.
    const QString text = ControllerTexts::driveRecordText(AccountRecordPaths::of(mUserObj.UserName(), indexFolder));
    trace(QStringLiteral("The engine refused the account's private key (%1); the account service confirmed it.")
              .arg(reason));
    trace(text);
    mAlerts.inform({QLLocalizedString(FileKeys::kApplicationName),
                    text,
                    QStringLiteral("OK"),
                    {},
                    {},
                    QStringLiteral("alert_icon_small.png")});
    // The key is kept, so a login that waited on the quota is completed here.
    if (completesLogin)
        onSuccessfulLogin(true);
}

void TXMainController::displayQuotaExceedMessage()
{
    // The prompt appears only for the Tarnix brand, and only once until
    // setshouldDisplayQuotaMessageOnce sets the flag again.
    if (!Brand::isTarnix() || !shouldDisplayQuotaMessageOnce)
        return;
    shouldDisplayQuotaMessageOnce = false;
    const AlertRequest alert{
        QLLocalizedString(TextKeys::kQuotaExceeded),
        QLLocalizedString(QStringLiteral(
            "You have utilized the allocated storage space. For further backups, upgrade your account.")),
        QLLocalizedString(QStringLiteral("Upgrade")),
        QLLocalizedString(QStringLiteral("Continue")),
        {},
        {}};
    // A true confirm means the first button, "Upgrade", was chosen.
    if (mAlerts.confirm(alert))
        upgrade();
}

void TXMainController::upgrade()
{
    // The request asks for a web-page token for the "upgrade" page, signed with the account's name
    // and password.
    mUpgradeToken.request(mUserObj.UserName(), mUserObj.Password(), QStringLiteral("upgrade"));
}

// --- Sync account ---

void TXMainController::validateIfSyncActivated()
{
    // An account that uses the default key sends "default" in place of a private key.
    syncUserPwdInfo.GetTarnixsyncAccountUsernameAndPassword(mUserObj.UserName(), mUserObj.Password(),
                                                            mUserObj.isDefaultKey() ? QStringLiteral("default")
                                                                                    : mUserObj.PrivateKey());
}

void TXMainController::didScriptControllerFinishedSuccessfully(const QVariant &result, ScriptController *controller)
{
    const QVariantMap reply = result.toMap();
    // A result that is not a map, or an empty map, is dropped for both requests.
    if (reply.isEmpty())
        return;
    // The controller pointer tells which of the two requests answered.
    if (controller == &syncUserPwdInfo) {
        if (isFailure(reply)) {
            trace(QStringLiteral("syncUserPassword failed. Error: %1")
                      .arg(reply.value(ScriptController::kReplyDescriptionKey).toString()));
            isSyncActivated = false;
        } else if (!reply.contains(QStringLiteral("username_sync"))) {
            // A reply that is not a failure but has no sync user name also leaves sync off.
            isSyncActivated = false;
        } else {
            syncAccountConfirmed(reply);
        }
    } else if (controller == &SyncUserDetailsInfo) {
        // Service details are stored only when the reply holds the server IP; any other reply
        // without a failure is dropped without a trace.
        if (isFailure(reply))
            trace(QStringLiteral("SyncUserDetailsInfo failed. Error: %1")
                      .arg(reply.value(ScriptController::kReplyDescriptionKey).toString()));
        else if (reply.contains(SyncDetailsKeys::kRuvoServerIP))
            setTarnixSyncAccountDetails(reply);
    }
}

void TXMainController::syncAccountConfirmed(const QVariantMap &reply)
{
    const QString user = reply.value(QStringLiteral("username_sync")).toString();
    const QString password = reply.value(QStringLiteral("password_sync")).toString();
    // The engine runs on a worker, the window served meanwhile; a later login or a disconnect drops its answer.
    mSyncPasswordEncoding.start<QLUtility::Encoding>(
        [password, timeout = mTimings.login.encoding] { return QLUtility::encoding(password, timeout); },
        [this, user, password](const QLUtility::Encoding &encoded) {
            // Without an encoded password, sync stays off and nothing is stored; the failure is
            // only traced.
            if (!encoded.text) {
                // Without the engine's form of the password no sync run could sign in.
                trace(QStringLiteral("The sync account cannot be used: its password could not be encoded (%1)")
                          .arg(encoded.error));
                return;
            }
            activateSync(user, password, *encoded.text);
        });
}

void TXMainController::activateSync(const QString &user, const QString &password, const QString &encoded)
{
    isSyncActivated = true;
    mUserObj.setMSyncUserName(user);
    TXSupportFileManager::txFileManager().setSyncUserName(user);
    // A new index manager is started only when none is held.
    if (!mDBManager)
        replaceIndexWorker(true);
    mUserObj.setMSyncPassword(password);
    mUserObj.setMSyncEncodedPwd(encoded);
    emit accountDidChange();
    const QString account = TXSupportFileManager::txFileManager().TarnixUserName();
    // The sync account is written, and the mode switch shown, only when a sync-details file
    // already exists for the account.
    if (SyncDetailsFile::exists(account)) {
        QString error;
        if (!SyncDetailsFile::storeSyncAccount(account, user, encoded, &error))
            trace(error);
        mView.setSwitchModeVisible(true);
    }
    if (!mBackupMode)
        mView.setLoginMode(false);
    trace(QStringLiteral("sync is in activated state"));
    // The service details are asked for only after the account is confirmed; their reply comes
    // back through didScriptControllerFinishedSuccessfully.
    SyncUserDetailsInfo.GetSyncDetailsForUsername(user, password);
}

void TXMainController::setTarnixSyncAccountDetails(QVariantMap reply)
{
    mUserObj.setMSyncRuvoServerIP(reply.value(SyncDetailsKeys::kRuvoServerIP).toString());
    reply.insert(SyncDetailsKeys::kSyncUserName, mUserObj.mSyncUserName());
    reply.insert(SyncDetailsKeys::kSyncEncodedPassword, mUserObj.mSyncEncodedPwd());
    const QString webServer = reply.value(QStringLiteral("ruvowebsrvrip")).toString();
    const qsizetype cut = webServer.indexOf(QLatin1String("><"));
    if (cut >= 0)
        reply.insert(QStringLiteral("ruvowebsrvrip"), webServer.left(cut));
    QString error;
    if (!SyncDetailsFile::storeServiceDetails(TXSupportFileManager::txFileManager().TarnixUserName(), reply, &error))
        trace(error);
    TXSupportFileManager::txFileManager().setSyncUserName(mUserObj.mSyncUserName());
    // The mode switch is shown even when storing the details failed.
    mView.setSwitchModeVisible(true);
}

void TXMainController::connectionError(const QString &error, ScriptController *)
{
    // A connection error is only traced; isSyncActivated keeps its value.
    trace(QStringLiteral("Sync, connectionError %1").arg(error));
}

void TXMainController::parsingFailedWithError(const QString &error, ScriptController *)
{
    // A reply that could not be parsed is only traced; isSyncActivated keeps its value.
    trace(QStringLiteral("Sync, parsingFailedWithError %1").arg(error));
}
