/*
 * Keeps a progress pane's state and redraws its view lazily. Every setter goes through change(),
 * which edits the state, marks it dirty and starts the single-shot timer when it is idle, so
 * changes within one refresh interval are drawn together by refreshView. refreshView stops the
 * timer and draws only when a view is set and something changed. Button presses go to the
 * delegate, if one is set, with this controller as argument. pause() and setView() draw at once
 * instead of waiting for the timer.
 */
#include "client/common/progress/ProgressViewController.h"

#include "client/common/progress/ProgressView.h"
#include "client/common/progress/ProgressViewDelegateProtocol.h"
#include "common/transfer/ProgressReport.h"

namespace {

// A pane that shows 100 % has nothing left to estimate, whatever figure its
// owner last had (a share just short of the whole, or an engine's guess).
bool showsAllDone(const ProgressPaneState &state) { return !state.percentageText.isEmpty() && state.level >= 100; }

}  // namespace

ProgressViewController::ProgressViewController(Timings timings, QObject *parent)
    : QObject(parent)
    , mTimings(timings)
{
    mRefreshTimer.setSingleShot(true);
    mRefreshTimer.setInterval(mTimings.refreshInterval);
    connect(&mRefreshTimer, &QTimer::timeout, this, &ProgressViewController::refreshView);
}

void ProgressViewController::setView(ProgressView *view)
{
    mView = view;
    // Marking the state dirty makes a new view receive the whole state right away, even when no
    // change is pending.
    mDirty = true;
    refreshView();
}

template <class Change>
void ProgressViewController::change(Change &&apply)
{
    apply(mState);
    mDirty = true;
    // The timer is started only when idle, so a burst of changes never pushes the redraw back; the
    // first change in an interval fixes when it is drawn.
    if (!mRefreshTimer.isActive())
        mRefreshTimer.start();
}

void ProgressViewController::refreshView()
{
    // Stopping the timer lets a direct call replace a pending timed redraw, so the same state is
    // not drawn twice.
    mRefreshTimer.stop();
    if (mView && mDirty)
        mView->showProgressState(mState);
    // The dirty flag is cleared even without a view, so kept state is drawn only once a view is
    // set, since setView marks it dirty again.
    mDirty = false;
}

void ProgressViewController::pause()
{
    // The state before the toggle decides whether the delegate resumes or pauses; the state is
    // toggled even when there is no delegate.
    const bool wasPaused = mState.paused;
    change([](ProgressPaneState &state) { state.paused = !state.paused; });
    if (mDelegateObject) {
        if (wasPaused)
            mDelegateObject->resumeProcess(*this);
        else
            mDelegateObject->pauseProcess(*this);
    }
    // Drawn at once so the paused state shows without waiting for the interval.
    refreshView();
}

void ProgressViewController::stop()
{
    if (mDelegateObject)
        mDelegateObject->stopProcess(*this);
}

void ProgressViewController::toggle()
{
    if (mDelegateObject)
        mDelegateObject->toggleProgressView(*this, true);
}

void ProgressViewController::setHiddenPauseButton(bool hidden)
{
    change([hidden](ProgressPaneState &state) { state.pauseButtonHidden = hidden; });
}

void ProgressViewController::setHiddenPauseAndStopButton(bool hidden)
{
    change([hidden](ProgressPaneState &state) { state.pauseButtonHidden = state.stopButtonHidden = hidden; });
}

void ProgressViewController::setElapsedTime(const QString &text)
{
    change([&text](ProgressPaneState &state) { state.elapsedTime = QStringLiteral("Elapsed Time: %1").arg(text); });
}

void ProgressViewController::setEstimatedTime(const QString &text)
{
    // An empty estimate (nothing left to do) shows none.
    change([&text](ProgressPaneState &state) {
        // The estimate is also cleared while the pane shows 100 %, so an estimate arriving after
        // completion is not shown.
        state.estimatedTime =
            text.isEmpty() || showsAllDone(state) ? QString() : QStringLiteral("Estimated Time: %1").arg(text);
    });
}

void ProgressViewController::setMessage(const QString &text)
{
    change([&text](ProgressPaneState &state) { state.message = text; });
}

void ProgressViewController::setFilePath(const QString &text)
{
    change([&text](ProgressPaneState &state) { state.filePath = text; });
}

void ProgressViewController::setSpeedtext(const QString &text)
{
    change([&text](ProgressPaneState &state) { state.speed = text; });
}

void ProgressViewController::setProgressStatus(const QString &text)
{
    change([&text](ProgressPaneState &state) { state.status = text; });
}

void ProgressViewController::showTransfer(const ProgressReport &report, const QString &status)
{
    if (report.has(ProgressReport::Filename)) {
        const QString transferMode = report.value(ProgressReport::TansferMode);
        // A transfer mode containing "sync" in any case is left out, and the line then starts with
        // a space; e.g. mode "Sync", file "a.txt", size "3 KB" gives " a.txt  (3 KB)".
        const QString shownMode = transferMode.toLower().contains(QStringLiteral("sync")) ? QString() : transferMode;
        setFilePath(
            QStringLiteral("%1 %2  (%3)")
                .arg(shownMode, report.value(ProgressReport::Filename), report.value(ProgressReport::Filesize)));
    }
    if (report.has(ProgressReport::TransferSpeed))
        setSpeedtext(report.value(ProgressReport::TransferSpeed));
    // The status is set on every report, even one with neither a file name nor a speed.
    setProgressStatus(status);
}

void ProgressViewController::setPercentage(const QString &text)
{
    change([&text](ProgressPaneState &state) {
        state.percentageText = text + QStringLiteral(" %");
        state.level = text.toDouble();
        if (showsAllDone(state))
            state.estimatedTime.clear();
    });
}

void ProgressViewController::startIndeterminateProgressIndicator()
{
    change([](ProgressPaneState &state) { state.indeterminate = true; });
}

void ProgressViewController::stopIndeterminateProgressIndicator()
{
    change([](ProgressPaneState &state) { state.indeterminate = false; });
}

void ProgressViewController::onOperationStart()
{
    change([](ProgressPaneState &state) {
        state.speed.clear();
        state.estimatedTime.clear();
        state.elapsedTime.clear();
        state.filePath.clear();
        state.status = QStringLiteral("Preparing file list...");
        state.paused = false;
        // Both buttons start hidden; the message, the indeterminate flag and the hidden flag keep
        // their earlier values.
        state.pauseButtonHidden = state.stopButtonHidden = true;
        state.percentageText.clear();
        state.level = 0;
    });
}

void ProgressViewController::setHidden(bool hidden)
{
    change([hidden](ProgressPaneState &state) { state.hidden = hidden; });
}
