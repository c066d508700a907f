#include "common/context/ProgramContext.h"
#include "uninstaller/views/UninstallerProgram.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (!ProgramContext::textTableReadable())
        return 1;
    ProgramContext context;  // what the whole program shares, for as long as it runs
    UninstallerProgram program;
    program.start();
    return app.exec();
}
