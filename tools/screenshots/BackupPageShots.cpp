#include "BackupPageShots.h"
#include "DamagedComputerFolderFile.h"
#include "SlowedEngine.h"

#include "client/backup/localtree/LocalTreeConnection.h"
#include "client/backup/now/BackupViewController.h"
#include "client/backup/views/ArchiveCleanupWindows.h"
#include "client/backup/views/BackupPage.h"
#include "client/backup/views/BackupPageView.h"
#include "client/common/views/ProgressPaneView.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/files/ApplicationStatusFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/schedules/ScheduleArchive.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "platform/EngineDriveNames.h"
#include "platform/PathRoots.h"
#include "platform/SidecarLock.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>

bool waitForPicture(const QString &page, const std::function<bool()> &condition, std::chrono::seconds time)
{
    // The evaluation that ends the wait is its answer: one taken again could tell a later moment.
    QDeadlineTimer deadline(time);
    for (;;) {
        if (condition())
            return true;
        if (deadline.hasExpired())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QTextStream(stderr) << "the " << page << " did not get where its pictures are taken\n";
    return false;
}

namespace {

bool waitFor(const std::function<bool()> &condition, std::chrono::seconds time = std::chrono::seconds(60))
{
    return waitForPicture(QStringLiteral("Backup page"), condition, time);
}

// A few files in the home folder's Documents and Pictures.
void writeHomeFiles(const QString &home)
{
    const QStringList names = {"Documents/Report 2026.odt", "Documents/Taxes.ods", "Documents/Letters/To Anna.txt",
                               "Pictures/Holiday/IMG_0412.jpg", "Pictures/Holiday/IMG_0413.jpg"};
    for (int i = 0; i < names.size(); ++i) {
        const QString path = home + '/' + names.at(i);
        QDir().mkpath(path.section('/', 0, -2));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(20000 * (i + 1), 'x'));
    }
}

// Backup Now over a cut computer-folder file: refused with the reason, nothing stored.
void saveComputerFolderRefusal(BackupPage &page, PictureAlerts &alerts, const BackupPagePictures &pictures)
{
    const DamagedComputerFolderFile damaged;
    alerts.shown = [&](const AlertRequest &alert, QWidget *panel) {
        if (alert.message.startsWith(QLatin1String("The computer folder setting cannot be read")))
            pictures.saveWith("backup-page-refused-computer-folder", panel);
    };
    page.page()->backupButton()->click();
    alerts.shown = nullptr;
}

// Backup Now while a scheduled backup of the account runs (its entry in the status file, its daemon's
// lock held): refused and told, nothing started.
void saveScheduledJobRefusal(BackupPage &page, PictureAlerts &alerts, const BackupPagePictures &pictures)
{
    const QString user = TXSupportFileManager::txFileManager().TarnixUserName();
    const auto daemon = SidecarLock::tryAcquire(BackupDaemonLock::lockedPath(ScheduleArchive::path()));
    ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, user);
    alerts.shown = [&](const AlertRequest &alert, QWidget *panel) {
        if (alert.message == QLLocalizedString(ScheduledBackupStatus::kScheduledBackupRuns))
            pictures.saveWith("backup-page-refused-scheduled-backup-runs", panel);
    };
    page.page()->backupButton()->click();
    alerts.shown = nullptr;
    ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, QString());
}

// The set file cut short, as the tree and the set list tell it; the file is put back after.
void saveDamagedSetPicture(BackupPage &page, LocalTreeConnection &tree, const BackupPagePictures &pictures)
{
    page.controller().showBackupsetView();
    QFile setFile(page.controller().backupSetFilePath());
    if (!setFile.open(QIODevice::ReadWrite))
        return;
    const QByteArray whole = setFile.readAll();
    setFile.resize(whole.size() / 2);
    setFile.close();
    const auto reload = [&page, &tree] {
        tree.fileSystem().loadDataFromDisk();
        page.backupsetViewController().UpdateBackupSetSize(false);
    };
    reload();
    const QLabel &treeNote = *page.page()->treeNote();
    if (waitFor([&page, &treeNote] {
            return !treeNote.isHidden() && !page.backupsetViewController().unreadableReason().isEmpty();
        }))
        pictures.save("backup-page-damaged-set");
    if (setFile.open(QIODevice::WriteOnly))
        setFile.write(whole);
    setFile.close();
    reload();
    waitFor([&treeNote] { return treeNote.isHidden(); });
}

