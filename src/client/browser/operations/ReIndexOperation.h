#pragma once

#include "engine/rebuild/DatabaseInitializerControllerDelegateProtocol.h"
#include "platform/WorkerStep.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class RemoteActivity;
class RemoteTreeController;

// The re-index of the drive's index from what is really stored on the drive.
// While it runs, the program's re-index flag is set and the status file exists,
// so every operation on the index refuses; the tree shows nothing. The engine's
// error texts are only logged: the run ends once, at the controller's finish,
// with the tree listed again and, when the index was not replaced, a message.
class ReIndexOperation : public QObject, private DatabaseInitializerControllerDelegateProtocol
{
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<DatabaseInitializerController>()>;

    static inline const QString kQuestionText = QStringLiteral(
        "This operation will rearrange and verify the integrity of your express data. This may take several minutes. "
        "Would you like to proceed?\n\nNote: During re-indexing you cannot perform backup, restore, delete, search or "
        "rename opeations.");
    static inline const QString kOperationName = QStringLiteral("Re-indexing express data");
    static inline const QString kFailedText =
        QStringLiteral("The express data could not be re-indexed. Your previous index is kept.");
    static inline const QString kExactNamesText = QStringLiteral(
        "The index of your backup drive is rebuilt from the drive, once, so that names differing only in letter case "
        "are told apart.");
    static inline const QString kOneCopyText = QStringLiteral(
        "The index of your backup drive is rebuilt from the drive, once, as it listed your backup a second time "
        "under the computer's folder.");

    static inline const QString kUnlistedFilesText = QStringLiteral(
        "The index of your backup drive is rebuilt from the drive, as a backup ended before the index took in "
        "everything it stored.");

    // factory: the rebuild's controller; the default one runs the engine.
    ReIndexOperation(RemoteActivity &activity, RemoteTreeController &tree, Factory factory = {},
                     QObject *parent = nullptr);
    ~ReIndexOperation() override;

    // The menu's entry: asks, then rebuilds the index of the user's data root.
    void reIndexDatabase();
    // Before the page lists the drive. An index written in the format that
    // folds letter case, or one that lists the backup a second time under the
    // computer's folder, or one that may lack files a writer that died stored
    // (IndexHealth), is rebuilt from the drive at once,
    // without asking: nothing but the index changes, and it could not be read
    // otherwise, or would act on every item twice. A
    // damaged index (IndexHealth) is told of, once, and so is an index that cannot be opened, with why and
    // what to do (nothing is rebuilt then, as the rebuild could not replace it). When no rebuild started or runs,
    // `whenNoRebuild` runs (the page lists the tree); a rebuild lists it when it ends.
    // The checks open the index: when that would first derive its key, a worker derives
    // it and the check goes on in a later turn, the window served meanwhile; a newer
    // check drops the waiting one.
    void checkIndex(std::function<void()> whenNoRebuild = {});
    // As checkIndex, when a writer that died left the index lacking stored files (IndexHealth); the
    // page calls it whenever the index folder changes, so a running program heals without a restart.
    void checkUnlistedFiles();
    bool isRunning() const { return mController != nullptr; }
    // The user's main index; empty without a drive or an index user.
    QString mainIndexPath() const;
    // The engine's error texts of the running or last run, as logged.
    QStringList errors() const { return mErrors; }

private:
    // checkIndex, with the ledger's answer of a writer that died when the caller has asked it (none: the check
    // asks it, once).
    void check(std::function<void()> whenNoRebuild, std::optional<QString> unlistedFiles);
    // The check of checkIndex, its key known; true when a rebuild started.
    bool checkIndexNow(const std::optional<QString> &unlistedFiles);
    // Rebuilds the index of the user's data root; false (after the alert) when it cannot start.
    bool start();
    // Why the index must be rebuilt before it is read (for the trace) and the message the user sees; none when
    // it need not.
    struct RebuildReason
    {
        QString trace;
        QString message;
    };
    // unlistedFiles: why the index may lack stored files, as the ledger of its writers answered.
    std::optional<RebuildReason> reasonToRebuild(const QString &indexPath,
                                                 const std::optional<QString> &unlistedFiles) const;
    void databaseInitialisationDidStart(DatabaseInitializerController *controller) override;
    void databaseInitialisationDidFailWitherror(const QString &error) override;
    void databaseInitialisationDidFinish(DatabaseInitializerController *controller) override;
    // The one end: flags off, status file gone, tree listed again.
    void end(bool indexReplaced);
    // What the user is told of a rebuild that failed: why, as the rebuild said, and what to do.
    QString failedText() const;
    // Tells, once for each reason (and once more when the index may also lack files), why the index cannot be
    // opened; an index that opens is told again the next time it cannot.
    void tellUnopened(const std::optional<QString> &refusal, bool mayLackFiles);

    RemoteActivity &mActivity;
    RemoteTreeController &mTree;
    Factory mFactory;
    std::unique_ptr<DatabaseInitializerController> mController;
    bool mStarted = false;
    QStringList mErrors;
    QString mToldUnopened;      // that the index could not be opened, as last told
    WorkerStep mKeyDerivation;  // last: it ends first, and no result comes after it
};
