/*
 * Steps the uninstaller's window through three panes, welcome, uninstall and done, with the
 * current one kept in mPane. nextScreen moves forward: the welcome pane asks for confirmation, the
 * uninstall pane runs the removal synchronously with the buttons disabled, and the done pane
 * quits. Each move ends in updateUI, which rebuilds the whole pane state from mPane and mReport
 * and hands it to the view. The removal's report decides the next pane: without rights the
 * uninstall pane stays, listing what was left in place.
 */
#include "uninstaller/QLUninstaller.h"

#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"
#include "uninstaller/removal/UninstallPlan.h"

namespace {

enum Pane
{
    // The values are the pane numbers the view receives and the dot positions, so they must stay
    // 0, 1 and 2.
    kWelcomePane = 0,
    kUninstallPane = 1,
    kDonePane = 2
};

const char *const kConfirmationKey =
    "Stop any backup operation that may be in progress and then proceed to uninstall the application.\n Are you sure "
    "that you want to completely remove Tarnix Rizered and all it's components?";

}  // namespace

QLUninstaller::QLUninstaller(QLUninstallerView &view, RemovalServices &services, QList<UninstallStep> steps,
                             UninstallerTimings timings)
    : mView(view)
    , mServices(services)
    , mSteps(std::move(steps))
    , mTimings(timings)
{}

QString QLUninstaller::applicationName() { return QLLocalizedString(FileKeys::kApplicationName); }

void QLUninstaller::awakeFromNib() { updateUI(); }

void QLUninstaller::nextScreen()
{
    switch (mPane) {
    case kWelcomePane:
        // The English text itself is the key given to QLLocalizedString; a "No" leaves the welcome
        // pane showing.
        if (mView.confirm(QLLocalizedString(QString::fromLatin1(kConfirmationKey)), applicationName(),
                          QLLocalizedString(TextKeys::kNo), QLLocalizedString(TextKeys::kYes)))
            mPane = kUninstallPane;
        break;
    case kUninstallPane:
        mView.showRemovalStarted(
            Brand::pick(QStringLiteral("Uninstalling Tarnix Rizered"), QStringLiteral("Uninstalling Quellon Rizered")));
        mView.setButtonsEnabled(false);
        // The whole removal runs before this returns; updateUI below then shows the done pane, or
        // the uninstall pane again when rights were not had.
        executeUninstallerScript();
        break;
    case kDonePane:
        mView.quit();
        // Returns without updateUI because the window is quitting.
        return;
    }
    updateUI();
}

void QLUninstaller::previousScreen()
{
    // Never goes below the welcome pane.
    if (mPane > kWelcomePane)
        --mPane;
    // Clearing the report drops the rights message and the lists from every pane.
    mReport = {};
    updateUI();
}

void QLUninstaller::updateUI()
{
    using Dot = QLUninstallerView::Dot;
    QLUninstallerView::UninstallerPaneState state;
    state.pane = mPane;
    for (int row = 0; row < 3; ++row)
        state.dots[row] = row == mPane ? Dot::Blue : Dot::Gray;
    switch (mPane) {
    case kWelcomePane:
        state.nextTitle = QStringLiteral("Continue");
        state.tabTitle = Brand::pick(QStringLiteral("Welcome to Tarnix Rizered Uninstaller"),
                                     QStringLiteral("Welcome to Quellon Rizered Uninstaller"));
        state.applicationName = Brand::pick(QStringLiteral("Tarnix Rizered"), QStringLiteral("Quellon Rizered"));
        break;
    case kUninstallPane:
        state.backEnabled = true;
        state.nextTitle = QStringLiteral("Uninstall");
        state.resetProgress = true;
        state.tabTitle = QStringLiteral("Easy Uninstaller on this computer");
        state.box1Text = Brand::pick(QStringLiteral("Click Uninstall to remove Tarnix Rizered from your machine"),
                                     QStringLiteral("Click Uninstall to remove Quellon Rizered from your machine"));
        // After rights that could not be had, the pane says so and lists what stays, and may be tried again.
        if (!mReport.leftInPlace.isEmpty()) {
            state.resultText = QStringLiteral("Administrator rights could not be obtained. Nothing was removed.");
            state.leftBehind = mReport.leftInPlace;
        }
        // The count restarts each time the uninstall pane is shown, so a retry after failed rights
        // begins at 0.
        mProgress = 0;
        break;
    case kDonePane:
        state.nextTitle = QStringLiteral("Close");
        state.resultText = resultText();
        state.leftBehind = mReport.failures;
        break;
    }
    mView.showPane(state);
}

void QLUninstaller::increamentProgress()
{
    mProgress += UninstallPlan::kProgressStep;
    // "%lf" prints six decimals: a progress of 12.5 shows as "12.500000".
    mView.showProgress(mProgress, QString::asprintf("%lf", mProgress));
}

// Rights that could not be had leave everything in place and show the uninstall pane afresh.
void QLUninstaller::executeUninstallerScript()
{
    UninstallRun run(mServices, mTimings);
    // Each step the run reports moves the bar by one kProgressStep.
    mReport = run.execute(mSteps, [this] { increamentProgress(); });
    if (mReport.authenticated)
        mPane = kDonePane;
    // The buttons come back in either case, so the user can go back, retry or close.
    mView.setButtonsEnabled(true);
}

// The removal is reported as it went: a success only when nothing was left behind.
QString QLUninstaller::resultText() const
{
    if (mReport.succeeded())
        return Brand::pick(QStringLiteral("Successfully Uninstalled Tarnix Rizered"),
                           QStringLiteral("Successfully Uninstalled Quellon Rizered"));
    return Brand::pick(QStringLiteral("Tarnix Rizered could not be uninstalled completely:"),
                       QStringLiteral("Quellon Rizered could not be uninstalled completely:"));
}
