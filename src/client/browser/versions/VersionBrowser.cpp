/*
 * Shows a stored file's versions in the version pane and restores one selected version through the
 * shared restore runner. Every request bumps mRequest, and each asynchronous answer (the index
 * lookup and the version list) carries the number it started with, so answers to an older request
 * or to one that closePane ended are dropped. A tree path is first looked up in the index for its
 * folder ID, encoded name and computer folder name, while a search result brings these along and
 * goes straight to listing. Listing and restoring both need the computer folder on the attached
 * backup drive. The runner reports back through the VersionRestoreProtocol methods, which drive
 * the host's restore box and running flags.
 */
#include "client/browser/versions/VersionBrowser.h"

#include "client/browser/host/BrowserHost.h"
#include "client/browser/host/Workspace.h"
#include "client/browser/restore/RestoreRules.h"
#include "client/browser/versions/VersionPaneHost.h"
#include "client/browser/versions/VersionRestoreRunner.h"
#include "client/common/destination/BackupDestination.h"
#include "common/account/ComputerFolder.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/transfer/ProgressReport.h"
#include "desktop/alerts/AlertPresenter.h"

#include <QFileInfo>

namespace {

// Shown by performVersionRestore when computerFolderOnDrive finds no folder.
const QString kNoDriveText = QStringLiteral("The backup drive is not attached: its versions cannot be reached.");

QString applicationName() { return QLLocalizedString(FileKeys::kApplicationName); }

// The version a selected row names, as the restore takes it.
TXVersion versionOfRow(const FileSystemNode &row)
{
    // Fields are copied from the row as they are; the version ID is set only when the version text
    // parses whole as an integer, so "12" gives 12 and "12a" leaves the ID unset.
    TXVersion version;
    version.setLMD(row.modificationDate);
    version.setVersion(row.version);
    version.setSize(row.size);
    version.SetSizeinBytes(double(row.sizeInBytes));
    bool isNumber = false;
    const qint64 number = row.version.toLongLong(&isNumber);
    if (isNumber)
        version.setVersionID(number);
    return version;
}

}  // namespace

VersionBrowser::VersionBrowser(Services services)
    : mServices(services)
{
    // The pane's own close goes through the page, so the page's version view is removed the same
    // way closePane removes it.
    mPane.setCloseAction([this] { mServices.page.removeVersionView(); });
}

// The runner was handed *this in start() as the receiver of the restore's callbacks, so it is told
// to forget this object before it goes.
VersionBrowser::~VersionBrowser() { mServices.runner.forget(*this); }

QString VersionBrowser::computerFolderOnDrive(const QString &mpcName) const
{
    // An empty result means there is no drive: either the volume path is empty or it is not an
    // existing directory. Otherwise the folder is built from the volume, the user, the computer
    // folder name and the backup mode.
    const QString volume = BackupDestination::volumePath(mServices.host.currentDestinationDrive());
    if (volume.isEmpty() || !QFileInfo(volume).isDir())
        return {};
    return BackupDestination::destinationFolder(volume, mServices.host.userObject(), mpcName,
                                                mServices.host.isAppInBackupMode());
}

void VersionBrowser::beginRequest(const QString &displayPath)
{
    // The number goes up first, so a list or lookup still on its way for the previous file is
    // ignored when it arrives.
    ++mRequest;
    mDisplayPath = displayPath;
    mPane.removeAllVersionsArray();
    mPane.setFileLabel(VersionViewController::kCaptionFormat.arg(displayPath));
    mPane.setVersionFilepath(QString());
    // Out and in again: a pane already open shows the new file.
    mServices.page.removeVersionView();
    // The progress indicator stays shown until versionsListed or fetchFailed hides it.
    mServices.page.showVersionView();
    mPane.setHiddenVersionHistoryProgress(false);
}

