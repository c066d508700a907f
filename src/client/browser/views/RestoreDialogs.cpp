/*
 * Provides the folder chooser used by the restore, built on Qt's own QFileDialog and set up as a
 * directory picker that starts in a given folder, optionally with a "Do not prompt this again."
 * box. It also provides the workspace actions that open a local folder or a URL through
 * QDesktopServices.
 */
#include "client/browser/views/RestoreDialogs.h"

#include "common/texts/QLLocalizedString.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLayout>
#include <QUrl>

namespace {

// "Where to Restore?" with "Restore to:" and "Choose", starting in the given folder.
void setUpChooser(QFileDialog &dialog, const QString &startFolder)
{
    dialog.setWindowTitle(QStringLiteral("Where to Restore?"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The Qt-drawn dialog is used because the prompt box is added to its layout, which a native
    // dialog does not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Restore to:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    dialog.setDirectory(startFolder);
}

std::optional<QString> chosenFolder(QFileDialog &dialog)
{
    // Cancelling or selecting nothing gives nullopt; otherwise the first selected path is
    // returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

std::optional<QString> DialogFolderChooser::chooseFolder(const QString &startFolder)
{
    QFileDialog dialog(mWindow);
    setUpChooser(dialog, startFolder);
    return chosenFolder(dialog);
}

std::optional<QString> DialogFolderChooser::chooseFolderWithPromptBox(const QString &startFolder,
                                                                      const std::function<void(bool)> &boxClicked)
{
    QFileDialog dialog(mWindow);
    setUpChooser(dialog, startFolder);
    // Without QDir::Hidden in the filter, hidden folders are left out.
    dialog.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);  // hidden folders not shown
    auto *box = new QCheckBox(QLLocalizedString(QStringLiteral("Do not prompt this again.")), &dialog);
    // The callback runs on every toggle while the dialog is open, whether or not the dialog is
    // then accepted.
    QObject::connect(box, &QCheckBox::toggled, &dialog, [boxClicked](bool ticked) { boxClicked(ticked); });
    // The box is added only when the dialog has a layout.
    if (QLayout *layout = dialog.layout())
        layout->addWidget(box);
    return chosenFolder(dialog);
}

// The result is openUrl's own success value, which callers use to alert when no viewer opened the
// path.
bool DesktopWorkspace::openFolder(const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
bool DesktopWorkspace::openURL(const QUrl &address) { return QDesktopServices::openUrl(address); }
