/*
 * Builds a pane that shows one running operation: its status, file path, times, percentage, speed,
 * a message, a level or busy bar, and pause and stop buttons. The constructor lays out the widgets
 * once, connects the two buttons to the controller's pause and stop, and registers the pane with
 * the controller through setView. showProgressState then overwrites every shown widget from a
 * ProgressPaneState, so each call replaces the whole display and the pane keeps no progress of its
 * own.
 */
#include "client/common/views/ProgressPaneView.h"

#include "client/common/progress/ProgressPaneState.h"
#include "client/common/progress/ProgressViewController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a label the user cannot select or click, optionally in a bold copy of its default font;
// the parent given takes ownership.
QLabel *label(QWidget *parent, bool bold = false)
{
    auto *text = new QLabel(parent);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    if (bold) {
        QFont font = text->font();
        font.setBold(true);
        text->setFont(font);
    }
    return text;
}

}  // namespace

ProgressPaneView::ProgressPaneView(ProgressViewController &controller, QWidget *parent)
    : QWidget(parent)
    , mProceesStatus(label(this, true))
    , mFilePath(label(this))
    , mElapsedTime(label(this))
    , mEstimatedTime(label(this))
    , mPercentageText(label(this, true))
    , mSpeedText(label(this))
    , mMessage(label(this))
    , mLevelIndicator(new QProgressBar(this))
    , mProgressIndicator(new QProgressBar(this))
    , mPauseButton(new QPushButton(QStringLiteral("Pause"), this))
    , mStopButton(new QPushButton(QStringLiteral("Stop"), this))
{
    setObjectName(QStringLiteral("ProgressView"));
    // The Ignored horizontal policy lets the path label shrink below its text, so a long path
    // cannot widen the pane; the 100-pixel minimum matches the floor used when eliding in
    // showProgressState.
    mFilePath->setMinimumWidth(100);
    mFilePath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The level bar counts in tenths of a percent, so a level of 42.35 percent shows as 423 of
    // 1000.
    mLevelIndicator->setRange(0, 1000);
    mLevelIndicator->setTextVisible(false);
    // A range of 0 to 0 turns the bar into an animated busy indicator with no value.
    mProgressIndicator->setRange(0, 0);  // busy
    mProgressIndicator->setTextVisible(false);
    mPauseButton->setToolTip(QStringLiteral("Pause"));
    mStopButton->setToolTip(QStringLiteral("Stop operation"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mPauseButton);
    buttons->addWidget(mStopButton);

    auto *bars = new QHBoxLayout;
    bars->addWidget(mLevelIndicator, 1);
    bars->addWidget(mProgressIndicator, 1);
    bars->addWidget(mPercentageText);

    auto *times = new QGridLayout;
    times->addWidget(mElapsedTime, 0, 0);
    times->addWidget(mEstimatedTime, 0, 1);
    times->addWidget(mSpeedText, 0, 2, Qt::AlignRight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(mProceesStatus);
    layout->addWidget(mFilePath);
    layout->addLayout(bars);
    layout->addLayout(times);
    layout->addWidget(mMessage);
    layout->addStretch();
    layout->addLayout(buttons);

    // Both lambdas hold the controller by reference, so it must outlive these buttons.
    connect(mPauseButton, &QPushButton::clicked, this, [&controller] { controller.pause(); });
    connect(mStopButton, &QPushButton::clicked, this, [&controller] { controller.stop(); });
    controller.setView(this);
}

void ProgressPaneView::showProgressState(const ProgressPaneState &state)
{
    mProceesStatus->setText(state.status);
    // The path is shortened in its middle to the label's current width, but to no less than 100
    // pixels, which covers a label not yet sized by a layout; the tool tip keeps the full path.
    mFilePath->setText(fontMetrics().elidedText(state.filePath, Qt::ElideMiddle, qMax(100, mFilePath->width())));
    mFilePath->setToolTip(state.filePath);
    mElapsedTime->setText(state.elapsedTime);
    mEstimatedTime->setText(state.estimatedTime);
    mPercentageText->setText(state.percentageText);
    mSpeedText->setText(state.speed);
    mMessage->setText(state.message);
    // The level is a percent clamped to 0..100 and scaled to the bar's 0..1000; for example 150
    // gives a full bar, -3 an empty one, and the int cast truncates 12.39 to 123.
    mLevelIndicator->setValue(int(qBound(0.0, state.level, 100.0) * 10));
    // Only one bar is visible at a time: the level bar for a known amount, the busy bar for an
    // indeterminate one.
    mLevelIndicator->setVisible(!state.indeterminate);
    mProgressIndicator->setVisible(state.indeterminate);
    mPauseButton->setText(state.paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    mPauseButton->setToolTip(state.paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    mPauseButton->setHidden(state.pauseButtonHidden);
    mStopButton->setHidden(state.stopButtonHidden);
}
