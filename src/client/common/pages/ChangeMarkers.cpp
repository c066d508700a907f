/*
 * Holds change markers and polls the index's writers. It releases every held marker at once, the
 * first time a check finds the index no longer catching up.
 */
#include "client/common/pages/ChangeMarkers.h"

#include "client/common/pages/PageHost.h"

ChangeMarkers::ChangeMarkers(const PageHost &host, std::chrono::milliseconds poll, QObject *parent)
    : QObject(parent)
    , mHost(host)
{
    mPoll.setInterval(poll);
    connect(&mPoll, &QTimer::timeout, this, &ChangeMarkers::check);
}

void ChangeMarkers::keepUntilIndexed(SidecarLock marker)
{
    mMarkers.push_back(std::move(marker));
    check();
}

void ChangeMarkers::check()
{
    if (mHost.indexWriters().catchingUp) {
        // While the index catches up, the timer keeps polling; each new marker restarts it.
        mPoll.start();
        return;
    }
    mPoll.stop();
    mMarkers.clear();
}
