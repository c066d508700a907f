#pragma once

#include <QDateTimeEdit>

// A time of day as the schedule window takes it: hours on the 24-hour clock,
// so that a typed hour is the hour meant (with a morning/afternoon part, "09"
// typed in the afternoon became 21 and "14" could not be typed at all).
class TimePicker : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit TimePicker(QWidget *parent = nullptr);
};
