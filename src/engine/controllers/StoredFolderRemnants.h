#pragma once

#include <QString>

// What the engine leaves of a folder once it has deleted every item in it:
// the folder itself, its subfolders and their markers, and the empty folders
// of its stored versions. A folder delete takes these too, so that nothing of
// the folder stays on the drive for a re-index to list again. Only the
// engine's bookkeeping and empty folders go; an item (a user's file, a link, a
// stored version) is never removed here, and is counted as staying.
namespace StoredFolderRemnants {

// Removes the remnants of the stored folder (an absolute path on the drive)
// and returns how many items stay in it: 0 when nothing of it is left (or it
// was not there). A folder that cannot be removed counts as one item.
int remove(const QString &storedFolder);

}  // namespace StoredFolderRemnants
