#pragma once

#include <QString>

// Where a user's index lies. The folder the layout names for an account's index
// on a drive ("<brand>/<user>/.index") is shared by the machine's users who back
// up that account there; each local user's index, with its side files, notes,
// lock and journals, lies in a folder of that user's alone below it, so that no
// other user can make a name beside the index. Every program finds the index
// folder through here (by way of the application-file table).
namespace IndexFolderPlace {

// This local user's own folder below a shared index folder.
QString privateFolder(const QString &sharedFolder);

// The shared folder above an index folder made by privateFolder(), where
// earlier versions kept the index; empty for a folder of any other form.
QString sharedFolderOf(const QString &indexFolder);

}  // namespace IndexFolderPlace
