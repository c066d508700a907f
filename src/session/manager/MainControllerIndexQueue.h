#pragma once

#include "session/manager/IndexManagerQueue.h"

// Sends each stored file to the index manager that the main controller holds
// for the current drive.
class MainControllerIndexQueue : public IndexManagerQueue
{
protected:
    TarnixDBManager *indexManager() override;
};
