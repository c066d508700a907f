/*
 * Turns the index's folder-size answer into the text shown, choosing a maintenance, unavailable,
 * with-count or without-count message.
 */
#include "client/browser/operations/FolderSizeRules.h"

#include "common/categories/QuellonExtension.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "engine/controllers/ControllerTexts.h"
#include "index/IndexQueryKeys.h"
#include "platform/PathTemplate.h"

namespace FolderSizeRules {

namespace {

const QString kWithCountText = QStringLiteral("Size of folder '%@'  is %@\nContains: %@ files");
const QString kWithoutCountText = QStringLiteral("Size of folder '%@'  is %@.");

}  // namespace

QString message(const QString &folderPath, const QVariantMap &result)
{
    // The index writes its total as a real number ("2048.0").
    const double size = result.value(IndexQueryKeys::kFolderSize).toString().toDouble();
    // The sentinels are tested before any formatting.
    if (size == -2)
        return QLLocalizedString(ControllerTexts::kMaintenanceAlert);
    if (size == -1)
        return QLLocalizedString(kUnavailableText);
    // The last component names the folder: "Office/docs" gives "docs".
    const QString name = folderPath.section(QLatin1Char('/'), -1);
    const quint64 bytes = size > 0 ? quint64(size) : 0;
    if (result.contains(IndexQueryKeys::kFileCount))
        return PathTemplate::fillTemplate(
            QLLocalizedString(kWithCountText),
            {name, QLUtility::formatedFileSizeAsString(bytes),
             quellonExtension::numberFormat(result.value(IndexQueryKeys::kFileCount).toString())});
    // Without a file count the size is in kilobytes: 2 becomes 2048 bytes before formatting.
    return PathTemplate::fillTemplate(QLLocalizedString(kWithoutCountText),
                                      {name, QLUtility::formatedFileSizeAsString(bytes * 1024)});
}

}  // namespace FolderSizeRules
