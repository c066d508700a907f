/*
 * Shows each request in a new AlertPaneWindowController over the main window. A modal alert's
 * controller lives only for the call. A free alert is kept in mFreeAlert until the next one
 * replaces it.
 */
#include "desktop/alerts/views/AlertPanePresenter.h"

#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "desktop/kit/views/ResourceImage.h"

#include <QDialog>
#include <QLabel>
#include <QTimer>

AlertPanePresenter::AlertPanePresenter(QWidget *mainWindow)
    : mMainWindow(mainWindow)
{}
AlertPanePresenter::~AlertPanePresenter() = default;

std::unique_ptr<AlertPaneWindowController> AlertPanePresenter::make(const AlertRequest &alert) const
{
    auto panel =
        std::make_unique<AlertPaneWindowController>(alert.defaultButton, alert.alternateButton, alert.otherButton);
    panel->setOwnerWindow(mMainWindow);
    // Without a named image, displayMessage puts the brand icon in.
    if (!alert.image.isEmpty())
        panel->mImageView()->setPixmap(ResourceImage::load(alert.image));
    return panel;
}

int AlertPanePresenter::runModalAlert(const AlertRequest &alert)
{
    return make(alert)->displayMessage(alert.message, alert.title, true);
}

int AlertPanePresenter::runModalAlertWhile(const AlertRequest &alert, const std::function<bool()> &stillAsked)
{
    if (!stillAsked())
        return kAnswerDismissed;
    const auto panel = make(alert);
    // The lambda captures stillAsked and panel by reference. This holds because displayMessage
    // blocks in exec until the window closes, and the timer dies with the call.
    QTimer watch;
    watch.setInterval(kStillAskedInterval);
    QObject::connect(&watch, &QTimer::timeout, panel->window(), [&] {
        if (!stillAsked())
            panel->window()->reject();
    });
    watch.start();
    return panel->displayMessage(alert.message, alert.title, true);
}

void AlertPanePresenter::showAlert(const AlertRequest &alert)
{
    // Assigning destroys the previous free alert and its window.
    mFreeAlert = make(alert);
    mFreeAlert->displayMessage(alert.message, alert.title, false);
}
