#include "common/files/DirectiryCreation.h"
#include "monitor/app/MonitorLoginItem.h"
#include "monitor/context/MonitorContext.h"
#include "monitor/views/MonitorProgram.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // A tray program: closing its last window does not end it.
    app.setQuitOnLastWindowClosed(false);
    if (!ProgramContext::textTableReadable())
        return 1;
    MonitorContext context;  // what the whole program shares, for as long as it runs
    Directiry_Creation::keepApplicationFoldersPrivate();
    MonitorLoginItem::addAtFirstStart();
    MonitorProgram program(context);
    if (!program.start())
        return 0;  // another monitor of the user runs and has its launch word
    return app.exec();
}
