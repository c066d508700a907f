#pragma once

#include <QString>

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
    void openPanel();

    // The prompt preference as the user's preferences hold it now; the controls follow
    // it when the user has preferences at all.
    bool readPromptPreference();
    // Settles where a restore goes, just before it starts. With the prompt: asks for a
    // writable folder and makes it the destination. Without: asks once before the default
    // destination. False when the user declined or cancelled: no restore.
    bool settleForRestore(bool prompt);

private:
    bool promptsForDestination();
    // Asks until a writable folder is chosen; none for Cancel.
    std::optional<QString> chooseWritableFolder(bool withPromptBox);
    // The prompt's box: ticked means "do not prompt" again.
    void finalRestoreDestinationPath(bool ticked);
    void useDestination(const QString &folder);

    BrowserHost &mHost;
    AlertPresenter &mAlerts;
    FolderChooser &mChooser;
    Display mDisplay;
    QString mDestination;
};
