/*
 * Keeps the set list's rows in step with the set file and the size file. A timer calls
 * UpdateBackupSetSize every refreshInterval, and it rebuilds only when the size file's
 * modification time has changed; setFiles, a saved set and removals force a rebuild. Each rebuild
 * gets a request number and reads the files on a SerialWorker. Its result comes back through this
 * object and is shown only if no newer request was made meanwhile. Removals pass a confirmation
 * alert, then go to the tree and its Time Machine handling, then force a rebuild.
 */
#include "client/backup/setlist/BackupsetViewController.h"

#include "client/backup/localtree/SerialWorker.h"
#include "client/backup/setlist/SetListTreeActions.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/messaging/MonitorLaunchWord.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"
#include "common/utility/QLUtility.h"
#include "desktop/alerts/AlertPresenter.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// The size file's value for an item not yet sized: it is shown as it is and left out of the total.
const QString kNotSized = QStringLiteral("--");
const QString &kViewExclude = DistributedNotificationNames::kViewExclude;

}  // namespace

BackupsetViewController::BackupsetViewController(AlertPresenter &alerts, SetListTimings timings, QObject *parent)
    : QObject(parent)
    , mAlerts(alerts)
    , mWorker(std::make_unique<SerialWorker>())
{
    mTimer.setInterval(timings.refreshInterval);
    connect(&mTimer, &QTimer::timeout, this, [this] { UpdateBackupSetSize(true); });
    mTimer.start();
}

BackupsetViewController::~BackupsetViewController()
{
    // A build still running reports to this object: it ends first.
    mWorker.reset();
}

void BackupsetViewController::setFiles(const Files &files)
{
    mFiles = files;
    UpdateBackupSetSize(false);
}

void BackupsetViewController::setControlsStatus(bool enabled)
{
    mControlsEnabled = enabled;
    emit rowsChanged();
}

void BackupsetViewController::readBackupSetFromFile(const QString &) { UpdateBackupSetSize(false); }

// Nothing happens without a set file. A forced call always rebuilds. A tick returns only when the
// size file exists with the same modification time as last seen, so while the size file is missing
// every tick rebuilds.
void BackupsetViewController::UpdateBackupSetSize(bool fromTimer)
{
    if (mFiles.setFile.isEmpty())
        return;
    // A tick redraws when the size file changed since the last look, however long ago that was.
    const QFileInfo sizeFile(mFiles.sizeFile);
    const QDateTime modified = sizeFile.exists() ? sizeFile.lastModified() : QDateTime();
    if (fromTimer && sizeFile.exists() && modified == mSizeFileSeen)
        return;
    mSizeFileSeen = modified;
    rebuildRows();
}

void BackupsetViewController::rebuildRows()
{
    // mFiles is copied into the job, so a later setFiles does not change a build already queued.
    const quint64 request = ++mRowsRequest;
    mWorker->post(QStringLiteral("rows"), [this, files = mFiles, request] {
        const Rows built = rowsFromFiles(files);
        // Posted through this object, so showRows runs in this object's thread and not on the
        // worker.
        QMetaObject::invokeMethod(this, [this, built, request] {
            // For example, if requests 3 and 4 were both posted, build 3 arriving after request 4
            // is dropped.
            if (request == mRowsRequest)
                showRows(built);
        });
    });
}

BackupsetViewController::Rows BackupsetViewController::rowsFromFiles(const Files &files)
{
    // The size file is only read here: the tree's size keeper is its one writer and keeps it
    // to the paths of the set. A second writer would put back figures the keeper has just
    // replaced, or an empty file over a new set's sizes.
    Rows built;
    // Static and member-free because it runs on the worker. An unreadable set gives no rows and
    // only the reason.
    const std::optional<QStringList> setPaths = BackupSetFiles::readList(files.setFile, &built.unreadable);
    if (!setPaths)
        return built;
    const QSet<QString> inSet(setPaths->begin(), setPaths->end());
    // An empty set skips reading the size file. Set items missing from the size file get no row.
    const QVariantMap sizes = inSet.isEmpty() ? QVariantMap() : PropertyList::readDictionary(files.sizeFile);
    built.rows.reserve(sizes.size());
    for (auto entry = sizes.cbegin(); entry != sizes.cend(); ++entry) {
        if (!inSet.contains(entry.key()))
            continue;
        const QFileInfo item(entry.key());
        const QString stored = entry.value().toString();
        SetListRow row;
        row.path = entry.key();
        row.isFolder = item.isDir();
        row.modified = item.exists() ? item.lastModified().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) : QString();
        // For example, a stored "1024" is formatted for display and adds 1024 to the total; "--"
        // is shown as it is.
        row.size = stored == kNotSized ? kNotSized : QLUtility::formatedFileSizeForOutlineView(stored.toDouble());
        if (stored != kNotSized)
            built.total += stored.toDouble();
        built.rows.append(row);
    }
    std::sort(built.rows.begin(), built.rows.end(), [](const SetListRow &a, const SetListRow &b) {
        return QString::compare(a.path, b.path, Qt::CaseInsensitive) < 0;
    });
    return built;
}

