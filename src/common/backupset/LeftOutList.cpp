/*
 * Appends a note naming a left-out Time Machine list to a caller's text.
 */
#include "common/backupset/LeftOutList.h"

namespace LeftOutList {

QString withLeftOut(const QString &text, const QString &leftOut)
{
    if (leftOut.isEmpty())
        return text;
    const QString note = QStringLiteral("The Time Machine list is not backed up: %1.").arg(leftOut);
    // An empty text gets the note alone, with no leading blank line.
    return text.isEmpty() ? note : text + QStringLiteral("\n\n") + note;
}

}  // namespace LeftOutList
