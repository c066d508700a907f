/*
 * Builds inform and confirm on the one virtual runModalAlert, adding the application's name and
 * localized buttons. The default runModalAlertWhile checks stillAsked only before opening, because
 * this class cannot close an alert that is already open.
 */
#include "desktop/alerts/AlertPresenter.h"

#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"

namespace {

QString localized(const char *key) { return QLLocalizedString(QLatin1String(key)); }

}  // namespace

void AlertPresenter::inform(const AlertRequest &alert) { runModalAlert(alert); }

void AlertPresenter::inform(const QString &message)
{
    // The null alternate and other titles hide those buttons, so only OK shows.
    inform({QLLocalizedString(FileKeys::kApplicationName), message, localized("OK"), {}, {}, {}});
}

bool AlertPresenter::confirm(const AlertRequest &question) { return runModalAlert(question) == kAnswerDefault; }

int AlertPresenter::runModalAlertWhile(const AlertRequest &alert, const std::function<bool()> &stillAsked)
{
    // When the question has already ended, it answers kAnswerDismissed (-2), which is no button's
    // answer.
    return stillAsked() ? runModalAlert(alert) : kAnswerDismissed;
}

bool AlertPresenter::confirmWhile(const AlertRequest &question, const std::function<bool()> &stillAsked)
{
    // stillAsked is checked again after the answer, so a "Yes" given after the question ended
    // counts as false.
    return runModalAlertWhile(question, stillAsked) == kAnswerDefault && stillAsked();
}

bool AlertPresenter::confirm(const QString &question)
{
    return confirm({QLLocalizedString(FileKeys::kApplicationName),
                    question,
                    QLLocalizedString(TextKeys::kYes),
                    QLLocalizedString(TextKeys::kNo),
                    {},
                    {}});
}
