#pragma once

#include "desktop/alerts/AlertPresenter.h"

#include <QList>
#include <QStringList>

#include <deque>

// Answers alerts from a script, in order; an alert beyond the script gets the unscripted
// answer (closed without a button, unless a test says otherwise).
class ScriptedAlerts : public AlertPresenter
{
public:
    int runModalAlert(const AlertRequest &alert) override
    {
        shown.append(alert);
        if (answers.empty())
            return unscripted;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void showAlert(const AlertRequest &alert) override { shown.append(alert); }
    // `whileAsked` runs first, as if while the question is open (a test ends there what it
    // asks about); a question no longer asked then closes unanswered.
    int runModalAlertWhile(const AlertRequest &alert, const std::function<bool()> &stillAsked) override
    {
        if (whileAsked)
            whileAsked();
        if (stillAsked())
            return runModalAlert(alert);
        shown.append(alert);
        closedUnanswered.append(alert.message);
        return kAnswerDismissed;
    }

    QStringList texts() const
    {
        QStringList all;
        for (const AlertRequest &alert : shown)
            all.append(alert.message);
        return all;
    }

    std::deque<int> answers;
    int unscripted = -2;
    QList<AlertRequest> shown;
    std::function<void()> whileAsked;
    QStringList closedUnanswered;
};
