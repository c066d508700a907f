/*
 * Tests a progress-pane controller that keeps a ProgressPaneState, passes pause, resume, stop and
 * toggle requests to its delegate, and redraws whichever view is attached. Two doubles stand in
 * for the collaborators: one logs each delegate call as a word, the other counts draws and keeps
 * the last state drawn. The tests cover four behaviours: pausing alternates with resuming, and
 * starting an operation resets the pane; the estimate is withheld at 100 %; a burst of updates is
 * drawn once per interval; and a newly set view is drawn at once with the whole state.
 */
#include "client/common/progress/ProgressViewController.h"
#include "client/common/progress/ProgressView.h"
#include "client/common/progress/ProgressViewDelegateProtocol.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

// Each call is appended in order, so a test can compare the whole sequence with one list.
class RecordingOwner : public ProgressViewDelegateProtocol
{
public:
    // A true hidden flag is logged as "hide", a false one as "show".
    void toggleProgressView(ProgressViewController &, bool hidden) override { calls.append(hidden ? "hide" : "show"); }
    void pauseProcess(ProgressViewController &) override { calls.append("pause"); }
    void resumeProcess(ProgressViewController &) override { calls.append("resume"); }
    void stopProcess(ProgressViewController &) override { calls.append("stop"); }
    QStringList calls;
};

class CountingView : public ProgressView
{
public:
    void showProgressState(const ProgressPaneState &state) override
    {
        // The count lets a test tell how many redraws a burst of updates produced.
        ++draws;
        shown = state;
    }
    int draws = 0;
    ProgressPaneState shown;
};

TEST(ProgressViewControllerTest, PauseTogglesAndANewOperationStartsRunning)
{
    RecordingOwner owner;
    ProgressViewController pane;
    pane.setDelegate(&owner);
    // Three calls alternate pause, resume, pause, so the pane ends paused.
    pane.pause();
    pane.pause();
    pane.pause();
    EXPECT_EQ(owner.calls, (QStringList{"pause", "resume", "pause"}));
    EXPECT_TRUE(pane.state().paused);

    // Values that differ from the defaults are set first, so the checks below prove that
    // onOperationStart resets them: the buttons end hidden even though false was just passed.
    pane.setHiddenPauseAndStopButton(false);
    pane.setSpeedtext("1 Mb/s");
    pane.setPercentage("42.5");
    pane.onOperationStart();
    EXPECT_FALSE(pane.state().paused);
    EXPECT_TRUE(pane.state().pauseButtonHidden);
    EXPECT_TRUE(pane.state().stopButtonHidden);
    EXPECT_EQ(pane.state().speed, "");
    EXPECT_EQ(pane.state().percentageText, "");
    EXPECT_EQ(pane.state().level, 0);
    EXPECT_EQ(pane.state().status, "Preparing file list...");

    pane.stop();
    pane.toggle();
    // mid(3) skips the three pause and resume entries logged above.
    EXPECT_EQ(owner.calls.mid(3), (QStringList{"stop", "hide"}));
}

// At 100 % the pane shows no estimate, whichever comes first, until a new operation.
TEST(ProgressViewControllerTest, NoEstimateIsShownAtAHundredPerCent)
{
    ProgressViewController pane;
    // At 99 the estimate is shown with its "Estimated Time: " prefix; at 100 it is cleared, and a
    // later estimate stays hidden.
    pane.setPercentage("99");
    pane.setEstimatedTime("00:00:03");
    EXPECT_EQ(pane.state().estimatedTime, "Estimated Time: 00:00:03");
    pane.setPercentage("100");
    EXPECT_EQ(pane.state().estimatedTime, "");
    pane.setEstimatedTime("00:00:05");
    EXPECT_EQ(pane.state().estimatedTime, "");

    pane.onOperationStart();
    pane.setEstimatedTime("00:02:00");
    EXPECT_EQ(pane.state().estimatedTime, "Estimated Time: 00:02:00");
    // After onOperationStart, a percentage below 100 keeps the estimate shown.
    pane.setPercentage("0");
    pane.setEstimatedTime("00:01:00");
    EXPECT_EQ(pane.state().estimatedTime, "Estimated Time: 00:01:00");
}

TEST(ProgressViewControllerTest, ManyUpdatesAreDrawnOncePerInterval)
{
    // The 30 ms interval is the shortest time between two draws.
    ProgressViewController pane(ProgressViewController::Timings{std::chrono::milliseconds(30)});
    CountingView view;
    pane.setView(&view);
    // setView may draw at once, so the count is taken after it.
    const int drawsBefore = view.draws;
    for (int i = 0; i < 1000; ++i) {
        pane.setPercentage(QString::number(i / 10.0));
        pane.setFilePath(QString("/file/%1").arg(i));
    }
    // None of the 2000 setter calls draws synchronously.
    EXPECT_EQ(view.draws, drawsBefore);
    waitUntil([&] { return view.draws != drawsBefore; }, 2000);
    // Exactly one draw carries the last values: i = 999 gives "99.9", shown as "99.9 %" with level
    // 99.9.
    EXPECT_EQ(view.draws, drawsBefore + 1);
    EXPECT_EQ(view.shown.filePath, "/file/999");
    EXPECT_EQ(view.shown.percentageText, "99.9 %");
    EXPECT_DOUBLE_EQ(view.shown.level, 99.9);
}

// A view handed over is drawn at once with the whole state, changed lately or not: it never keeps
// what it showed before.
TEST(ProgressViewControllerTest, AViewHandedOverIsDrawnAtOnce)
{
    ProgressViewController pane(ProgressViewController::Timings{std::chrono::milliseconds(30)});
    CountingView first;
    pane.setView(&first);
    pane.setFilePath("/file/1");
    // Forces the pending change onto the first view before the handover.
    pane.refreshView();
    CountingView second;
    // A stale value is planted so the check below proves that setView overwrites it.
    second.shown.filePath = "what it showed before";
    pane.setView(&second);
    EXPECT_EQ(second.draws, 1);
    EXPECT_EQ(second.shown.filePath, "/file/1");
}

}  // namespace
