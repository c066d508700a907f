#pragma once

#include "common/messaging/DistributedNotificationNames.h"
#include "platform/DistributedNotificationCenter.h"

#include <QObject>
#include <QString>

// The distributed notifications between the client and the monitor: what the client
// posts for the monitor (its preferences enabled, disabled or opened, the versions button
// after a mode switch) and the log period a log viewer of either program chose, which
// every viewer follows. Without a session bus a chosen period still reaches this
// program's own viewer.
class MonitorNotices : public QObject
{
    Q_OBJECT

public:
    // The names it posts are those of DistributedNotificationNames.
    explicit MonitorNotices(QObject *parent = nullptr);

    void post(const QString &name, const QString &object = {});
    // A period ("LastWeek", "LastTwoWeeks", "LastOneMonth", "FromTheBeginning") chosen here.
    void postLogPeriod(const QString &period);

signals:
    // A log viewer of this user chose a period.
    void logPeriodChosen(const QString &period);

private:
    DistributedNotificationCenter mCenter;
};
