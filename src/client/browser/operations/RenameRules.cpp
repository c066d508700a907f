/*
 * Pure checks for a name typed in the tree: whether it changes the name, moves the item or
 * collides with a sibling, which text explains a refusal, what the renamed path is, and whether a
 * folder may open while renames run.
 */
#include "client/browser/operations/RenameRules.h"

#include "client/browser/tree/RemoteTreeRules.h"

namespace {

bool movesTheItem(const QString &name)
{
    // These names would leave the folder or cut the path: ".", "..", any '/' or a NUL character.
    return name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
           name.contains(QChar(0));
}

}  // namespace

namespace RenameRules {

NameCheck checkNewName(const QString &newName, const QString &oldName, const QStringList &siblingNames)
{
    // An empty input counts as no change, so clearing the field cancels the rename without an
    // alert.
    if (newName.isEmpty() || newName == oldName)
        return NameCheck::Unchanged;
    if (movesTheItem(newName))
        return NameCheck::Refused;
    // Names compare exactly, as on the drive: "Notes" and "notes" are two items.
    if (siblingNames.contains(newName))
        return NameCheck::Refused;
    return NameCheck::Rename;
}

QString refusalText(const QString &newName, const QStringList &siblingNames)
{
    if (movesTheItem(newName))
        return kRefusedNameText;
    if (siblingNames.contains(newName))
        return kTakenNameText.arg(newName);
    // The text is empty for a name that checkNewName does not refuse.
    return {};
}

QString renamedPath(const QString &oldPath, const QString &newName)
{
    // The last component is replaced: "/Docs/a.txt" with "b.txt" gives "/Docs/b.txt", and a path
    // with no '/' gives the new name alone, since lastIndexOf returns -1 and left(0) is empty.
    return oldPath.left(oldPath.lastIndexOf(QLatin1Char('/')) + 1) + newName;
}

bool mayExpand(const QString &treePath, const QSet<QString> &renaming)
{
    // Tree paths lack the leading '/' that the renaming set holds, so one is added before
    // comparing.
    const QString path = QLatin1Char('/') + treePath;
    for (const QString &renamed : renaming) {
        if (RemoteTreeRules::isAtOrBelow(path, renamed))
            return false;
    }
    return true;
}

}  // namespace RenameRules
