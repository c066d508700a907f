/*
 * Starts the client: builds the Qt application, exits with code 1 when the program's text table
 * cannot be read, then creates the shared context, calls keepApplicationFoldersPrivate, and builds
 * the shell and its four tabs before starting the shell and running the event loop.
 */
#include "client/backup/views/BackupTab.h"
#include "client/browser/views/RestoreTab.h"
#include "client/browser/views/SearchTab.h"
#include "client/logs/views/LogTab.h"
#include "client/shell/views/frame/ClientShell.h"
#include "common/context/ProgramContext.h"
#include "common/files/DirectiryCreation.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!ProgramContext::textTableReadable())
        return 1;
    ProgramContext context;  // what the whole program shares, for as long as it runs
    Directiry_Creation::keepApplicationFoldersPrivate();
    ClientShell shell;
    BackupTab backupTab(shell);
    RestoreTab restoreTab(shell);
    // The search tab takes the restore tab, so the restore tab must be built first.
    SearchTab searchTab(shell, restoreTab);
    LogTab logTab(shell);
    shell.start();
    return app.exec();
}
