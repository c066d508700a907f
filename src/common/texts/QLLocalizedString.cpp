/*
 * Picks the brand folder name from the program's name, taken first from the TX_BRAND environment
 * variable, then the application object, then the running executable's file name from
 * /proc/self/exe.
 */
#include "common/texts/QLLocalizedString.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString programName()
{
    const QString brand = qEnvironmentVariable("TX_BRAND");
    if (!brand.isEmpty())
        return brand;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section('/', -1);
}

}  // namespace

QString LocalizedText::brandFolderName()
{
    return programName().startsWith(QLatin1String("Quellon")) ? QStringLiteral("Quellon") : QStringLiteral("Tarnix");
}
