/*
 * Loads pixmaps by file name from the resources' images folder, and picks the brand's icon file.
 */
#include "desktop/kit/views/ResourceImage.h"

#include "common/texts/Brand.h"
#include "platform/PathRoots.h"

#include <QtDebug>

namespace ResourceImage {

QPixmap load(const QString &fileName)
{
    const QString path = PathRoots::resourcesFolder() + QStringLiteral("/images/") + fileName;
    QPixmap image(path);
    // A missing or unreadable file still returns the null pixmap, after the full path has been
    // logged.
    if (image.isNull())
        qWarning().noquote() << "image not loaded:" << path;
    return image;
}

QPixmap brandIcon()
{
    return load(Brand::pick(QStringLiteral("Tarnix_Portable.png"), QStringLiteral("Quellon_Portable.png")));
}

}  // namespace ResourceImage
