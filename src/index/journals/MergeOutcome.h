#pragma once

#include <QString>

// How a pass of the journal-folder merge (DataBaseWrapper) left the journals it found.
struct MergeOutcome
{
    QString failure;                // why journals were left out of the index; empty when none was
    bool indexDamaged = false;      // the failure is the main index's damage, which only a rebuild from the drive clears
    bool leftToOtherMerge = false;  // another merge held the folder and was left the journals: nothing failed
};
