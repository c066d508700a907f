#pragma once

#include <QUrl>

// The monitor's two help entries: the brand's help page on its web site
// (over HTTPS, as every page of the site), and the help book the program's
// resources ship, opened with the desktop's own viewer.
namespace HelpPages {

QUrl onlineHelp();
QUrl helpBook();

}  // namespace HelpPages
