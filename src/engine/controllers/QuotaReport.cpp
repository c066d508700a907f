/*
 * Turns the engine's quota texts into byte figures and hands their MB values to QuotaStatus for
 * the percentage and the stored record.
 */
#include "engine/controllers/QuotaReport.h"

#include "common/account/QuotaStatus.h"
#include "engine/controllers/RuvoQuotaController.h"

#include <cmath>

std::optional<QuotaReport> QuotaReport::fromEngineOutput(const QVariantMap &output)
{
    bool usedIsNumber = false;
    bool totalIsNumber = false;
    const double used = output.value(RuvoQuotaController::kUsedQuotaKey).toString().toDouble(&usedIsNumber);
    const double total = output.value(RuvoQuotaController::kTotalQuotaKey).toString().toDouble(&totalIsNumber);
    // The test !(total > 0) also refuses NaN. An unreadable used figure counts as 0, so a total of
    // "1048576" with used "x" reports 0 of 1 MB.
    if (!totalIsNumber || !(total > 0) || !std::isfinite(total))
        return std::nullopt;
    return QuotaReport{usedIsNumber && std::isfinite(used) ? used : 0, total};
}

int QuotaReport::percentage() const { return QuotaStatus::percentage({totalMB(), usedMB()}); }

bool QuotaReport::store(const QString &userName, QString *error) const
{
    return QuotaStatus::storeQuotaDetails(userName, {totalMB(), usedMB()}, error);
}