void BackupsetViewController::showRows(const Rows &built)
{
    // A total of 0, including a set whose items are all unsized, gives an empty title, which hides
    // the button.
    mTotalSizeTitle = built.total == 0 ? QString()
                                       : QStringLiteral("Estimated backup set size: %1")
                                             .arg(QLUtility::formatedFileSizeForOutlineView(built.total));
    mBackupSetArray = built.rows;
    mUnreadable = built.unreadable;
    emit rowsChanged();
}

// Which button is Yes depends on yesIsDefault. When No is the default, Yes counts only when the
// answer is 0.
bool BackupsetViewController::confirm(const QString &text, bool yesIsDefault)
{
    AlertRequest request;
    request.title = QLLocalizedString(FileKeys::kApplicationName);
    request.message = QLLocalizedString(text);
    const QString yes = QLLocalizedString(TextKeys::kYes);
    const QString no = QLLocalizedString(TextKeys::kNo);
    request.defaultButton = yesIsDefault ? yes : no;
    request.alternateButton = yesIsDefault ? no : yes;
    const int answer = mAlerts.runModalAlert(request);
    return yesIsDefault ? answer == AlertPresenter::kAnswerDefault : answer == 0;
}

// Indices out of range are dropped. Nothing is asked when no valid row is left, and No is the
// default.
void BackupsetViewController::deleteIndexes(const QList<int> &rows)
{
    QStringList paths;
    for (int row : rows)
        if (row >= 0 && row < mBackupSetArray.size())
            paths.append(mBackupSetArray.at(row).path);
    if (paths.isEmpty() || !confirm(QStringLiteral("Click 'Yes' to remove selected item(s)"), false))
        return;
    deleteChosenItems(paths);
}

void BackupsetViewController::deleteChosenItems(const QStringList &paths)
{
    if (mTree) {
        // When as many paths were chosen as there are rows, the whole tree is cleared. The timer
        // is stopped meanwhile, so no tick rebuilds halfway through.
        if (paths.size() == mBackupSetArray.size()) {
            mTimer.stop();
            mTree->removeAllNode();
            mTimer.start();
        } else {
            mTree->removeNodesWithPathArray(paths);
        }
    }
    handleTimeMachinePathRemoval(paths);
    UpdateBackupSetSize(false);
}

void BackupsetViewController::deleteAllItems()
{
    // Here Yes is the default. The empty list passed below means that all items were removed.
    if (!confirm(QStringLiteral("Are you sure you want to remove all item(s) from backup set ?"), true))
        return;
    mTimer.stop();
    if (mTree)
        mTree->removeAllNode();
    mTimer.start();
    handleTimeMachinePathRemoval({});
    UpdateBackupSetSize(false);
}

void BackupsetViewController::handleTimeMachinePathRemoval(const QStringList &removed)
{
    if (!mTree)
        return;
    // An empty list takes the tree's general Time Machine handling. Otherwise only the chosen
    // paths that are in the Time Machine list are handed over.
    if (removed.isEmpty()) {
        mTree->handleTimeMachine();
        return;
    }
    const QSet<QString> chosen(removed.begin(), removed.end());
    // A list that cannot be read holds nothing to take out; the tree tells why it cannot be changed.
    for (const QString &path : BackupSetFiles::readList(mFiles.timeMachineList).value_or(QStringList()))
        if (chosen.contains(path))
            mTree->handleTimeMachinePath(path);
}

void BackupsetViewController::ViewExclude()
{
    // Without an isRunning check nothing is launched. The word is written before launch is called.
    if (mMonitor.isRunning && !mMonitor.isRunning()) {
        // The word is there before the monitor starts, so that its start cannot miss it.
        MonitorLaunchWord::leave(kViewExclude, mMonitor.launchFile);
        if (mMonitor.launch)
            mMonitor.launch();
    }
    // The notification center is made on first use and kept for later clicks.
    if (!mNotifications)
        mNotifications = std::make_unique<DistributedNotificationCenter>();
    mNotifications->postNotificationName(DistributedNotificationNames::kOpenPreferences, kViewExclude);
}
