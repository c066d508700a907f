/*
 * Finds the index manager through the current main controller on every call; there is none when no
 * controller is current.
 */
#include "session/manager/MainControllerIndexQueue.h"

#include "engine/command/TXEngineApplicationDelegate.h"

TarnixDBManager *MainControllerIndexQueue::indexManager()
{
    TXEngineApplicationDelegate *mainController = TXEngineApplicationDelegate::current();
    return mainController ? mainController->dbManager() : nullptr;
}
