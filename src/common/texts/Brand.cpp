/*
 * Reports whether the localized application name starts with the default brand's prefix.
 */
#include "common/texts/Brand.h"

#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"

namespace Brand {

bool isTarnix() { return QLLocalizedString(FileKeys::kApplicationName).startsWith(QLatin1String("Tarnix")); }

}  // namespace Brand
