/*
 * Shows seven checkable day buttons in one row and keeps a DayRowState in step with them. A click
 * toggles that day in mState, redraws every button from the state and emits stateDidChange.
 * setState replaces the state from outside and redraws without emitting, so a listener can push a
 * state back into the control without a loop.
 */
#include "monitor/views/schedules/DayControl.h"

#include "common/schedules/TarnixScheduleItem.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QToolButton>

DayControl::DayControl(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int day = 0; day < 7; ++day) {
        auto *item = new QToolButton(this);
        item->setText(TarnixScheduleItem::dayName(day).left(3));
        item->setToolTip(TarnixScheduleItem::dayName(day));
        item->setCheckable(true);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        item->setStyleSheet(QStringLiteral("QToolButton { font-size: 10pt; color: #404040; border: 1px solid #9aa7b0;"
                                           " border-radius: 3px; background: #f4f4f4; padding: 3px; }"
                                           "QToolButton:checked { background: #7fb2d9; color: #202020; }"
                                           "QToolButton:disabled { color: #909090; }"
                                           "QToolButton:checked:disabled { background: #c4d6e4; color: #606060; }"));
        if (day > 0) {
            auto *shadow = new QGraphicsDropShadowEffect(item);
            shadow->setOffset(3, 3);
            shadow->setBlurRadius(4);
            shadow->setColor(QColor(0, 0, 0, 60));
            item->setGraphicsEffect(shadow);
        }
        connect(item, &QToolButton::clicked, this, [this, day] {
            // Qt has already flipped the button's check on the click. showState then sets every
            // button from mState, so the buttons follow the state rather than their own toggling.
            mState.toggle(day);
            showState();
            emit stateDidChange();
        });
        row->addWidget(item, 1);
        mItems[day] = item;
    }
}

void DayControl::setState(const DayRowState &state)
{
    mState = state;
    showState();
}

void DayControl::showState()
{
    // mItems and the state are both indexed by day 0 to 6.
    for (int day = 0; day < 7; ++day)
        mItems[day]->setChecked(mState.isOn(day));
}
