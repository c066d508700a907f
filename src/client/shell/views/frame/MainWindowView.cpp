/*
 * Carries out the controller's view calls on the widgets owned by ClientWindows. Each method
 * forwards to the sidebar, the tab view controller, the main window or ClientWindows itself, and
 * keeps no state of its own.
 */
#include "client/shell/views/frame/MainWindowView.h"

#include "client/shell/views/frame/ClientWindows.h"
#include "client/shell/views/frame/TXMainWindow.h"
#include "client/shell/views/sidebar/Sidebar.h"
#include "client/shell/views/sidebar/TXTabViewController.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

void MainWindowView::setEnableViews(bool enabled) { mWindows.sidebar()->setControlsStatus(enabled); }

void MainWindowView::setLoginButtonTitle(const QString &title)
{
    mWindows.tabViewController()->loginButton()->setText(title);
    // The button's width changes with its text, so the title-bar views are placed again;
    // placeTitleBarViews measures each one anew.
    mWindows.mainWindow()->placeTitleBarViews();
}

void MainWindowView::setWindowTitle(const QString &title)
{
    // The title strip shows the product's name; an empty title keeps it.
    if (!title.isEmpty())
        mWindows.mainWindow()->setWindowTitle(title);
}

void MainWindowView::displayGuide(bool shown) { mWindows.sidebar()->displayGuide(shown); }

void MainWindowView::displayBackupView() { mWindows.tabViewController()->displayBackupView(); }

void MainWindowView::setBackupMode(bool backupMode)
{
    mWindows.sidebar()->setMBackupMode(backupMode);
    // Both the sidebar's stored mode and the switch images follow the new mode.
    mWindows.sidebar()->changeSwichImageForMode(backupMode);
}

void MainWindowView::setSwitchModeVisible(bool visible)
{
    if (visible)
        mWindows.sidebar()->showSwitchMode();
    else
        mWindows.sidebar()->hideSwitchMode();
}

void MainWindowView::setLoginMode(bool backupMode) { mWindows.sidebar()->setTheLoginMode(backupMode); }

void MainWindowView::setQuotaPercentage(int percent) { mWindows.sidebar()->setQuotaPercentage(percent); }

void MainWindowView::showDestination(const QString &volumePath) { mWindows.showDestination(volumePath); }

// The refresh uses the sidebar's click handler, the same path a click on the view takes.
void MainWindowView::refreshSpaceUsed() { mWindows.sidebar()->viewWasClicked(); }

// The signal belongs to ClientWindows and is emitted here on its behalf.
void MainWindowView::canHideBrowseButton(const QString &state) { emit mWindows.browseButtonStateChanged(state); }

void MainWindowView::openURL(const QUrl &url) { QDesktopServices::openUrl(url); }
