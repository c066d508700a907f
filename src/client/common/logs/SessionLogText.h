#pragma once

#include <QString>
#include <QStringList>

// Texts that session logs of several operations share.
namespace SessionLogText {

// A list of paths as the logs show it: one quoted path a line, in parentheses.
//   ["/a", "b\"c"] -> "(\n    \"/a\",\n    \"b\\\"c\"\n)"; [] -> "(\n)"
QString arrayDescription(const QStringList &paths);

// An end's text followed by the engines' notices about the user's files (a drive others can
// read or change), so that they are read where the end is: "text\n\nnotice\nnotice".
QString withNotices(const QString &text, const QStringList &notices);

}  // namespace SessionLogText