// The account's record on the drive with a folder in its place: Backup Now ends at once with the
// engine's own words. The record is put back after.
void saveEngineErrorPicture(BackupPage &page, PictureAlerts &alerts, const BackupPagePictures &pictures)
{
    QDirIterator records(PathRoots::volumesRoot(), {EngineDriveNames::accountRecordName(QString()) + u'*'},
                         QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    if (!records.hasNext())
        return;
    const QString record = records.next();
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray kept = file.readAll();
    file.close();
    if (!file.remove() || !QDir().mkpath(record))
        return;
    bool ended = false;
    alerts.shown = [&](const AlertRequest &alert, QWidget *panel) {
        if (alert.message.startsWith(QLatin1String("Backup operation has failed"))) {
            pictures.saveWith("backup-page-engine-error", panel);
            ended = true;
        }
    };
    page.page()->backupButton()->click();
    waitFor([&ended] { return ended; });
    alerts.shown = nullptr;
    QDir(record).removeRecursively();
    if (file.open(QIODevice::WriteOnly))
        file.write(kept);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Backup Now at work and at its end, the stand-in engine reporting its files slowly enough for a
// picture of the pane; false when the run never showed.
bool saveRunningBackup(TXTabViewController &tabs, BackupPage &page, PictureAlerts &alerts,
                       const BackupPagePictures &pictures)
{
    const SlowedEngine slowed(QStringLiteral("screenshots-scenario"));
    bool finished = false;
    alerts.shown = [&](const AlertRequest &alert, QWidget *panel) {
        if (alert.message.startsWith(QLatin1String("Backup operation has completed"))) {
            pictures.saveWith("backup-page-finished", panel);
            finished = true;
        } else if (alert.message.contains(QLatin1String("volume"))) {
            pictures.saveWith("backup-page-confirm", panel);
        }
    };
    page.page()->backupButton()->click();
    const ProgressPaneView &pane = *page.page()->progressPane();
    if (!waitFor([&tabs] { return tabs.sidebar()->backupMiniProgressBox()->isVisible(); }))
        return false;
    tabs.sidebar()->backupMiniProgressBox()->click();
    if (waitFor([&pane] { return pane.filePathLabel()->text().contains(QLatin1String("Holiday")); }))
        pictures.save("backup-page-running");
    waitFor([&finished] { return finished; }, std::chrono::seconds(120));
    alerts.shown = nullptr;
    return true;
}

}  // namespace

int PictureAlerts::runModalAlert(const AlertRequest &alert)
{
    AlertPaneWindowController panel(alert.defaultButton, alert.alternateButton, QString());
    panel.displayMessage(alert.message, alert.title, false);
    if (shown)
        shown(alert, panel.window());
    // "OK" rather than opening the log viewer or the file viewer.
    const bool view = alert.defaultButton == QLatin1String("View Log") || alert.defaultButton == QLatin1String("View");
    return view ? 0 : kAnswerDefault;
}

void PictureAlerts::showAlert(const AlertRequest &alert)
{
    AlertPaneWindowController panel(alert.defaultButton, alert.alternateButton, QString());
    panel.displayMessage(alert.message, alert.title, false);
    if (shown)
        shown(alert, panel.window());
}

void saveBackupPage(TXTabViewController &tabs, BackupPage &page, LocalTreeConnection &tree, PictureAlerts &alerts,
                    const BackupPagePictures &pictures)
{
    const QString home = PathRoots::homeFolder();
    writeHomeFiles(home);
    tabs.displayBackupView();
    // The user chooses the backup drive, and checks two folders of the home folder.
    QComboBox &drives = *page.page()->volumesPopUpButton();
    if (!waitFor([&drives] { return drives.findText(QStringLiteral("BackupDrive")) >= 0; }))
        return;
    drives.setCurrentIndex(drives.findText(QStringLiteral("BackupDrive")));
    emit drives.textActivated(drives.currentText());
    for (const char *folder : {"/Documents", "/Pictures"})
        tree.fileSystem().addPathForBackup(home + folder);
    tree.fileSystem().saveDataToDisk();
    // The set list shows the items once their sizes are known.
    if (!waitFor([&page] { return page.backupsetViewController().backupSet().size() == 2; }))
        return;
    pictures.save("backup-page-idle");
    // Cleanup Now's first window: what it does, and the automatic cleanup's settings.
    page.cleanup().onSync();
    QDialog &cleanup = *page.cleanupWindows().messageWindow();
    if (waitFor([&cleanup] { return cleanup.isVisible(); }))
        pictures.saveWith("backup-page-cleanup", &cleanup);
    cleanup.close();
    saveComputerFolderRefusal(page, alerts, pictures);
    saveScheduledJobRefusal(page, alerts, pictures);
    if (!saveRunningBackup(tabs, page, alerts, pictures))
        return;
    saveEngineErrorPicture(page, alerts, pictures);
    saveDamagedSetPicture(page, tree, pictures);
}