void VersionBrowser::showVersionHistory(const QString &treePath)
{
    // While the index is being rebuilt only an alert is shown; no request begins and the pane
    // keeps what it had.
    if (mServices.host.isReIndexInProgress()) {
        mServices.alerts.inform(QLLocalizedString(IndexGate::kRebuildingText));
        return;
    }
    // Index paths start with "/": "Office/a.txt" is looked up as "/Office/a.txt".
    const QString indexPath = QLatin1Char('/') + treePath;
    beginRequest(indexPath);
    const int request = mRequest;
    mServices.source.lookUp(indexPath, [this, request, indexPath](const VersionSource::Lookup &lookup) {
        if (request != mRequest)
            return;
        // No row means the index does not know the path.
        if (!lookup.firstRow)
            return fetchFailed();
        // A folder keeps no versions: the pane stays with its caption and no rows.
        if (lookup.firstRow->isFolder() || lookup.firstRow->fileName.endsWith(QLatin1Char('/')))
            return mPane.setHiddenVersionHistoryProgress(true);
        listVersions({indexPath, lookup.firstRow->folderID, lookup.firstRow->encFilename, lookup.firstRow->mpcName},
                     request);
    });
}

void VersionBrowser::showVersionHistory(const StoredFileIdentity &file)
{
    // No lookup here, so listVersions runs at once with the number beginRequest just set.
    beginRequest(file.displayPath);
    listVersions(file, mRequest);
}

void VersionBrowser::listVersions(const StoredFileIdentity &file, int request)
{
    const QString destination = computerFolderOnDrive(file.mpcName);
    // Without a drive the source is never asked.
    if (destination.isEmpty())
        return fetchFailed();
    VersionSource::ListRequest list;
    // For folder ID "7" and encoded name "abc" the server path is "/7/abc". The pane keeps it
    // because performVersionRestore reads it back through versionFilePath().
    list.serverPath = QStringLiteral("/%1/%2").arg(file.folderID, file.encFilename);
    list.mpcName = file.mpcName;
    list.destination = destination;
    mPane.setVersionFilepath(list.serverPath);
    mServices.source.listVersions(list, [this, request](const VersionSource::List &answer) {
        // Only the answer to the current request reaches the pane.
        if (request == mRequest)
            versionsListed(answer);
    });
}

void VersionBrowser::versionsListed(const VersionSource::List &list)
{
    // An answer without a single version is no list either.
    if (!list.succeeded || list.versions.isEmpty())
        return fetchFailed();
    mPane.setVersionsArray(list.versions);
    mPane.setHiddenVersionHistoryProgress(true);
}

// The pane stays open with the failure text as its caption and no rows.
void VersionBrowser::fetchFailed()
{
    mPane.setFileLabel(QLLocalizedString(VersionViewController::kFetchFailedText));
    mPane.removeAllVersionsArray();
    mPane.setHiddenVersionHistoryProgress(true);
}

bool VersionBrowser::isVersionSelected() const
{
    // Both must hold: a selection left in a pane that is no longer shown does not count.
    return mServices.page.isVersionViewShown() && mPane.selectedVersion().has_value();
}

void VersionBrowser::performVersionRestore(const QString &chosenFolder)
{
    // Nothing selected: nothing happens and no alert is shown.
    const std::optional<FileSystemNode> row = mPane.selectedVersion();
    if (!row)
        return;
    // One restore at a time: a second would set the one version restore up anew mid-run.
    if (mServices.runner.isRestoring() || mServices.page.isSessionRestoreRunning())
        return informRestoreInProgress();
    // The drive is checked again here because it may have been detached since the list was shown.
    const QString destination = computerFolderOnDrive(row->mpcName);
    if (destination.isEmpty()) {
        mServices.alerts.inform(QLLocalizedString(kNoDriveText));
        return;
    }
    mServices.page.removeVersionView();
    // The landing folder is worked out from the page's restore destination, the file's index path
    // without its leading "/" (mid(1) turns "/Office/a.txt" into "Office/a.txt") and the chosen
    // computer folder as the index names it.
    VersionRestoreRequest request;
    request.serverPath = mPane.versionFilePath();
    request.version = versionOfRow(*row);
    // This is the pane's caption text, not mDisplayPath.
    request.displayPath = mPane.fileLabel();
    // "/" puts the version back into the folder the file was in.
    request.restoreDestination =
        RestoreRules::landingFolder(mServices.page.restoreDestination(), {mDisplayPath.mid(1)},
                                    ComputerFolder::inIndex(chosenFolder, mServices.host.isAppInBackupMode()));
    request.destination = destination;
    // Kept so that didFinishVersionRestoreforPath can offer to open it once the restore ends.
    mRestoreDestination = request.restoreDestination;
    // Cleared before start so that only a willStartVersionRestoreforPath call made inside start()
    // can set it, and the check below can tell a refused start from a real one.
    mRestoreStarted = false;
    mServices.runner.start(request, *this);
    // A stopped restore's engine that has not ended yet holds the start back, without a word.
    if (!mRestoreStarted)
        informRestoreInProgress();
}

