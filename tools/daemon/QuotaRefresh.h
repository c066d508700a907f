#pragma once

#include "common/account/QuotaStatus.h"
#include "engine/controllers/RuvoQuotaController.h"
#include "engine/controllers/RuvoQuotaControllerDelegateProtocol.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

#include <functional>
#include <optional>

// Measures an account's quota after a job, as the client measures it: the
// engine's quota query with the account's stored login, run as a child process
// that the event loop watches. The answer goes to the account's quota record,
// the one the client's bar and the monitor read. Told once: the figures now in
// the record, and whether this run measured them (when not, why).
class QuotaRefresh : public QObject, private RuvoQuotaControllerDelegateProtocol
{
public:
    struct Outcome
    {
        std::optional<QuotaStatus::Quota> quota;  // the record's figures after the run; none when unknown
        QString failure;                          // empty when the run measured and stored them
    };
    using Finished = std::function<void(const Outcome &)>;

    // The account (the job's) names its stored login and its quota record.
    QuotaRefresh(QString userName, Finished finished);

    // Starts the query; one that cannot start is told at once, from the event loop. An engine
    // that has not answered within the limit is given up, so the next job is not held for good.
    void start(std::chrono::milliseconds limit);
    // Kills the engine and tells the stored figures, with the reason.
    void abandon(const QString &reason);

private:
    void RuvoQuotaCalculationDidFinishSuccessfully(RuvoQuotaController *, const QVariantMap &output) override;
    void RuvoQuotaCalculationDidFailWithError(const QString &error, RuvoQuotaController *) override;
    void finish(const QString &failure);

    QString mUserName;
    Finished mFinished;
    std::optional<RuvoQuotaController> mController;
    QTimer mLimit;
};
