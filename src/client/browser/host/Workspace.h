#pragma once

#include <QString>
#include <QUrl>

// The desktop's file viewer and web browser: where "View" shows what was
// restored, and where a share link's page opens. Where none is installed the
// user is shown the path or address instead, to copy.
class Workspace
{
public:
    static inline const QString kNoFileViewerText =
        QStringLiteral("No file viewer could be opened. The restored item(s) are in:\n%1");
    static inline const QString kNoWebBrowserText =
        QStringLiteral("No web browser could be opened. Open this address in one:\n%1");

    virtual ~Workspace() = default;
    // Whether a viewer or browser took it.
    virtual bool openFolder(const QString &path) = 0;
    virtual bool openURL(const QUrl &address) = 0;
};
