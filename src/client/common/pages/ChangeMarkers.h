#pragma once

#include "platform/SidecarLock.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <vector>

class PageHost;

// The markers of ended changes of stored items (PageHost::holdForChange), held on until the
// index has taken in what they changed. A scheduled job that started before that would write
// a journal older than the change's rows, and their merge after it would take away the files
// the job stored again: the index would lack files the drive holds.
class ChangeMarkers : public QObject
{
    Q_OBJECT

public:
    explicit ChangeMarkers(const PageHost &host, std::chrono::milliseconds poll = std::chrono::milliseconds(200),
                           QObject *parent = nullptr);

    // The change has ended and handed its rows to the index.
    void keepUntilIndexed(SidecarLock marker);
    bool isHolding() const { return !mMarkers.empty(); }

private:
    void check();

    const PageHost &mHost;
    std::vector<SidecarLock> mMarkers;
    QTimer mPoll;
};
