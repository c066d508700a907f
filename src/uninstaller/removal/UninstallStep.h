#pragma once

#include <QString>
#include <QStringList>

// One step of the removal, in the order the uninstaller takes them.
struct UninstallStep
{
    enum class Action
    {
        StopProgram,            // subjects: the programs' executables, by their real paths
        RemoveItems,            // subjects: absolute paths
        RemoveInstall,          // subjects: the receipt of the installed programs
        RemoveLoginItems,       // subjects: program paths whose login items go
        RemoveNamedLoginItems,  // subjects: names of the brand's own login items
    };

    Action action = Action::RemoveItems;
    QStringList subjects;
    bool advancesProgress = true;
    // What of the step must not run: a key without a value, or a path that is
    // not safe to remove. Each is reported; the rest of the step runs.
    QStringList refusals;
    // RemoveInstall: the brand's desktop entry, the one file outside the
    // receipt's folder that the receipt may list.
    QString desktopEntry;
    // A step on what both brands share (the engine, the daemon): it runs only
    // when no other brand's receipt lies beside this brand's receipt.
    QString sharedBesideReceipt;

    bool operator==(const UninstallStep &) const = default;
};
