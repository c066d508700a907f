/*
 * Drives the uninstaller window through its three panes (welcome at index 0, uninstall at 1,
 * result at 2) against RecordingRemovalServices, which removes for real in the sandbox and records
 * every removal, rights request and login-item change. SetUp builds a program with three steps,
 * one of them over a real file, and starts it. Each test then clicks through the panes and checks
 * the window's texts and buttons, and what the services did or left undone. The confirmation
 * question opens inside the Continue click, so continueAnswering queues its answer on a zero-delay
 * timer before clicking.
 */
#include "RecordingRemovalServices.h"
#include "common/context/ProgramContext.h"
#include "common/texts/TextTable.h"
#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "support/SandboxFixture.h"
#include "uninstaller/views/UninstallerProgram.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

using Action = UninstallStep::Action;

class QLUninstallerWindowTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        mFile = root() + "/data/Settings.plist";
        writeText(mFile, "x");
        // Same path as the RemoveLoginItems step, so removeLoginItemWithPath finds it and the set
        // ends empty after a successful run.
        mServices.loginItems = {"/opt/tx/bin/Monitor"};
        mProgram = std::make_unique<UninstallerProgram>(
            mServices, QList<UninstallStep>{{Action::RemoveItems, {mFile}, true, {}, {}, {}},
                                            {Action::RemoveLoginItems, {"/opt/tx/bin/Monitor"}, true, {}, {}, {}},
                                            {Action::RemoveItems, {}, false, {}, {}, {}}});
        mProgram->start();
    }

    // Presses Continue and answers the question with the given button when it shows.
    void continueAnswering(QPushButton *(AlertPaneWindowController::*button)() const)
    {
        // The timer fires only once an event loop runs, which is the question's own while the
        // click below is still blocked on it; answering after the click would never happen.
        QTimer::singleShot(0, [button] {
            AlertPaneWindowController *alert = AlertPaneWindowController::current();
            // A failed ASSERT inside the lambda only leaves the lambda, so the click below is
            // skipped and the test reports the missing question.
            ASSERT_NE(alert, nullptr);
            (alert->*button)()->click();
        });
        window().nextButton()->click();
    }

    QLUninstallerWindow &window() { return mProgram->window(); }
    // Index of the pane shown: 0 welcome, 1 uninstall, 2 result.
    int pane() { return window().tabView()->currentIndex(); }

    // Declared before mProgram, so it is built first and destroyed after the program that is
    // constructed from it.
    RecordingRemovalServices mServices;
    QString mFile;
    std::unique_ptr<UninstallerProgram> mProgram;
};

TEST_F(QLUninstallerWindowTest, ContinueAsksFirstAndOnlyYesGoesOn)
{
    EXPECT_EQ(pane(), 0);
    EXPECT_EQ(window().nextButton()->text(), "Continue");
    EXPECT_FALSE(window().previousButton()->isEnabled());
    EXPECT_EQ(window().tabTitle()->text(), "Welcome to Tarnix Rizered Uninstaller");

    continueAnswering(&AlertPaneWindowController::okButton);  // "No", the default
    // Answering "No" leaves the window on the welcome pane.
    EXPECT_EQ(pane(), 0);
    continueAnswering(&AlertPaneWindowController::cancelButton);  // "Yes"
    EXPECT_EQ(pane(), 1);
    EXPECT_EQ(window().nextButton()->text(), "Uninstall");
    EXPECT_TRUE(window().previousButton()->isEnabled());
    EXPECT_TRUE(window().uninstallPaneBox1()->isVisible());
    EXPECT_FALSE(window().uninstallPaneBox2()->isVisible());
    window().previousButton()->click();
    EXPECT_EQ(pane(), 0);
    // Going forward and back again removes nothing.
    EXPECT_TRUE(mServices.removed.isEmpty());
}

