// Renders the uninstaller's panes of the running brand to PNG files in a
// folder, for a person to look at; scripts/screenshots runs it once per brand
// under Xvfb, inside a sandbox. Nothing is stopped or removed: the pictured
// removal only pretends, and one of its items pretends to fail.
// Usage: txuninstallershots <folder>
#include "ShotProgram.h"

#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "uninstaller/removal/UninstallPlan.h"
#include "uninstaller/views/UninstallerProgram.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// Reports every removal done, but the ones it was told to fail; without
// rights, every item needs them and they cannot be had.
class PretendedRemoval : public RemovalServices
{
public:
    explicit PretendedRemoval(QStringList failingPaths = {}, bool rights = true)
        : mFailingPaths(std::move(failingPaths))
        , mRights(rights)
    {}
    bool runsAsAdministrator() const override { return false; }
    bool mayRemove(const QString &) override { return mRights; }
    QString removeItem(const RemovalItem &item) override
    {
        return mFailingPaths.contains(item.path) ? QStringLiteral("Operation not permitted") : QString();
    }
    Rights removeWithRights(const QStringList &, QString &) override { return Rights::NotObtained; }
    bool removeLoginItemWithPath(const QString &) override { return false; }
    bool hasLoginItemWithPath(const QString &) override { return false; }
    QString removeLoginItemNamed(const QString &) override { return {}; }

private:
    QStringList mFailingPaths;
    bool mRights;
};

// The brand's removal of its folders and files: no running program is touched,
// and the sandbox holds no installation to look for.
QList<UninstallStep> removalOnly()
{
    QList<UninstallStep> steps = UninstallPlan::forRunningBrand();
    steps.removeIf([](const UninstallStep &step) { return step.action != UninstallStep::Action::RemoveItems; });
    return steps;
}

// Runs the panes through to the end with the given removal, saving each on the way.
void savePanes(const QString &folder, RemovalServices &services, bool allPanes, const QString &donePicture)
{
    UninstallerProgram program(services, removalOnly());
    QLUninstallerWindow &window = program.window();
    program.start();
    ShotProgram::settle();
    if (allPanes)
        ShotProgram::save(folder, QStringLiteral("uninstaller-1-welcome"), window.grab());
    QTimer::singleShot(200, [&] {
        AlertPaneWindowController *alert = AlertPaneWindowController::current();
        if (allPanes) {
            // The question shows centred over the window, as on the screen.
            QPixmap picture = window.grab();
            QPainter painter(&picture);
            painter.drawPixmap(alert->window()->geometry().topLeft() - window.geometry().topLeft(),
                               alert->window()->grab());
            painter.end();
            ShotProgram::save(folder, QStringLiteral("uninstaller-2-confirmation"), picture);
        }
        alert->cancelButton()->click();  // "Yes"
    });
    window.nextButton()->click();
    ShotProgram::settle();
    if (allPanes) {
        ShotProgram::save(folder, QStringLiteral("uninstaller-3-uninstall"), window.grab());
        window.showRemovalStarted(QStringLiteral("Uninstalling ") + QLUninstaller::applicationName());
        window.showProgress(48, QString::asprintf("%lf", 48.0));
        window.setButtonsEnabled(false);
        ShotProgram::settle();
        ShotProgram::save(folder, QStringLiteral("uninstaller-4-progress"), window.grab());
        program.controller().updateUI();
        window.setButtonsEnabled(true);
    }
    window.nextButton()->click();
    ShotProgram::settle();
    ShotProgram::save(folder, donePicture, window.grab());
}

// The panes of a removal that goes well, of one where items fail, and of one without rights.
int shoot(const QString &folder)
{
    PretendedRemoval succeeding;
    savePanes(folder, succeeding, true, QStringLiteral("uninstaller-5-done"));
    const QList<UninstallStep> steps = removalOnly();
    QStringList everyPath;  // more failures than the pane has room for
    for (const UninstallStep &step : steps)
        everyPath += step.subjects;
    PretendedRemoval failing(everyPath);
    savePanes(folder, failing, false, QStringLiteral("uninstaller-6-done-with-failure"));
    // The brand's folders are there (in the sandbox), and stay.
    for (const QString &path : everyPath) {
        if (QFileInfo(path).suffix().isEmpty())
            QDir().mkpath(path);
    }
    PretendedRemoval withoutRights({}, false);
    savePanes(folder, withoutRights, false, QStringLiteral("uninstaller-7-without-rights"));
    return 0;
}

}  // namespace

int main(int argc, char *argv[]) { return ShotProgram::run(argc, argv, "txuninstallershots", shoot); }
