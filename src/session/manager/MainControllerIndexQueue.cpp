#include "session/manager/MainControllerIndexQueue.h"

#include "engine/command/TXEngineApplicationDelegate.h"
#include "index/manager/TarnixDBManager.h"

TarnixDBManager *MainControllerIndexQueue::currentIndex()
{
    TXEngineApplicationDelegate *mainController = TXEngineApplicationDelegate::current();
    return mainController ? mainController->dbManager() : nullptr;
}

void MainControllerIndexQueue::addBackedUpFile(const BackedUpFile &file)
{
    if (TarnixDBManager *index = currentIndex())
        index->addBackedUpFile(file);
}

void MainControllerIndexQueue::withdrawBackedUpFile(const BackedUpFile &file)
{
    if (TarnixDBManager *index = currentIndex())
        index->withdrawBackedUpFile(file);
}
