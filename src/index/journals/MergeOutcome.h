#pragma once

#include <QString>

// How a pass of the journal-folder merge (DataBaseWrapper) left the journals it found.
struct MergeOutcome
{
    // Why journals were left out of the index; empty when none was.
    QString failure;
    // The failure is the main index's damage, which only a rebuild from the drive clears.
    bool indexDamaged = false;
    // Another merge held the folder and was left the journals: nothing failed.
    bool leftToOtherMerge = false;
};
