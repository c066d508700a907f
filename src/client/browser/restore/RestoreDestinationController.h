#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AlertPresenter;
class BrowserHost;
class FolderChooser;

// Where the restores of both pages go: the saved destination (else the default),
// the destination button's chooser, the prompt before each restore with its
// "Do not prompt this again." box, and the rule that hides the destination
// controls while the user is asked at every restore.
class RestoreDestinationController
{
public:
    // What the pages show of the destination.
    struct Display
    {
        std::function<void(const QString &path)> showDestination;
        std::function<void(bool hidden)> setControlsHidden;
        // The checked items of the Restore page (paths below the data root).
        std::function<QStringList()> checkedItems;
    };

    // What a restore brings back, for the checks and the question before it.
    struct Restored
    {
        QStringList items;     // below the data root
        bool version = false;  // one version of a file: it lands in the destination itself
        QString versionPath;   // the version's file as the index names it ("/Office/Users/ann/a.txt")
        // In front of the items' index paths (ComputerFolder::inIndex), as the restore read it at its entry.
        QString computerFolder;
    };

    RestoreDestinationController(BrowserHost &host, AlertPresenter &alerts, FolderChooser &chooser, Display display);

    // Shows the saved destination, else the default.
    void setRestoreDestinationUI();
    QString restoreDestination() const { return mDestination; }
    void setRestoreDestination(const QString &path);
    // Hides the destination controls while the user is asked at every restore. The
    // monitor's message brings the preference as "%d"; none or "" reads it from the preferences.
    void canHideBrowseButton(const std::optional<bool> &prompt = std::nullopt);
    void canHideBrowseButton(const QString &monitorValue);
    // The destination button and the path label: choose a destination; Cancel keeps it.
    // A folder is taken when the restore of the checked items may write where they land.
    void openPanel();
    // The first folder a restore of these items into the destination would write in but
    // may not ("" when it may write everywhere): the deepest existing folder on each item's
    // way, or the destination itself when nothing is named. "/" passes for a user when the
    // items lie where the user may write, and when nothing is named yet: it means where the
    // items were, judged for each item when the restore runs. computerFolder: in front of the
    // items' index paths.
    QString unwritableFolder(const QString &destination, const QStringList &items, const QString &computerFolder) const;

    // The prompt preference as the user's preferences hold it now; the controls follow
    // it when the user has preferences at all.
    bool readPromptPreference();
    // Settles where a restore goes, just before it starts. With the prompt: asks for a
    // writable folder and makes it the destination. Without: asks once before the default
    // destination. A version that would replace a file of the destination is asked for
    // either way, naming the file. False when the user declined or cancelled: no restore.
    bool settleForRestore(bool prompt, const Restored &restored);

private:
    bool promptsForDestination();
    // Asks until a writable folder is chosen; none for Cancel.
    std::optional<QString> chooseWritableFolder(bool withPromptBox, const QStringList &items,
                                                const QString &computerFolder);
    // "Permission denied!", naming the folder when it is not the chosen one.
    void informNotWritable(const QString &chosen, const QString &folder);
    // What a restore writes, for the checks: the items, or a version's file for "/".
    QStringList writtenItems(const Restored &restored) const;
    // The folder a version comes back into: the destination, or for "/" the folder the file was in.
    QString versionFolder(const Restored &restored) const;
    // The question before a restore: where the items will land, and the file a version replaces.
    QString landingQuestion(const Restored &restored) const;
    // The file of the destination a restored version takes the place of; "" when there is none.
    QString replacedFile(const Restored &restored) const;
    // The prompt's box: ticked means "do not prompt" again.
    void finalRestoreDestinationPath(bool ticked);
    void useDestination(const QString &folder);

    BrowserHost &mHost;
    AlertPresenter &mAlerts;
    FolderChooser &mChooser;
    Display mDisplay;
    QString mDestination;
};
