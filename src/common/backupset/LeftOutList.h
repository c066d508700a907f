#pragma once

#include <QString>

// What every caller that reads the selection (Backup Now, the tray's Backup now, Run Now, the
// daemon's job) tells at its end when a Time Machine list was left out of it.
namespace LeftOutList {

// The caller's text (its answer, its end) followed by the list left out, with the reason; the text
// as it is when nothing was left out.
QString withLeftOut(const QString &text, const QString &leftOut);

}  // namespace LeftOutList
