#pragma once

#include "client/backup/cleanup/ArchiveCleanupIndex.h"
#include "client/backup/now/BackupViewMainController.h"
#include "client/shell/main/MainControllerPageHost.h"
#include "session/manager/IndexManagerQueue.h"

class TXTabViewController;

// The Backup tab's main controller in the program: the client's TXMainController
// for the account, drive, index and day file (most of it through
// MainControllerPageHost), and the sidebar for the mini progress, the log view and
// the quota. The index is the current drive's index manager, for Backup Now and
// Cleanup Now.
class MainControllerBackupHost : public MainControllerPageHost<BackupViewMainController>,
                                 public ArchiveCleanupIndex,
                                 private IndexManagerQueue
{
public:
    MainControllerBackupHost(TXMainController &mainController, TXTabViewController &tabs);

    BackedUpFileQueue *backedUpFileQueue() override { return this; }
    void displayLogView() override;
    void setBackupMiniProgressHidden(bool hidden) override;
    void setBackupMiniPercentage(const QString &text) override;
    void indexQueuedFilesNow() override;
    // The index manager of the current drive, when there is one: Backup Now's and the queue's.
    TarnixDBManager *indexManager() override;
    // The Restore page's refresh guide, at the next showing of the Restore tab.
    void setDisplayRefreshGuide(bool shown) override;
    void calQuota() override;

    // --- ArchiveCleanupIndex ---
    std::optional<QStringList> getAllEntriesFromMainDBWithPathLike(const QString &indexPath,
                                                                   const QString &computerFolder) override;
    void addFileToDelete(const QString &indexPath) override;

private:
    TXTabViewController &mTabs;
};