// The question names the brand being removed, in each brand.
TEST_F(QLUninstallerWindowTest, TheQuestionNamesTheBrandBeingRemoved)
{
    for (const char *brand : {"Tarnix", "Quellon"}) {
        // Texts are read per brand, so they must be reloaded after the variable changes for the
        // question and title to follow it.
        qputenv("TX_BRAND", brand);
        ProgramContext::current().texts().reload();
        // No steps and no start(): only the welcome pane and its question are exercised.
        UninstallerProgram program(mServices, {});
        QString question;
        // Gathers the text of every label in the question's window, since the wording may be
        // spread over several labels.
        QTimer::singleShot(0, [&question] {
            AlertPaneWindowController *alert = AlertPaneWindowController::current();
            for (const QLabel *label : alert->window()->findChildren<QLabel *>())
                question += label->text();
            // "No", so the window stays on the welcome pane and its title can be checked below.
            alert->okButton()->click();
        });
        program.window().nextButton()->click();
        EXPECT_TRUE(question.contains(QString("completely remove %1 Rizered and all").arg(brand)))
            << question.toStdString();
        EXPECT_EQ(program.window().tabTitle()->text(), QString("Welcome to %1 Rizered Uninstaller").arg(brand));
    }
}

TEST_F(QLUninstallerWindowTest, UninstallRemovesAdvancesAndReportsSuccess)
{
    continueAnswering(&AlertPaneWindowController::cancelButton);
    // Second click is "Uninstall", which runs the steps and moves to the result pane.
    window().nextButton()->click();
    EXPECT_EQ(pane(), 2);
    EXPECT_FALSE(QFileInfo::exists(mFile));
    EXPECT_TRUE(mServices.loginItems.isEmpty());
    EXPECT_EQ(window().progressBar()->value(), 16);  // two steps advance here; a full run has eleven
    EXPECT_EQ(window().progressText()->text(), "16.000000");
    EXPECT_EQ(window().resultField()->text(), "Successfully Uninstalled Tarnix Rizered");
    EXPECT_FALSE(window().resultDetailsField()->isVisible());
    EXPECT_EQ(window().nextButton()->text(), "Close");
    EXPECT_TRUE(window().nextButton()->isEnabled());
    EXPECT_FALSE(window().previousButton()->isEnabled());
}

// Rights that cannot be had are said so, with what stays, and the user may try again.
TEST_F(QLUninstallerWindowTest, RightsNotObtainedAreSaidAndTheUninstallPaneAsksAgain)
{
    // mayRemove refuses mFile, so it goes into the rights request, which then returns NotObtained.
    mServices.grantsRights = false;
    mServices.rightsPaths = {mFile};
    continueAnswering(&AlertPaneWindowController::cancelButton);
    EXPECT_FALSE(window().uninstallNoticeField()->isVisible());
    window().nextButton()->click();
    EXPECT_EQ(pane(), 1);
    EXPECT_TRUE(window().uninstallPaneBox1()->isVisible());
    EXPECT_FALSE(window().uninstallPaneBox2()->isVisible());
    EXPECT_EQ(window().uninstallNoticeField()->text(),
              "Administrator rights could not be obtained. Nothing was removed.");
    EXPECT_TRUE(window().uninstallNoticeField()->isVisible());
    EXPECT_EQ(window().uninstallItemsField()->text(), "• " + mFile + " (needs administrator rights)");
    EXPECT_EQ(window().tabTitle()->text(), "Easy Uninstaller on this computer");
    EXPECT_EQ(window().progressBar()->value(), 0);
    EXPECT_TRUE(window().nextButton()->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(mFile));
    EXPECT_TRUE(mServices.removed.isEmpty());
    // Nothing runs once rights are refused: neither the file the user could not remove nor the
    // login item the user could.
    EXPECT_EQ(mServices.loginItems.size(), 1);

    mServices.grantsRights = true;
    window().nextButton()->click();
    // Each Uninstall click makes a fresh request for the same item.
    EXPECT_EQ(mServices.rightsRequests, (QList<QStringList>{{mFile}, {mFile}}));
    EXPECT_EQ(pane(), 2);
    EXPECT_FALSE(QFileInfo::exists(mFile));
}

TEST_F(QLUninstallerWindowTest, AFailureIsReportedNeverPassedOffAsSuccess)
{
    // removeItem returns the error text for mFile, which appears in the details after the path.
    mServices.failingPaths = {mFile};
    continueAnswering(&AlertPaneWindowController::cancelButton);
    window().nextButton()->click();
    EXPECT_EQ(pane(), 2);
    EXPECT_EQ(window().resultField()->text(), "Tarnix Rizered could not be uninstalled completely:");
    EXPECT_EQ(window().resultDetailsField()->text(), "• " + mFile + " could not be removed: Operation not permitted");
    EXPECT_TRUE(window().resultDetailsField()->isVisible());
}

}  // namespace