void VersionBrowser::informRestoreInProgress()
{
    // The same busy alert is used for a running restore and for a start that did not begin.
    AlertRequest busy;
    busy.title = QLLocalizedString(kRestoreInProgressTitle);
    busy.message = QLLocalizedString(kRestoreInProgressText);
    busy.defaultButton = QLLocalizedString(QStringLiteral("OK"));
    mServices.alerts.inform(busy);
}

void VersionBrowser::closePane()
{
    // A list still on its way has no pane to go to.
    ++mRequest;
    // The indicator is hidden even when the pane is not shown, so a later beginRequest starts from
    // a known state.
    mPane.setHiddenVersionHistoryProgress(true);
    if (mServices.page.isVersionViewShown())
        mServices.page.removeVersionView();
}

// --- The version restore ---

void VersionBrowser::willStartVersionRestoreforPath(const QString &, std::optional<qint64>, const QString &)
{
    // This confirms the start for performVersionRestore. The sidebar's restore box is then reset
    // to "0 %" and shown, and the host marks this object as the active operation with a restore
    // running.
    mRestoreStarted = true;
    mServices.host.setRestoreMiniPercentage(QStringLiteral("0 %"));
    mServices.host.setRestoreMiniProgressHidden(false);
    mServices.host.setOperationActive(this, true);
    mServices.host.setRestoreRunning(true);
    mServices.page.versionRestoreDidStart();
}

void VersionBrowser::operationDidStart(RuvoVersionRestoreController *) {}

void VersionBrowser::operationDidReceiveData(const ProgressReport &progress, RuvoVersionRestoreController *)
{
    // The percentage is shown only when the report carries one, so 42 shows as "42 %". The page
    // receives every report either way.
    if (progress.has(ProgressReport::Percentage))
        mServices.host.setRestoreMiniPercentage(QStringLiteral("%1 %").arg(progress.value(ProgressReport::Percentage)));
    mServices.page.versionRestoreDidReceiveData(progress);
}

// This undoes what the start set up on the page and host. Finish, cancel and failure all end
// through it, so the running flags are cleared on every outcome.
void VersionBrowser::endVersionRestore()
{
    mServices.page.versionRestoreDidEnd();
    mServices.host.setRestoreMiniProgressHidden(true);
    mServices.host.setOperationActive(this, false);
    mServices.host.setRestoreRunning(false);
}

void VersionBrowser::didFinishVersionRestoreforPath(const QString &, std::optional<qint64>, const QString &)
{
    endVersionRestore();
    AlertRequest done;
    done.title = applicationName();
    done.message = QLLocalizedString(QStringLiteral(
        "Restore operation has been completed successfully. Click the 'View' button to view the restored item(s)."));
    done.defaultButton = QLLocalizedString(QStringLiteral("View"));
    done.alternateButton = QLLocalizedString(QStringLiteral("OK"));
    // "View" is the default button. Only that answer opens the landing folder, and if opening
    // fails an alert names the path.
    if (mServices.alerts.runModalAlert(done) == AlertPresenter::kAnswerDefault)
        if (!mServices.workspace.openFolder(mRestoreDestination))
            mServices.alerts.inform(QLLocalizedString(Workspace::kNoFileViewerText).arg(mRestoreDestination));
}

// A cancel only ends the restore, with no alert.
void VersionBrowser::versionRestoreDidCancel(RuvoVersionRestoreController *) { endVersionRestore(); }

void VersionBrowser::versionRestoreDidFail(const QString &error, RuvoVersionRestoreController *)
{
    endVersionRestore();
    // The error is put into the failure text. trimmed() drops the trailing space left when the
    // error is empty.
    mServices.alerts.inform(QLLocalizedString(kRestoreFailedText).arg(error).trimmed());
}
