#pragma once

#include "client/browser/host/OperationsHost.h"
#include "client/shell/main/MainControllerPageHost.h"

class ClientWindows;

// The Restore page's host in the program: the client's TXMainController for the
// account, drive, engine set-up, version restore and day file (most of it through
// MainControllerPageHost), and the sidebar
// for the restore box, the log view and the mode switch's running flags, the
// search field and the Search page.
class MainControllerBrowserHost : public MainControllerPageHost<OperationsHost>
{
public:
    MainControllerBrowserHost(TXMainController &mainController, ClientWindows &windows);

    void displayLogView() override;
    void setDisplayRefreshGuide(bool shown) override;
    void calQuota() override;
    void setUserAndProxyToObject(TXEngineController &controller) override;
    void setRestoreMiniProgressHidden(bool hidden) override;
    void setRestoreMiniPercentage(const QString &text) override;
    void setSearchInProgress(bool running) override;
    void setRestoreRunning(bool running) override;
    bool isIndexCatchingUp() const override;
    bool isVersionRestoreRunning() const override;
    void cancelVersionRestore() override;
    bool isOperationActive() const override;
    void setReIndexInProgress(bool inProgress) override;
    RuvoDeleteController &deleteController() override;
    void addFilesToDelete(const QStringList &indexPaths) override;
    void displaySearchView(const QString &key) override;

private:
    ClientWindows &mWindows;
};
