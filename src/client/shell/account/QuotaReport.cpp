/*
 * Reads quota figures from the engine's output, turns them into a percentage through QuotaStatus,
 * and stores them encrypted in the user-details property list.
 */
#include "client/shell/account/QuotaReport.h"

#include "common/account/QuotaFileKeys.h"
#include "common/account/QuotaStatus.h"
#include "common/categories/QuellonExtension.h"
#include "common/files/SettingsFileWriter.h"
#include "engine/controllers/RuvoQuotaController.h"
#include "platform/PropertyList.h"

#include <cmath>

namespace {

// Formats with six decimal places, so 1024 becomes "1024.000000".
QString megabytesText(double value) { return QString::asprintf("%lf", value); }

}  // namespace

std::optional<QuotaReport> QuotaReport::fromEngineOutput(const QVariantMap &output)
{
    bool usedIsNumber = false;
    bool totalIsNumber = false;
    const double used = output.value(RuvoQuotaController::kUsedQuotaKey).toString().toDouble(&usedIsNumber);
    const double total = output.value(RuvoQuotaController::kTotalQuotaKey).toString().toDouble(&totalIsNumber);
    // No report is made without a positive finite total, so a total of "0" or "abc" gives nullopt;
    // a used value that is not a finite number counts as 0 instead.
    if (!totalIsNumber || !(total > 0) || !std::isfinite(total))
        return std::nullopt;
    return QuotaReport{usedIsNumber && std::isfinite(used) ? used : 0, total};
}

int QuotaReport::percentage() const { return QuotaStatus::percentage({totalMB(), usedMB()}); }

bool QuotaReport::store(const QString &userDetailsPath) const
{
    // The existing details are read first and only the two quota entries are replaced, so other
    // keys survive; a negative used value is stored as 0. The result is whether the write
    // succeeded, and the error text is dropped.
    QVariantMap details = PropertyList::readDictionary(userDetailsPath);
    details.insert(QuotaFileKeys::kTotalQuotaSize, quellonExtension::encryptedString(megabytesText(totalMB())));
    details.insert(QuotaFileKeys::kUsedQuotaSize,
                   quellonExtension::encryptedString(megabytesText(usedMB() > 0 ? usedMB() : 0)));
    QString error;
    return SettingsFileWriter::writeSettingsFile(userDetailsPath, details, PropertyList::kOwnerReadWrite, &error);
}
