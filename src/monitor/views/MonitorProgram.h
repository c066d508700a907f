#pragma once

#include "monitor/app/MonitorAccountController.h"
#include "monitor/app/MonitorSwitchesController.h"
#include "monitor/app/TarnixMonitorController.h"
#include "monitor/notify/DisplayController.h"
#include "monitor/views/MonitorWindows.h"
#include "monitor/views/notify/NotificationWindow.h"

#include <functional>

class MonitorContext;

// The tray program as its main() puts it together: the tray item and windows,
// the notification window and its controller, and the monitor controller
// over the program's context.
class MonitorProgram
{
public:
    using OpenFile = std::function<bool(const QString &path)>;
    // openWithTextEditor: shows a log file in another program; by default the
    // desktop's application for text files. openURL: shows a web page or a help
    // page; by default in the desktop's browser or help viewer, with a message
    // when it cannot.
    explicit MonitorProgram(MonitorContext &context, OpenFile openWithTextEditor = openWithDesktop,
                            MonitorAccountController::OpenURL openURL = {});

    // Shows the tray item and runs the start-up; false, showing nothing, when
    // another monitor of this user runs (it was handed over to) and this one is to end.
    bool start();

    TarnixMonitorController &controller() { return mController; }
    MonitorWindows &windows() { return mWindows; }
    NotificationWindow &notificationWindow() { return mNotificationWindow; }
    MonitorAccountController &account() { return mAccount; }
    MonitorSwitchesController &switches() { return mSwitches; }

    static bool openWithDesktop(const QString &path);

private:
    void openURLWithDesktop(const QUrl &url);

    MonitorWindows mWindows;
    NotificationWindow mNotificationWindow;
    DisplayController mDisplay;
    TarnixMonitorController mController;
    MonitorAccountController mAccount;
    MonitorSwitchesController mSwitches;
};
