/*
 * Runs one quota query per object: every way it ends (the engine's answer, a timeout, abandon or a
 * failed start) goes through finish, which hands over the record's figures once.
 */
#include "daemon/QuotaRefresh.h"

#include "common/account/StoredAccount.h"
#include "engine/command/TXEngineApplicationDelegate.h"
#include "engine/controllers/QuotaReport.h"

#include <QTimer>

QuotaRefresh::QuotaRefresh(QString userName, Finished finished)
    : mUserName(std::move(userName))
    , mFinished(std::move(finished))
{}

void QuotaRefresh::start(std::chrono::milliseconds limit)
{
    const std::optional<User> account = StoredAccount::storedAccount(mUserName);
    if (!account) {
        // A zero timer tells the caller from the event loop, after start has returned, rather than
        // from inside start.
        QTimer::singleShot(0, this,
                           [this] { finish(QStringLiteral("no stored login for the account \"%1\"").arg(mUserName)); });
        return;
    }
    mLimit.setSingleShot(true);
    mLimit.callOnTimeout(this, [this, limit] {
        // The message gives the limit in seconds: a limit of 1500 ms reads "1.5 s".
        abandon(QStringLiteral("the engine did not answer within %1 s").arg(limit.count() / 1000.0));
    });
    mLimit.start(limit);
    mController.emplace();
    TXEngineApplicationDelegate::setUserAndProxyToObject(*mController, *account);
    mController->setDelegate(this);
    mController->runCalQuota();
}

void QuotaRefresh::abandon(const QString &reason)
{
    mController.reset();  // kills the engine
    finish(reason);
}

void QuotaRefresh::RuvoQuotaCalculationDidFinishSuccessfully(RuvoQuotaController *, const QVariantMap &output)
{
    const std::optional<QuotaReport> report = QuotaReport::fromEngineOutput(output);
    if (!report)
        return finish(QStringLiteral("the engine gave no account size"));
    QString error;
    if (!report->store(mUserName, &error))
        return finish(error);
    finish(QString());
}

void QuotaRefresh::RuvoQuotaCalculationDidFailWithError(const QString &error, RuvoQuotaController *)
{
    finish(error.trimmed().isEmpty() ? QStringLiteral("the engine failed") : error.trimmed());
}

void QuotaRefresh::finish(const QString &failure)
{
    // mFinished is emptied on the first end, before the call, so a second end (a timeout after an
    // answer, or a callback that calls back in) does nothing.
    if (!mFinished)
        return;
    mLimit.stop();
    const Finished finished = std::exchange(mFinished, {});
    // The figures are read back from the record even after a failure, so the caller still gets
    // whatever was stored before.
    finished({QuotaStatus::readQuota(mUserName), failure});
}
