/*
 * Builds the monitor's two help URLs. The web page's base comes from ScriptController's service
 * URL, and the local book lies under the resources folder; Brand::pick chooses each path by brand.
 */
#include "monitor/web/HelpPages.h"

#include "common/texts/Brand.h"
#include "common/webservice/ScriptController.h"
#include "platform/PathRoots.h"

namespace HelpPages {

QUrl onlineHelp()
{
    return ScriptController::serviceURL(ScriptController::kBrandWebSiteKey,
                                        Brand::pick(QStringLiteral("/videzud/help/mac/default.htm"),
                                                    QStringLiteral("/help-center/videzud-mac/default.htm")));
}

QUrl helpBook()
{
    return QUrl::fromLocalFile(PathRoots::resourcesFolder() + Brand::pick(QStringLiteral("/TarnixHelp/index.html"),
                                                                          QStringLiteral("/QuellonHelp/index.html")));
}

}  // namespace HelpPages
